"""Market data as the columns `_columns.run` reads: int64 times and offsets, float64 values, uint8 sides.

Checked tables (see `_serialise.read_table`) become contiguous arrays: numpy arrays when numpy is
installed, `array.array`s otherwise (both hand their memory to the engine through the buffer
protocol). Books and prints arrive either as columns already (see `book_columns`, `print_columns`)
or as JSON-like values; the latter the engine reads from JSON text, where it also says exactly what
is wrong with one. A value that no column can hold the way the JSON text would carry it (a time
beyond 64 bits) makes the conversion give up (None), and the run takes the JSON path.
"""

from __future__ import annotations

import math
from array import array
from collections.abc import Mapping, Sequence
from typing import Any, NamedTuple

from ._serialise import CANDLE, DERIVS, Table, _ms_from_object, _number_text

__all__ = ["RunColumns", "candle_columns", "derivs_columns", "book_columns", "print_columns", "is_book_columns",
           "is_print_columns", "column_entry", "ColumnsUnfit"]

BOOK_KEYS = ("bid_price", "bid_size", "ask_price", "ask_size")
PRINT_KEYS = ("offsets", "price", "size", "side")


def column_entry() -> Any:
    """`_columns.run`, or None in a build without the column module (everything then goes as JSON text)."""
    try:
        from ._columns import run
    except ImportError:
        return None
    return run


class ColumnsUnfit(Exception):
    """The data hold a value the columns cannot carry the way the JSON text would: run on the JSON path."""


def _numpy() -> Any:
    try:
        import numpy as np
    except ImportError:
        return None
    return np


def _is_array(column: Any) -> bool:
    return hasattr(column, "dtype") and hasattr(column, "shape")


def integers(column: Any) -> Any:
    """A contiguous int64 column."""
    np = _numpy()
    if np is not None and _is_array(column):
        return np.ascontiguousarray(column, dtype=np.int64)
    try:
        if np is not None:
            return np.fromiter(column, dtype=np.int64, count=len(column))
        return array("q", column)
    except OverflowError:  # beyond 64 bits: the engine refuses it with its own message
        raise ColumnsUnfit from None


def reals(column: Any) -> Any:
    """A contiguous float64 column."""
    np = _numpy()
    if np is not None:
        if _is_array(column):
            return np.ascontiguousarray(column, dtype=np.float64)
        return np.fromiter(column, dtype=np.float64, count=len(column))
    return array("d", column)


def _table_columns(table: Table, fields: Sequence[Any]) -> list[Any]:
    c = table.columns
    return [None if f.name not in c else integers(c[f.name]) if f.is_time else reals(c[f.name]) for f in fields]


Candles = tuple[Any, Any, Any, Any, Any, Any]


def candle_columns(table: Table) -> Candles:
    """(time, open, high, low, close, volume or None) of a checked candle table."""
    time, open_, high, low, close, volume = _table_columns(table, CANDLE)
    return time, open_, high, low, close, volume


def derivs_columns(table: Table) -> tuple[Any, ...]:
    """The eleven values and the timestamp (or None) of a checked derivatives table."""
    return tuple(_table_columns(table, DERIVS))


# ---------------------------------------------------------------------------------------------
# Books and prints given as columns


def is_book_columns(books: Any) -> bool:
    return isinstance(books, Mapping) and all(k in books for k in BOOK_KEYS)


def is_print_columns(trades: Any) -> bool:
    return isinstance(trades, Mapping) and all(k in trades for k in PRINT_KEYS)


def _offsets(rows: int, width: int) -> Any:
    np = _numpy()
    if np is not None:
        return np.arange(rows + 1, dtype=np.int64) * width
    return array("q", [i * width for i in range(rows + 1)])


