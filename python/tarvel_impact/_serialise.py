"""Turning Python market data into the run-data JSON text the engine reads.

Tables (candles, a reference series, derivatives observations) are read from a pandas DataFrame,
a numpy structured array, a dict of columns or a list of rows (dicts or positional lists), checked,
and written in the engine's positional record form ([time, open, high,
low, close, volume]), which is about half the text of the keyed form. The other series (books,
trade prints) are written as given. orjson writes the text when it is installed; the standard
library's json module otherwise.
"""

from __future__ import annotations

import json
import math
from collections.abc import Mapping, Sequence
from datetime import date, datetime, timezone
from itertools import chain
from operator import itemgetter
from typing import Any, NamedTuple

_orjson: Any
try:
    import orjson as _orjson
except ImportError:  # pragma: no cover - exercised by the fallback tests through the encoder switch
    _orjson = None

__all__ = ["Field", "CANDLE", "DERIVS", "Table", "read_table", "encode_table", "encode_value", "run_data_text",
           "orjson_available"]

_EPOCH = datetime(1970, 1, 1, tzinfo=timezone.utc)


def orjson_available() -> bool:
    return _orjson is not None


class Field(NamedTuple):
    name: str
    is_time: bool
    required: bool


# Field order is the engine's positional order for the record.
CANDLE = (Field("time", True, True), Field("open", False, True), Field("high", False, True),
          Field("low", False, True), Field("close", False, True), Field("volume", False, False))
DERIVS = tuple(Field(name, False, True) for name in (
    "funding_rate", "mark_price", "index_price", "futures_price", "open_interest", "long_size", "short_size",
    "taker_buy_volume", "taker_sell_volume", "long_liquidation", "short_liquidation")) + (
    Field("timestamp", True, False),)


class Table:
    """Checked values of one series: times as int milliseconds, everything else as float. Held as
    columns or as records (tuples in field order), whichever it was read as; the other form is made
    when first asked for."""

    __slots__ = ("names", "rows", "_columns", "_records")

    def __init__(self, names: Sequence[str], rows: int, columns: dict[str, list] | None = None,
                 records: list[tuple] | None = None) -> None:
        self.names = tuple(names)
        self.rows = rows
        self._columns = columns
        self._records = records

    @property
    def columns(self) -> dict[str, list]:
        if self._columns is None:
            transposed = list(zip(*self._records)) if self._records else [() for _ in self.names]
            self._columns = {name: list(column) for name, column in zip(self.names, transposed)}
        return self._columns

    def records(self) -> list[tuple]:
        if self._records is None:
            columns = (self.columns[name] for name in self.names)
            self._records = list(zip(*(c.tolist() if hasattr(c, "tolist") else c for c in columns)))
        return self._records


# ---------------------------------------------------------------------------------------------
# Times


def _ms_from_object(value: Any, what: str, row: int) -> int:
    if isinstance(value, bool):
        raise TypeError(f"{what}: row {row}: a time cannot be a bool")
    if isinstance(value, int):
        return value
    if isinstance(value, float):
        if value.is_integer():
            return int(value)
        raise ValueError(f"{what}: row {row}: time {value!r} is not a whole number of milliseconds")
    if isinstance(value, str):
        text = value.strip()
        try:
            value = datetime.fromisoformat(text[:-1] + "+00:00" if text.endswith(("Z", "z")) else text)
        except ValueError:
            raise ValueError(f"{what}: row {row}: cannot read time {value!r}") from None
    if isinstance(value, datetime):
        if value.tzinfo is None:
            value = value.replace(tzinfo=timezone.utc)
        delta = value - _EPOCH
        return (delta.days * 86_400 + delta.seconds) * 1000 + delta.microseconds // 1000
    if isinstance(value, date):
        return (value - _EPOCH.date()).days * 86_400_000
    if type(value).__name__ == "datetime64":  # a numpy scalar
        import numpy as np

        if np.isnat(value):
            raise ValueError(f"{what}: row {row}: time is missing (NaT)")
        return int(value.astype("datetime64[ms]").astype(np.int64))
    if hasattr(value, "__index__"):  # numpy integers
        return value.__index__()
    raise TypeError(f"{what}: row {row}: cannot use {type(value).__name__} as a time")


