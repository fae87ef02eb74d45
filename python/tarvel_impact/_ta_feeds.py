"""The inputs of the microstructure and breadth types of `tarvel_impact.ta`: books, prints, derivatives
records and cross-sections, as the column layout `_columns` reads them.

Books, prints and derivatives records take the forms a backtest takes (see `tarvel_impact.backtest`) and
become columns through the same conversion (`_columnar`); the engine then reads those columns into run
data exactly as for a run. Cross-sections, which no run has, are columns too: (offsets, change, volume,
new_high, new_low, above_ma, bullish).
"""

from __future__ import annotations

from collections.abc import Mapping, Sequence
from typing import Any

import numpy as np

from . import _columnar
from ._columnar import ColumnsUnfit
from ._serialise import DERIVS, read_table
from ._ta_text import FEED_INPUTS as _NATIVE_FEED_INPUTS
from ._ta_text import snake

# The inputs each feed reads (the catalogue's snake-case feed words), by keyword; the first is required.
FEED_INPUTS = {snake(feed): inputs for feed, inputs in _NATIVE_FEED_INPUTS.items()}
INPUT_KEYWORDS = ("books", "trades", "derivs", "cross_section")
_READS = {
    "orderbook": ("order books", "one book per bar"),
    "trade": ("trade prints", "one list of prints per bar"),
    "trade_quote": ("trade prints (and books for the mid, else the bar's close)", "one list of prints per bar"),
    "derivatives": ("derivatives records", "one record per bar"),
    "cross_section": ("cross-sections", "one cross-section per bar"),
}
CROSS_FIELDS = ("change", "volume", "new_high", "new_low", "above_ma", "bullish")
_CROSS_KEYS = frozenset(CROSS_FIELDS)


def missing_text(name: str, feed: str, hint: str | None = None) -> str:
    """What a type of `feed` reads, and how to pass it (`hint`, else the keyword of compute)."""
    what, per_bar = _READS[feed]
    return f"{name} reads {what}: " + (hint or f"pass {FEED_INPUTS[feed][0]}=... ({per_bar})")


# ---------------------------------------------------------------------------------------------
# Which input a value is, when it is passed as the data itself


def _first_item(value: Any) -> Any:
    """The first record of a list per bar (or of a list of lists), or None."""
    for item in value:
        if isinstance(item, (list, tuple)) and not isinstance(item, (str, bytes)):
            if item and isinstance(item[0], Mapping):
                return item[0]
            continue
        return item
    return None


def input_kind(value: Any) -> str | None:
    """"books", "trades", "derivs" or "cross_section" when `value` is plainly one of them (columns with
    their keys, or records with theirs); None otherwise."""
    if isinstance(value, Mapping):
        if _columnar.is_book_columns(value):
            return "books"
        if _columnar.is_print_columns(value):
            return "trades"
        if "offsets" in value and "change" in value:
            return "cross_section"
        if "funding_rate" in value:
            return "derivs"
        return None
    columns = getattr(value, "columns", None)
    if columns is not None and not callable(columns) and any(str(c).lower() == "funding_rate" for c in columns):
        return "derivs"
    if isinstance(value, list) and value:
        first = _first_item(value)
        if isinstance(first, Mapping):
            for key, kind in (("bids", "books"), ("price", "trades"), ("change", "cross_section"),
                              ("funding_rate", "derivs")):
                if key in first:
                    return kind
    return None


# ---------------------------------------------------------------------------------------------
# Conversion


def _where(convert: Any, values: Sequence[Any], what: str, shape: str) -> Any:
    """`convert(values)`; where a value does not fit, a ValueError naming its bar."""
    if not isinstance(values, Sequence) or isinstance(values, (str, bytes)):
        raise TypeError(f"{what}: expected columns (a dict) or a list with one entry per bar, "
                        f"not {type(values).__name__}")
    try:
        return convert(values)
    except ColumnsUnfit:
        pass
    for bar, value in enumerate(values):
        try:
            convert([value])
        except ColumnsUnfit:
            raise ValueError(f"{what}: bar {bar}: {value!r:.120} is not {shape}") from None
    raise ValueError(f"{what}: a value is not {shape}")  # pragma: no cover - one bar always fails above