def _side(books: Mapping[str, Any], side: str) -> tuple[Any, Any, Any]:
    """(offsets, price, size) of one side: flat columns with their offsets, or one row of levels per bar."""
    price, size = books[f"{side}_price"], books[f"{side}_size"]
    offsets = books.get(f"{side}_offsets")
    if offsets is not None:
        return integers(offsets), reals(price), reals(size)
    np = _numpy()
    shape = getattr(price, "shape", None)
    if np is None or shape is None or len(shape) != 2 or getattr(size, "shape", None) != shape:
        raise ValueError(f"books: without {side}_offsets, {side}_price and {side}_size must be 2-d arrays of the "
                         f"same shape (one row of levels per bar)")
    rows, width = shape
    return _offsets(rows, width), reals(np.reshape(price, -1)), reals(np.reshape(size, -1))


def book_columns(books: Mapping[str, Any]) -> tuple[Any, ...]:
    """(bid_offsets, bid_price, bid_size, ask_offsets, ask_price, ask_size) of books given as columns:
    bid_price, bid_size, ask_price, ask_size either flat, with bid_offsets and ask_offsets (one per bar
    and one more: the levels of bar i are offsets[i] .. offsets[i + 1], best first), or as 2-d arrays
    with one row of levels per bar."""
    unknown = set(books) - {*BOOK_KEYS, "bid_offsets", "ask_offsets"}
    if unknown:
        raise KeyError(f"books: unknown column(s) {sorted(unknown)}")
    return (*_side(books, "bid"), *_side(books, "ask"))


def _sides(side: Any) -> Any:
    """A side column as uint8 (0 buy, 1 sell) from numbers, booleans or the words "buy" and "sell"."""
    np = _numpy()
    if np is None:
        words = {"buy": 0, "sell": 1, 0: 0, 1: 1, False: 0, True: 1}
        try:
            return array("B", [words[v] for v in side])
        except (KeyError, TypeError):
            raise ValueError('trades: side must hold 0 or "buy", 1 or "sell"') from None
    values = np.asarray(side)
    if values.dtype.kind in "OUS":
        text = values.astype(str)
        out = np.full(text.shape, 2, dtype=np.uint8)
        out[text == "buy"] = 0
        out[text == "sell"] = 1
    elif values.dtype.kind in "biu":
        out = np.where((values == 0) | (values == 1), values, 2).astype(np.uint8)
    else:
        raise TypeError(f"trades: side must hold 0/1 or \"buy\"/\"sell\", not {values.dtype}")
    if (out > 1).any():
        row = int((out > 1).argmax())
        raise ValueError(f"trades: side row {row}: {values[row]!r} is no side (0 or \"buy\", 1 or \"sell\")")
    return np.ascontiguousarray(out)


def print_columns(trades: Mapping[str, Any]) -> tuple[Any, ...]:
    """(offsets, price, size, side, timestamp or None) of prints given as columns: flat price, size,
    side (0/"buy", 1/"sell") and optionally timestamp, with offsets (the prints of bar i are
    offsets[i] .. offsets[i + 1])."""
    unknown = set(trades) - {*PRINT_KEYS, "timestamp"}
    if unknown:
        raise KeyError(f"trades: unknown column(s) {sorted(unknown)}")
    stamp = trades.get("timestamp")
    return (integers(trades["offsets"]), reals(trades["price"]), reals(trades["size"]), _sides(trades["side"]),
            None if stamp is None else integers(stamp))


# ---------------------------------------------------------------------------------------------
# Books and prints given as JSON-like values: read strictly, for a rerun of a finished run only.


def _number(v: Any, scalars: bool = False) -> float:
    if type(v) is float and math.isfinite(v):
        return v
    if scalars and type(v).__module__ == "numpy" and getattr(v, "dtype", None) is not None and v.dtype.kind == "f":
        return _number(float(v))
    if type(v) is int and -(2**53) <= v <= 2**53:
        return float(v)
    raise ColumnsUnfit


def _levels(levels: Any, prices: list[float], sizes: list[float]) -> None:
    shape = getattr(levels, "shape", None)
    if shape is not None:  # a numpy array of [price, size] rows
        if len(shape) != 2 or shape[1] != 2 or levels.dtype.kind not in "fiu":
            raise ColumnsUnfit
        levels = levels.tolist()
    elif type(levels) not in (list, tuple):
        raise ColumnsUnfit
    for level in levels:
        if type(level) is dict and len(level) == 2 and "price" in level and "size" in level:
            prices.append(_number(level["price"]))
            sizes.append(_number(level["size"]))
        elif type(level) in (list, tuple) and len(level) == 2:
            prices.append(_number(level[0]))
            sizes.append(_number(level[1]))
        else:
            raise ColumnsUnfit


