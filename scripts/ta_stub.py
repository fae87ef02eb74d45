"""Writes the type stub of `tarvel_impact.ta` (ta.pyi) from the generated catalogue, so that an editor
shows every built type's function with its parameters, defaults and docstring. Run at build time:

    python scripts/ta_stub.py <_catalogue.py> <ta.pyi>

The text is written only when it changes.
"""

from __future__ import annotations

import importlib.util
import runpy
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
_spec = importlib.util.spec_from_file_location("_ta_text", HERE.parent / "python" / "tarvel_impact" / "_ta_text.py")
assert _spec is not None and _spec.loader is not None
text = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(text)

HEAD = '''"""The indicator library on your own data (generated from the catalogue; do not edit)."""

from typing import Any

import numpy as np

__all__: list[str]

def compute(name: str, data: Any = None, *args: float, reference: Any = None, books: Any = None,
            trades: Any = None, derivs: Any = None, cross_section: Any = None, **params: float) -> Any:
    """Run the indicator type `name` over every bar of `data`."""

class Indicator:
    """One indicator updated bar by bar, for live use: `Indicator("Rsi", period=14)`."""

    def __init__(self, name: str, *args: float, **params: float) -> None: ...
    @property
    def name(self) -> str: ...
    @property
    def params(self) -> dict[str, float]: ...
    @property
    def warmup_period(self) -> int: ...
    @property
    def outputs(self) -> dict[str, float]: ...
    def update(self, bar: Any = None, *, reference: Any = None, book: Any = ..., trades: Any = ...,
               deriv: Any = ..., cross_section: Any = ...) -> float | None: ...
'''


def stub(types: tuple, built: frozenset) -> str:
    parts = [HEAD]
    for name, feed, signature, family, params, outputs in types:
        if name not in built:
            continue
        args = ["data: Any"]
        split = text.keyword_only_from([value is not None for _, value in params])
        for i, (letter, (pname, value)) in enumerate(zip(signature, params)):
            if i == split:
                args.append("*")
            kind = text.KINDS[letter][0]
            default = text.default_text(letter, value)
            args.append(f"{pname}: {kind}" + ("" if default is None else f" = {default}"))
        extra = (["reference: Any"] if text.is_pair(feed, family) else []) + [
            f"{key}: Any = None" for key in text.feed_inputs(feed)]
        if extra:
            if split == len(params):
                args.append("*")
            args += extra
        result = "Any" if outputs else "np.ndarray[Any, np.dtype[np.float64]] | Any"
        doc = "\n".join(f"    {line}" if line else "" for line in
                        text.docstring(name, feed, signature, family, params, outputs).splitlines())
        parts.append(f'\ndef {text.function_name(name)}({", ".join(args)}) -> {result}:\n    """{doc.lstrip()}\n    """\n')
    return "".join(parts)


def main(argv: list[str]) -> int:
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    catalogue = runpy.run_path(argv[1])
    out = Path(argv[2])
    body = stub(catalogue["TYPES"], catalogue["BUILT"])
    if not out.is_file() or out.read_text() != body:
        out.write_text(body)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