def books(value: Any) -> tuple[Any, ...]:
    if isinstance(value, Mapping):
        return _columnar.book_columns(value)
    return _where(_columnar.books_from_values, value, "books",
                  'a book ({"bids": [[price, size], ...], "asks": [...]}, finite numbers)')


def trades(value: Any) -> tuple[Any, ...]:
    if isinstance(value, Mapping):
        return _columnar.print_columns(value)
    return _where(_columnar.prints_from_values, value, "trades",
                  'a list of prints ({"price", "size", "side": "buy"/"sell"[, "timestamp"]}, finite numbers)')


def derivs(value: Any) -> tuple[Any, ...]:
    return _columnar.derivs_columns(read_table(value, DERIVS, "derivs", arrays=True))


def _flags(column: Any, what: str) -> np.ndarray:
    values = np.asarray(column)
    if values.dtype.kind == "b":
        return np.ascontiguousarray(values, dtype=np.uint8)
    if values.dtype.kind not in "iuf" or not ((values == 0) | (values == 1)).all():
        raise ValueError(f"{what}: flags must be 0/1 or booleans")
    return np.ascontiguousarray(values, dtype=np.uint8)


def cross_section(value: Any) -> tuple[Any, ...]:
    """(offsets, change, volume, new_high, new_low, above_ma, bullish) of cross-sections given as
    columns (offsets and the flat member columns; volume and the flags default to 0) or as a list per
    bar of members (dicts with those keys, or sequences in that order)."""
    if isinstance(value, Mapping):
        unknown = set(value) - {"offsets", *CROSS_FIELDS}
        if unknown:
            raise KeyError(f"cross_section: unknown column(s) {sorted(unknown)}")
        if "offsets" not in value or "change" not in value:
            raise KeyError("cross_section: columns need 'offsets' (one per bar and one more) and 'change'")
        change = _columnar.reals(value["change"])
        m = len(change)
        columns = [_columnar.integers(value["offsets"]), change,
                   _columnar.reals(value["volume"]) if "volume" in value else np.zeros(m)]
        for flag in CROSS_FIELDS[2:]:
            columns.append(_flags(value[flag], f"cross_section.{flag}") if flag in value else np.zeros(m, np.uint8))
        return tuple(columns)
    if not isinstance(value, Sequence) or isinstance(value, (str, bytes)):
        raise TypeError(f"cross_section: expected columns (a dict) or a list with one list of members per bar, "
                        f"not {type(value).__name__}")
    offsets = [0]
    rows: list[tuple] = []
    for bar, members in enumerate(value):
        if not isinstance(members, (list, tuple)):
            raise TypeError(f"cross_section: bar {bar}: expected a list of members, not {type(members).__name__}")
        for member in members:
            if isinstance(member, Mapping):
                if not member.keys() <= _CROSS_KEYS or "change" not in member:
                    raise ValueError(f"cross_section: bar {bar}: a member has the keys {', '.join(CROSS_FIELDS)} "
                                     f"('change' required), not {sorted(member)}")
                row = tuple(member.get(k, 0) for k in CROSS_FIELDS)
            elif isinstance(member, (list, tuple)) and 1 <= len(member) <= 6:
                row = (*member, *(0,) * (6 - len(member)))
            else:
                raise ValueError(f"cross_section: bar {bar}: {member!r:.80} is no member "
                                 f"({', '.join(CROSS_FIELDS)})")
            rows.append(row)
        offsets.append(len(rows))
    table = list(zip(*rows)) if rows else [()] * 6
    try:
        reals = [np.asarray(table[k], dtype=np.float64) for k in (0, 1)]
    except (TypeError, ValueError):
        raise ValueError("cross_section: change and volume must be numbers") from None
    flags = [_flags(np.asarray(table[k]) if rows else np.zeros(0, np.uint8), f"cross_section.{CROSS_FIELDS[k]}")
             for k in range(2, 6)]
    return (np.asarray(offsets, dtype=np.int64), *reals, *flags)


CONVERT = {"books": books, "trades": trades, "derivs": derivs, "cross_section": cross_section}


def bars_of(columns: tuple[Any, ...], kind: str) -> int:
    """The number of bars of converted columns."""
    return len(columns[0]) - (kind != "derivs")  # the others lead with offsets: one per bar and one more