def books_from_values(books: Sequence[Any]) -> tuple[Any, ...]:
    """The columns of JSON-like books ({"bids": [...], "asks": [...]} or [bids, asks]; levels as
    {"price", "size"} or [price, size]); ColumnsUnfit for anything else."""
    out = []
    for key, index in (("bids", 0), ("asks", 1)):
        offsets: list[int] = [0]
        prices: list[float] = []
        sizes: list[float] = []
        for book in books:
            if type(book) is dict and len(book) == 2 and "bids" in book and "asks" in book:
                levels = book[key]
            elif type(book) in (list, tuple) and len(book) == 2:
                levels = book[index]
            else:
                raise ColumnsUnfit
            _levels(levels, prices, sizes)
            offsets.append(len(prices))
        out += [integers(offsets), reals(prices), reals(sizes)]
    return tuple(out)


_SIDES = {"buy": 0, "sell": 1}


def prints_from_values(trades: Sequence[Any]) -> tuple[Any, ...]:
    """The columns of JSON-like prints (one list per bar of {"price", "size", "side"[, "timestamp"]});
    ColumnsUnfit for anything else."""
    offsets: list[int] = [0]
    prices: list[float] = []
    sizes: list[float] = []
    sides: list[int] = []
    stamps: list[int] = []
    for bar in trades:
        if type(bar) not in (list, tuple):
            raise ColumnsUnfit
        for p in bar:
            if type(p) is not dict or not {"price", "size", "side"} <= p.keys() <= {"price", "size", "side",
                                                                                     "timestamp"}:
                raise ColumnsUnfit
            side = _SIDES.get(p["side"]) if type(p["side"]) is str else None
            stamp = p.get("timestamp", 0)
            if side is None:
                raise ColumnsUnfit
            if type(stamp) is not int:
                try:
                    stamp = _ms_from_object(stamp, "trades", 0)
                except (TypeError, ValueError):
                    raise ColumnsUnfit from None
            prices.append(_number(p["price"], True))
            sizes.append(_number(p["size"], True))
            sides.append(side)
            stamps.append(stamp)
        offsets.append(len(prices))
    np = _numpy()
    side_column = np.asarray(sides, dtype=np.uint8) if np is not None else array("B", sides)
    return integers(offsets), reals(prices), reals(sizes), side_column, integers(stamps)


# ---------------------------------------------------------------------------------------------
# A run's data as columns


class RunColumns(NamedTuple):
    """The data of one run as the column entry's arguments: made once, run as often as asked."""

    capital: float
    candles: Candles
    books: tuple[Any, ...] | None
    prints: tuple[Any, ...] | None
    derivs: tuple[Any, ...] | None
    reference: Candles | None

    @classmethod
    def of(cls, capital: Any, candles: Table, books: Any = None, trades: Any = None, derivs: Table | None = None,
           reference: Table | None = None) -> RunColumns:
        """The columns of checked tables, and of books and prints given as columns or as JSON-like
        values (read strictly); ColumnsUnfit when a value cannot be carried by a column the way the
        JSON text would carry it. The capital is checked as the JSON text's writer checks it."""
        _number_text(capital, "capital")
        return cls(float(capital), candle_columns(candles),
                   None if books is None else book_columns(books) if is_book_columns(books)
                   else books_from_values(books),
                   None if trades is None else print_columns(trades) if is_print_columns(trades)
                   else prints_from_values(trades),
                   None if derivs is None else derivs_columns(derivs),
                   None if reference is None else candle_columns(reference))

    def run(self, spec_text: str) -> Any:
        """The column entry's answer: a `_columns.RunResult`, or the engine's error response text. A
        specification that does not read raises ValueError with the host module's message."""
        from ._columns import run

        return run(spec_text, self.capital, *self.candles, books=self.books, prints=self.prints,
                   derivs=self.derivs, reference=self.reference)