def _is_pandas(obj: Any) -> bool:
    return type(obj).__module__.startswith("pandas")


def _times(column: Any, what: str, arrays: bool = False) -> Any:
    """Epoch milliseconds from datetimes (naive ones count as UTC) or from integers (taken as milliseconds);
    a list, or with `arrays` an int64 numpy array when the column is an array."""
    if _is_pandas(column):
        import pandas as pd

        if isinstance(column.dtype, pd.DatetimeTZDtype):
            column = pd.DatetimeIndex(column).tz_convert("UTC").tz_localize(None)
        column = column.to_numpy()
    if hasattr(column, "dtype") and hasattr(column, "astype"):
        import numpy as np

        column = np.asarray(column)
        kind = column.dtype.kind
        if kind == "M":
            ms = column.astype("datetime64[ms]")
            missing = np.isnat(ms)
            if missing.any():
                raise ValueError(f"{what}: row {int(missing.argmax())}: time is missing (NaT)")
            return _listed(ms.view(np.int64), arrays)
        if kind == "i":
            return _listed(column.astype(np.int64, copy=False), arrays)
        if kind == "u":
            _check_time_range(column >= np.uint64(_TIME_LIMIT), column, what)
            return _listed(column.astype(np.int64), arrays)
        if kind == "f":
            bad = ~(np.isfinite(column) & (np.floor(column) == column))
            if bad.any():
                row = int(bad.argmax())
                raise ValueError(f"{what}: row {row}: time {float(column[row])!r} is not a whole number of milliseconds")
            _check_time_range((column >= float(_TIME_LIMIT)) | (column < -float(_TIME_LIMIT)), column, what)
            return _listed(column.astype(np.int64), arrays)
        column = column.tolist()
    out = list(column)
    if set(map(type, out)) <= {int}:
        return out  # the engine refuses, with its own message, what does not fit in 64 bits
    return [_ms_from_object(v, what, row) for row, v in enumerate(out)]


# Times are signed 64-bit milliseconds: [-2^63, 2^63). NumPy would wrap a larger unsigned or float time
# around to a negative one without a word, so those columns are checked before the conversion.
_TIME_LIMIT = 1 << 63


def _check_time_range(bad: Any, column: Any, what: str) -> None:
    """Refuses a time column with a value that signed 64-bit milliseconds cannot hold, naming its row."""
    if bad.any():
        row = int(bad.argmax())
        raise ValueError(f"{what}: row {row}: time {column[row]!r} is outside the range of 64-bit milliseconds")


# ---------------------------------------------------------------------------------------------
# Numbers


def float64_column(column: Any, what: str) -> Any:
    """The column as a numpy float64 array, missing pandas values as NaN; TypeError when it holds
    something else than numbers."""
    import numpy as np

    try:
        if _is_pandas(column):
            return column.to_numpy(dtype=np.float64, na_value=np.nan)
        return np.asarray(column, dtype=np.float64)
    except (TypeError, ValueError):
        raise TypeError(f"{what}: the column holds values that are not numbers") from None


def _listed(values: Any, arrays: bool) -> Any:
    return values if arrays else values.tolist()


def _plain_numbers(column: Any) -> list[float] | None:
    """A long column of finite Python ints and floats as floats, converted by numpy (the same roundings as
    float() one by one, many times faster); None for anything else (bools, strings, big ints, NaN...),
    which the value-by-value route checks and names."""
    if len(column) < 1024:
        return None
    try:
        import numpy as np
    except ImportError:
        return None
    try:
        values = np.array(column)
    except (TypeError, ValueError, OverflowError):
        return None
    if values.ndim != 1 or values.dtype.kind not in "if":
        return None
    if values.dtype.kind == "f":
        if values.dtype != np.float64 or not np.isfinite(values).all():
            return None
    elif values.dtype != np.int64:
        return None
    return values.astype(np.float64).tolist()


