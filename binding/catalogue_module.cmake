# Writes tarvel_impact/_catalogue.py from the indicator catalogue, so that Python lists exactly the
# types the native registry knows. Run in script mode:
#
#   cmake -DCATALOGUE=<catalogue.def> -DBUILT_LIST=<built.def> -DOUT=<_catalogue.py> -P catalogue_module.cmake
#
# catalogue.def has one TARVEL_TYPE(Name, Feed, "SIGNATURE", Family, (OUTPUTS)) line per type;
# built.def includes one file per family with a TARVEL_BUILT(Name) line per linked-in type.

foreach(var CATALOGUE BUILT_LIST OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "catalogue_module.cmake: ${var} is not set")
  endif()
endforeach()

set(_type_re "^TARVEL_TYPE\\(([A-Za-z0-9_]+), *([A-Za-z]+), *\"([CRSU]*)\", *([A-Za-z]+), *\\((.*)\\)\\)[ ]*$")
file(STRINGS "${CATALOGUE}" _lines REGEX "^TARVEL_TYPE\\(")
set(_types "")
set(_count 0)
foreach(line IN LISTS _lines)
  if(NOT line MATCHES "${_type_re}")
    message(FATAL_ERROR "catalogue_module.cmake: cannot read catalogue line: ${line}")
  endif()
  set(_outputs "${CMAKE_MATCH_5}")
  if(_outputs STREQUAL "")
    set(_outputs "()")
  else()
    set(_outputs "(${_outputs},)")
  endif()
  string(APPEND _types "    (\"${CMAKE_MATCH_1}\", \"${CMAKE_MATCH_2}\", \"${CMAKE_MATCH_3}\", \"${CMAKE_MATCH_4}\", ${_outputs}),\n")
  math(EXPR _count "${_count} + 1")
endforeach()
if(_count EQUAL 0)
  message(FATAL_ERROR "catalogue_module.cmake: no TARVEL_TYPE line in ${CATALOGUE}")
endif()

get_filename_component(_built_dir "${BUILT_LIST}" DIRECTORY)
file(STRINGS "${BUILT_LIST}" _includes REGEX "^#include \"[^\"]+\"")
set(_built "")
foreach(inc IN LISTS _includes)
  string(REGEX REPLACE "^#include \"([^\"]+)\".*$" "\\1" _file "${inc}")
  file(STRINGS "${_built_dir}/${_file}" _names REGEX "^TARVEL_BUILT\\(")
  foreach(entry IN LISTS _names)
    string(REGEX REPLACE "^TARVEL_BUILT\\(([A-Za-z0-9_]+)\\).*$" "\\1" _name "${entry}")
    string(APPEND _built "    \"${_name}\",\n")
  endforeach()
endforeach()

set(_text "# Generated at build time from the native indicator catalogue (catalogue.def and built.def).\n")
string(APPEND _text "# Do not edit: change the catalogue and rebuild.\n\n")
string(APPEND _text "# (name, feed, signature, family, outputs), in byte order of the names.\n")
string(APPEND _text "TYPES = (\n${_types})\n\n")
string(APPEND _text "# The types whose factories are linked into this build.\n")
string(APPEND _text "BUILT = frozenset((\n${_built}))\n")
# Only touch the file when its text changes, so an unchanged catalogue rebuilds nothing.
file(CONFIGURE OUTPUT "${OUT}" CONTENT "${_text}" @ONLY)
