# The indicator catalogue, generated at build time (see binding/catalogue_module.cmake).

# (name, feed, signature, family, outputs), in byte order of the names.
TYPES: tuple[tuple[str, str, str, str, tuple[str, ...]], ...]
# The types whose factories are linked into this build.
BUILT: frozenset[str]