def _numbers(column: Any, what: str, arrays: bool = False) -> Any:
    if hasattr(column, "dtype") and hasattr(column, "astype"):
        import numpy as np

        values = float64_column(column, what)
        bad = ~np.isfinite(values)
        if bad.any():
            row = int(bad.argmax())
            raise ValueError(f"{what}: row {row}: {float(values[row])!r} is not a finite number (JSON has no NaN or infinity;"
                             f" drop or fill the row)")
        return _listed(values, arrays)
    values = _plain_numbers(column)
    if values is not None:
        return values
    try:
        values = [float(v) for v in column]
    except (TypeError, ValueError):
        raise TypeError(f"{what}: the column holds values that are not numbers") from None
    if not all(map(math.isfinite, values)):
        row = next(i for i, v in enumerate(values) if not math.isfinite(v))
        raise ValueError(f"{what}: row {row}: {values[row]!r} is not a finite number (JSON has no NaN or infinity;"
                         f" drop or fill the row)")
    return values


# ---------------------------------------------------------------------------------------------
# Tables


def _is_arrow_or_polars(obj: Any) -> bool:
    module = type(obj).__module__
    return (module.startswith("pyarrow") and hasattr(obj, "column_names")) or (
        module.startswith("polars") and hasattr(obj, "columns") and hasattr(obj, "get_column"))


def _table_names(data: Any) -> list[Any]:
    return list(data.column_names) if hasattr(data, "column_names") else list(data.columns)


def _table_column(data: Any, name: str) -> Any:
    """One column of a pyarrow or polars table as a numpy array (missing values as NaN, NaT)."""
    column = data.column(name) if hasattr(data, "column_names") else data.get_column(name)
    if hasattr(column, "combine_chunks"):  # a pyarrow ChunkedArray
        column = column.combine_chunks()
    try:
        return column.to_numpy(zero_copy_only=False) if hasattr(column, "is_valid") else column.to_numpy()
    except TypeError:
        return column.to_numpy()


def _lookup(names: Sequence[Any], what: str) -> dict[str, Any]:
    """Lower-cased name -> the name as given; two names that differ only in case are ambiguous."""
    found: dict[str, Any] = {}
    for name in names:
        if not isinstance(name, str):
            continue
        key = name.lower()
        if key in found:
            raise ValueError(f"{what}: columns {found[key]!r} and {name!r} differ only in case")
        found[key] = name
    return found


def _missing(field: Field, what: str, have: Sequence[Any]) -> Exception:
    shown = ", ".join(repr(h) for h in have) or "none"
    return KeyError(f"{what}: no {field.name!r} column (columns: {shown})")


def _columns_from_frame(frame: Any, fields: Sequence[Field], what: str) -> dict[str, Any]:
    import pandas as pd

    names = _lookup(list(frame.columns), what)
    columns: dict[str, Any] = {}
    for field in fields:
        if field.name in names:
            columns[field.name] = frame[names[field.name]]
        elif field.is_time and isinstance(frame.index, pd.DatetimeIndex):
            columns[field.name] = frame.index
        elif field.required:
            if field.is_time:
                raise KeyError(f"{what}: needs a DatetimeIndex or a {field.name!r} column")
            raise _missing(field, what, list(frame.columns))
    return columns


