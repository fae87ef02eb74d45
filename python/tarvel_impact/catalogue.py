"""The indicator types the engine knows: feed, parameter signature and names, named outputs, and whether
a type is built into this installation.

The list is generated from the native catalogue when the package is built, so it always matches
what the engine accepts in a specification's "indicators".
"""

from __future__ import annotations

import re
from typing import NamedTuple

__all__ = ["IndicatorType", "PARAMETER_KINDS", "Parameter", "indicator_types", "indicator_type"]

# Signature letters, one per leading parameter: (short name, what the engine accepts).
PARAMETER_KINDS = {
    "C": ("count", "a positive integer, such as a window length"),
    "R": ("real", "a finite number"),
    "S": ("int32", "a signed 32-bit integer"),
    "U": ("uint32", "an unsigned 32-bit integer"),
}


def _snake(name: str) -> str:
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name).lower()


class Parameter(NamedTuple):
    name: str
    """What the number means, in lower snake case: "period", "multiplier", "offset_minutes"."""
    kind: str
    """The kind the engine accepts (see PARAMETER_KINDS): count, real, int32 or uint32."""
    default: int | float | None
    """The parameter's published conventional value (Rsi's period 14), or None where there is none. The
    engine never fills it in: a specification lists every parameter, in order."""

    def __str__(self) -> str:
        if self.default is None:
            return self.name
        text = str(int(self.default)) if float(self.default).is_integer() else repr(self.default)
        return f"{self.name}={text}"


def _parameter(letter: str, name: str, default: str | None) -> Parameter:
    value: int | float | None = None
    if default is not None:
        value = float(default) if letter == "R" else int(float(default))
    return Parameter(name, PARAMETER_KINDS[letter][0], value)


class IndicatorType(NamedTuple):
    name: str
    """The type name written in a specification's "type"."""
    feed: str
    """The input the type consumes, as written in "feed": kline, trade, orderbook, trade_quote, derivatives, cross_section."""
    signature: str
    """One letter per leading parameter (see PARAMETER_KINDS); empty when the type reads no parameters."""
    family: str
    outputs: tuple[str, ...]
    """Named outputs of a multi-output type, the first being the primary value; empty otherwise."""
    built: bool
    """Whether this installation can build the type (others answer "unknown indicator type")."""
    params: tuple[Parameter, ...]
    """The leading parameters in the order a specification lists them: name, kind, conventional value."""

    @property
    def parameters(self) -> tuple[str, ...]:
        """The kinds of the leading parameters, in order."""
        return tuple(PARAMETER_KINDS[letter][0] for letter in self.signature)


_TYPES: tuple[IndicatorType, ...] | None = None


def indicator_types() -> tuple[IndicatorType, ...]:
    """Every indicator type of the catalogue, in byte order of the names."""
    global _TYPES
    if _TYPES is None:
        try:
            from . import _catalogue
        except ImportError:
            raise ImportError("tarvel_impact._catalogue is missing: it is generated when the package is built; "
                              "install the package (pip install .) rather than importing the source tree") from None
        _TYPES = tuple(IndicatorType(name, _snake(feed), signature, _snake(family), tuple(outputs), name in _catalogue.BUILT,
                                     tuple(_parameter(letter, *p) for letter, p in zip(signature, params, strict=True)))
                       for name, feed, signature, family, params, outputs in _catalogue.TYPES)
    return _TYPES


def indicator_type(name: str) -> IndicatorType:
    """The catalogue entry of one type (exact name); KeyError when there is none."""
    for entry in indicator_types():
        if entry.name == name:
            return entry
    raise KeyError(f"no indicator type {name!r}")
