# The indicator catalogue, generated at build time (see binding/catalogue_module.cmake).

# (name, feed, signature, family, parameters, outputs), in byte order of the names; a parameter is
# (name, conventional value as written in the catalogue, or None).
TYPES: tuple[tuple[str, str, str, str, tuple[tuple[str, str | None], ...], tuple[str, ...]], ...]
# The types whose factories are linked into this build.
BUILT: frozenset[str]