def _columns_from_records(rows: Sequence[Any], fields: Sequence[Field], what: str) -> dict[str, Any]:
    first = rows[0]
    if isinstance(first, Mapping):
        names = _lookup(list(first.keys()), what)
        columns: dict[str, Any] = {}
        for field in fields:
            if field.name in names:
                key = names[field.name]
                try:
                    columns[field.name] = [row[key] for row in rows]
                except KeyError:
                    row = next(i for i, r in enumerate(rows) if key not in r)
                    raise KeyError(f"{what}: row {row} has no {key!r}") from None
                except TypeError:
                    row = next(i for i, r in enumerate(rows) if not isinstance(r, Mapping))
                    raise TypeError(f"{what}: row {row} is not a mapping like row 0") from None
            elif field.required:
                raise _missing(field, what, list(first.keys()))
        return columns
    if isinstance(first, Sequence) and not isinstance(first, (str, bytes)):
        # Positional rows in record order; trailing optional values may be left out.
        width = len(first)
        needed = sum(f.required for f in fields)
        if not needed <= width <= len(fields):
            raise ValueError(f"{what}: row 0 has {width} values; expected {needed} to {len(fields)} "
                             f"({', '.join(f.name for f in fields)})")
        if len(set(map(len, rows))) != 1:
            row = next(i for i, r in enumerate(rows) if len(r) != width)
            raise ValueError(f"{what}: row {row} has {len(rows[row])} values, row 0 has {width}")
        # One pass over the rows per field: zip(*rows) would make an iterator per row.
        return {field.name: list(map(itemgetter(i), rows)) for i, field in enumerate(fields[:width])}
    raise TypeError(f"{what}: rows must be mappings or sequences, not {type(first).__name__}")


def _fast_records(rows: Sequence[Any], fields: Sequence[Field], what: str) -> Table | None:
    """Rows of dicts whose values are already what the engine reads (int times, finite int or float
    numbers) become records in one pass; anything else takes the column route with its checks and
    messages."""
    first = rows[0]
    if not isinstance(first, dict):
        return None
    names = _lookup(list(first.keys()), what)
    present = [f for f in fields if f.name in names]
    if any(f.required and f.name not in names for f in fields) or len(present) < 2:
        return None
    try:
        records = list(map(itemgetter(*(names[f.name] for f in present)), rows))
    except (KeyError, TypeError):
        return None
    numbers = {int, float}
    if not set(map(type, chain.from_iterable(records))) <= numbers:
        return None
    for k, f in enumerate(present):
        if f.is_time and not all(type(v) is int for v in map(itemgetter(k), records)):
            return None
    if not all(map(math.isfinite, chain.from_iterable(records))):
        return None
    return Table([f.name for f in present], len(records), records=records)


def read_table(data: Any, fields: Sequence[Field], what: str, arrays: bool = False) -> Table:
    """Checked values from a DataFrame, a structured array, a dict of columns, a list of rows, or a
    polars or pyarrow table. Columns are lists, or with `arrays` numpy arrays where the input holds
    arrays."""
    if isinstance(data, list) and data:
        table = _fast_records(data, fields, what)
        if table is not None:
            return table
    if _is_pandas(data) and hasattr(data, "columns"):
        raw = _columns_from_frame(data, fields, what)
    elif _is_arrow_or_polars(data):
        names = _lookup(_table_names(data), what)
        raw = {}
        for field in fields:
            if field.name in names:
                raw[field.name] = _table_column(data, names[field.name])
            elif field.required:
                raise _missing(field, what, _table_names(data))
    elif getattr(getattr(data, "dtype", None), "names", None):
        names = _lookup(list(data.dtype.names), what)
        raw = {}
        for field in fields:
            if field.name in names:
                raw[field.name] = data[names[field.name]]
            elif field.required:
                raise _missing(field, what, list(data.dtype.names))
    elif isinstance(data, Mapping):
        names = _lookup(list(data.keys()), what)
        raw = {}
        for field in fields:
            if field.name in names:
                raw[field.name] = data[names[field.name]]
            elif field.required:
                raise _missing(field, what, list(data.keys()))
    elif isinstance(data, Sequence) and not isinstance(data, (str, bytes)):
        raw = _columns_from_records(data, fields, what) if len(data) else {f.name: [] for f in fields if f.required}
    elif hasattr(data, "dtype"):
        raise TypeError(f"{what}: a numpy array needs named fields (a structured array), "
                        f"e.g. dtype=[('time', 'datetime64[ms]'), ('open', 'f8'), ...]")
    else:
        raise TypeError(f"{what}: expected a pandas DataFrame, a numpy structured array, a dict of columns "
                        f"or a list of rows, not {type(data).__name__}")

    columns: dict[str, list] = {}
    rows = -1
    for field in fields:
        if field.name not in raw:
            continue
        label = f"{what}.{field.name}"
        column = _times(raw[field.name], label, arrays) if field.is_time else _numbers(raw[field.name], label, arrays)
        if rows >= 0 and len(column) != rows:
            raise ValueError(f"{what}: column {field.name!r} has {len(column)} values, "
                             f"{next(iter(columns))!r} has {rows}")
        rows = len(column)
        columns[field.name] = column
    return Table(list(columns), max(rows, 0), columns=columns)


# ---------------------------------------------------------------------------------------------
# Writing


def _default(value: Any) -> Any:
    """What json/orjson cannot write by themselves: numpy values and datetimes (as epoch milliseconds)."""
    if isinstance(value, (datetime, date)) or type(value).__name__ == "datetime64":
        return _ms_from_object(value, "value", 0)
    if hasattr(value, "tolist"):  # numpy arrays and scalars
        return value.tolist()
    if _is_pandas(value) and hasattr(value, "to_dict"):
        return value.to_dict(orient="records") if hasattr(value, "columns") else value.tolist()
    raise TypeError(f"cannot write {type(value).__name__} as JSON")


def encode_value(value: Any, use_orjson: bool | None = None) -> str:
    """Compact JSON text for any JSON-like value (dicts, lists, numbers, numpy arrays, datetimes)."""
    if _orjson is not None and use_orjson is not False:
        try:
            return _orjson.dumps(value, default=_default,
                                 option=_orjson.OPT_SERIALIZE_NUMPY | _orjson.OPT_PASSTHROUGH_DATETIME).decode()
        except TypeError:  # integers beyond 64 bits, or a type neither writer knows (json says which)
            pass
    return json.dumps(value, default=_default, separators=(",", ":"), ensure_ascii=False)


def encode_table(table: Table, fields: Sequence[Field], use_orjson: bool | None = None) -> str:
    """The table's rows in positional record form: [[v0, v1, ...], ...]."""
    # Optional fields are trailing ones, so the fields present are a prefix of the record.
    assert list(table.names) == [f.name for f in fields[:len(table.names)]]
    rows = table.records()
    if _orjson is not None and use_orjson is not False:
        try:
            return _orjson.dumps(rows).decode()
        except TypeError:  # an integer beyond 64 bits: the engine reports it in its own words
            pass
    return json.dumps(rows, separators=(",", ":"), allow_nan=False)


def _number_text(value: float, what: str) -> str:
    try:
        number = float(value)
    except (TypeError, ValueError):
        raise TypeError(f"{what} must be a number, not {type(value).__name__}") from None
    if not math.isfinite(number):
        raise ValueError(f"{what} must be finite, not {number!r}")
    return repr(number)


def run_data_text(candles: Table, capital: float, *, books: Any = None, trades: Any = None, derivs: Table | None = None,
                  reference: Table | None = None, use_orjson: bool | None = None) -> str:
    """The run-data object as JSON text, keys in the engine's declaration order."""
    parts = ['{"candles":', encode_table(candles, CANDLE, use_orjson), ',"capital":', _number_text(capital, "capital")]
    if books is not None:
        parts += [',"books":', encode_value(books, use_orjson)]
    if reference is not None:
        parts += [',"reference":', encode_table(reference, CANDLE, use_orjson)]
    if derivs is not None:
        parts += [',"derivs":', encode_table(derivs, DERIVS, use_orjson)]
    if trades is not None:
        parts += [',"trades":', encode_value(trades, use_orjson)]
    parts.append("}")
    return "".join(parts)
