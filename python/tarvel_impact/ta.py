"""The indicator library on your own data: every built type as a function over columns, and as a
streaming object for live use.

    from tarvel_impact import ta
    ta.sma(close, period=20)                       # numpy array, NaN until the first value
    ta.compute("Atr", frame, period=14)            # Series with the frame's index
    ta.mama(frame)                                 # DataFrame: one column per output
    ind = ta.Indicator("Sma", period=20)
    ind.update(101.5)                              # float, or None while warming up

Data: a close series (numpy array, list, pandas Series, polars Series, pyarrow array), a table of bars
(pandas or polars DataFrame, pyarrow Table, numpy structured array, dict of columns), or the data of a
run command ({"candles": [...], "reference": [...]}, records as in run data). A table has the columns
open, high, low, close, volume and time (any case; a pandas DatetimeIndex serves as time). Close types
read only the close; candle types need open, high, low and close (volume is 0 when absent, as in a run);
pair types also take `reference=`, a close series or a table with a close column. Every bar reaches the
indicator exactly as in a backtest: a NaN close is skipped by close types, an invalid candle by candle
types, and the bar gives NaN.

The order-book, trade, trade-and-quote, derivatives and breadth types read `books=`, `trades=`,
`derivs=` or `cross_section=` (one entry per bar), or the same keys of run data, or that input given as
the data itself; candles are then optional. Books, prints and derivatives records go through the engine's
own reader of run data and its own bar context: a book or record that fails its checks is absent for
its bar and an invalid print is dropped, as in a run.

    ta.microprice(candles, books=books)            # or ta.microprice({"candles": ..., "books": ...})
    ta.vpin(None, 1.0, trades=prints)
    ind = ta.Indicator("OrderBookImbalanceTop1"); ind.update(candle, book={"bids": [...], "asks": [...]})
"""

from __future__ import annotations

import inspect
import math
from collections.abc import Mapping, Sequence
from functools import lru_cache
from typing import Any

try:
    import numpy as np
except ImportError:  # pragma: no cover - numpy is part of the test environment
    raise ImportError("tarvel_impact.ta needs numpy (pip install numpy)") from None

from . import _ta_feeds, _ta_text
from ._serialise import CANDLE, _is_pandas, _lookup, _times, float64_column, read_table
from .catalogue import IndicatorType, indicator_types

__all__ = ["Indicator", "compute"]

_BAR_FIELDS = ("open", "high", "low", "close", "volume")


_MODULE: Any = None


def _columns() -> Any:
    global _MODULE
    if _MODULE is None:
        try:
            from . import _columns as module
        except ImportError:
            raise ImportError("tarvel_impact.ta needs the native module tarvel_impact._columns, which this build "
                              "lacks: rebuild and reinstall the package (pip install .)") from None
        _MODULE = module
    return _MODULE


_ALIASES = {"Bollinger": "BollingerBands", "Macd": "MacdIndicator"}
_BY_NAME: dict[str, IndicatorType] = {}


def _type(name: str) -> IndicatorType:
    if not isinstance(name, str):
        raise TypeError(f"the indicator type name must be a str, not {type(name).__name__}")
    if not _BY_NAME:
        _BY_NAME.update((entry.name, entry) for entry in indicator_types())
    canonical = _ALIASES.get(name, name)
    entry = _BY_NAME.get(canonical)
    if entry is None:
        raise ValueError(f"unknown indicator type: {name}")
    if not entry.built:
        raise ValueError(f"indicator type {canonical!r} is not built into this installation")
    return entry


class _Plan:
    """What every call of one type needs, worked out on its first call: parameter names and defaults,
    whether it is a pair type, its outputs and the labels of its result."""

    __slots__ = ("entry", "names", "defaults", "pair", "outputs", "series_name", "_frame_columns")

    def __init__(self, entry: IndicatorType) -> None:
        self.entry = entry
        self.names = tuple(p.name for p in entry.params)
        self.defaults = tuple(p.default for p in entry.params)
        self.pair = _ta_text.is_pair("Kline", _family(entry))
        self.outputs = entry.outputs
        self.series_name = _ta_text.snake(entry.name)
        self._frame_columns: Any = None

    def values(self, function: str, args: tuple, kwargs: dict) -> tuple[float, ...]:
        """The parameters as the native entry takes them."""
        if not kwargs and len(args) <= len(self.names):
            # Plain numbers by position, conventional values for the rest: nothing to name or check.
            for a in args:
                if type(a) is not int and type(a) is not float:
                    break
            else:
                rest = self.defaults[len(args):]
                if None not in rest:
                    return (*args, *rest)
        return tuple(float(v) for v in _parameters(self.entry, function, args, kwargs).values())

    def frame_columns(self) -> Any:
        # Made once: pandas takes a ready Index far faster than a list of names.
        if self._frame_columns is None:
            import pandas as pd

            self._frame_columns = pd.Index(self.outputs)
        return self._frame_columns


_PLANS: dict[str, _Plan] = {}


def _plan(entry: IndicatorType) -> _Plan:
    plan = _PLANS.get(entry.name)
    if plan is None:
        plan = _PLANS[entry.name] = _Plan(entry)
    return plan


def _parameters(entry: IndicatorType, function: str, args: tuple, kwargs: dict) -> dict[str, float]:
    """The parameters by name, in signature order: positional, then keywords, then conventional defaults."""
    names = [p.name for p in entry.params]
    if len(args) > len(names):
        raise TypeError(f"{function}() takes {len(names)} parameter{'s' * (len(names) != 1)} "
                        f"({', '.join(names) or 'none'}) but {len(args)} were given")
    given = dict(zip(names, args))
    for key, value in kwargs.items():
        if key not in names:
            raise TypeError(f"{function}() got an unexpected keyword argument {key!r} "
                            f"(parameters: {', '.join(names) or 'none'})")
        if key in given:
            raise TypeError(f"{function}() got multiple values for parameter {key!r}")
        given[key] = value
    out: dict[str, float] = {}
    for p in entry.params:
        if p.name in given:
            value = given[p.name]
            if isinstance(value, bool) or not isinstance(value, (int, float)) and not hasattr(value, "__float__"):
                raise TypeError(f"{function}() parameter {p.name!r} must be a number, not {type(value).__name__}")
            out[p.name] = value
        elif p.default is not None:
            out[p.name] = p.default
        else:
            raise TypeError(f"{function}() missing required parameter: {p.name!r}")
    return out


# ---------------------------------------------------------------------------------------------
# Columns


_FLOAT64 = np.dtype(np.float64)


def _plain(column: Any) -> bool:
    """Whether the column is a numpy float64 array the native entry reads in place."""
    return type(column) is np.ndarray and column.dtype is _FLOAT64 and column.ndim == 1 and column.flags.c_contiguous


_ZEROS = np.zeros(0)


def _zeros(n: int) -> np.ndarray:
    """n zeros, the volume of candles given without one (a run reads them as volume 0): a view of one
    read-only array kept for every call, so that no call allocates and fills a column of them."""
    global _ZEROS
    if len(_ZEROS) < n:
        zeros = np.zeros(max(n, 2 * len(_ZEROS)))
        zeros.flags.writeable = False
        _ZEROS = zeros
    return _ZEROS[:n]


def _reals(column: Any, label: str) -> np.ndarray:
    if _plain(column):
        return column  # used in place
    if getattr(column, "dtype", None) is _FLOAT64 and _is_pandas(column):
        values = column.to_numpy()  # NaN stands for a missing value already: the column as it is, no copy
    else:
        values = float64_column(column, label)
    if values.ndim != 1:
        raise ValueError(f"{label}: expected one value per bar (a 1-d column), got shape {values.shape}")
    return np.ascontiguousarray(values)


# Ticks of the datetime units down to a millisecond, and the tick value of NaT.
_TICKS_PER_MS = {"ns": 1_000_000, "us": 1_000, "ms": 1}
_NAT = np.iinfo(np.int64).min


def _milliseconds(column: Any, label: str) -> np.ndarray:
    """Epoch milliseconds from datetimes (naive ones count as UTC) or integers (taken as milliseconds)."""
    if _is_pandas(column):
        import pandas as pd

        if isinstance(column.dtype, pd.DatetimeTZDtype) or getattr(column.dtype, "kind", "") == "M":
            # The ticks as pandas keeps them (UTC for zoned times), and its cached answer to "any NaT?".
            stamps = pd.DatetimeIndex(column)
            if stamps.hasnans:
                raise ValueError(f"{label}: row {int(np.argmax(stamps.isna()))}: time is missing (NaT)")
            return _epoch_ms(stamps.asi8, getattr(stamps, "unit", "ns"), 1)
        column = column.to_numpy()
    kind = np.asarray(column).dtype.kind if hasattr(column, "dtype") else ""
    if kind == "M":
        values = np.ascontiguousarray(column)
        ticks = values.view(np.int64)
        missing = ticks == _NAT
        if missing.any():
            raise ValueError(f"{label}: row {int(missing.argmax())}: time is missing (NaT)")
        return _epoch_ms(ticks, *np.datetime_data(values.dtype))
    if kind == "i":
        return np.ascontiguousarray(column, dtype=np.int64)
    return np.asarray(_times(column, label), dtype=np.int64)


def _epoch_ms(ticks: np.ndarray, unit: str, count: int) -> np.ndarray:
    """Milliseconds from ticks of `count` `unit`s, rounded down as numpy casts them."""
    per_ms = _TICKS_PER_MS.get(unit) if count == 1 else None
    if per_ms is not None:
        # numpy's cast rounds down too, but takes several times longer.
        return ticks if per_ms == 1 else ticks // per_ms
    return np.ascontiguousarray(ticks.view(f"datetime64[{count}{unit}]").astype("datetime64[ms]").view(np.int64))


def _native(data: Any) -> Any:
    """polars and pyarrow objects as numpy columns (a dict for tables)."""
    module = type(data).__module__.split(".")[0]
    if module == "polars":
        if hasattr(data, "columns"):
            return {name: data[name].to_numpy() for name in data.columns}
        return data.to_numpy()
    if module == "pyarrow":
        if hasattr(data, "column_names"):
            return {name: data.column(name).to_numpy() for name in data.column_names}
        # A ChunkedArray always copies; an Array copies only when asked to (it may hold nulls).
        return data.to_numpy() if hasattr(data, "chunks") else data.to_numpy(zero_copy_only=False)
    return data


class _Bars:
    """The columns of the bars, the index to label results with, and which columns were given. The
    times are converted to milliseconds on first use: a type that reads closes alone never needs them."""

    __slots__ = ("n", "columns", "index", "close_only", "_times")

    def __init__(self, n: int, columns: dict[str, np.ndarray], index: Any, close_only: bool,
                 times: tuple[Any, str] | None = None) -> None:
        self.n = n
        self.columns = columns
        self.index = index
        self.close_only = close_only
        self._times = times  # (the column as given, its label)

    def time(self) -> np.ndarray | None:
        """Epoch milliseconds, or None without times."""
        if self._times is not None:
            self.columns["time"] = _milliseconds(*self._times)
            self._times = None
        return self.columns.get("time")


def _table(data: Any, what: str) -> tuple[dict[str, Any], Any] | None:
    """The raw columns of a table by lower-case name, and the pandas index; None for a single series."""
    if _is_pandas(data) and hasattr(data, "columns"):
        names = _lookup(list(data.columns), what)
        raw = {key: data[name] for key, name in names.items()}
        if "time" not in raw and type(data.index).__name__ == "DatetimeIndex":
            raw["time"] = data.index
        return raw, data.index
    fields = getattr(getattr(data, "dtype", None), "names", None)
    if fields:
        return {key: data[name] for key, name in _lookup(list(fields), what).items()}, None
    if isinstance(data, Mapping):
        return {key: data[name] for key, name in _lookup(list(data.keys()), what).items()}, None
    return None


def _rows(data: Any, what: str) -> Any:
    """Candle records of run data (dicts, or lists in record order) as a dict of columns."""
    if isinstance(data, list):
        return {k: np.asarray(v) for k, v in read_table(data, CANDLE, what).columns.items()}
    return data


def _split_run_data(data: Any) -> tuple[Any, dict[str, Any]]:
    """The candles of run data ({"candles": [...], "reference": [...], "books": [...], ...}) and its
    other series by key (reference, books, trades, derivs; cross_section too, which a run has not);
    other data as it is, with none."""
    if type(data) is np.ndarray:
        return data, {}
    if isinstance(data, Mapping) and ("candles" in data and "close" not in data or data and set(data) <= _RUN_KEYS):
        parts = {key: data.get(key) for key in ("reference", *_ta_feeds.INPUT_KEYWORDS)}
        if parts["reference"] is not None:
            parts["reference"] = _rows(parts["reference"], "reference")
        candles = data.get("candles")
        return (None if candles is None else _rows(candles, "candles")), parts
    return data, {}


# The keys of run data (and cross_section, which ta takes beside them).
_RUN_KEYS = frozenset(("candles", "capital", "reference", *_ta_feeds.INPUT_KEYWORDS))


_PLAIN_KEYS = frozenset(_BAR_FIELDS)


def _bars(data: Any, what: str = "data") -> _Bars:
    if _plain(data):
        return _Bars(len(data), {"close": data}, None, True)  # a close series as it is
    if type(data) is dict and data.keys() <= _PLAIN_KEYS and "close" in data:
        # Plain columns under their own names, the common form from numpy code: taken as they are.
        n = len(data["close"])
        for column in data.values():
            if not _plain(column) or len(column) != n:
                break
        else:
            columns = dict(data)
            close_only = not ("open" in columns and "high" in columns and "low" in columns)
            if not close_only and "volume" not in columns:
                columns["volume"] = _zeros(n)
            return _Bars(n, columns, None, close_only)
    data = _native(data)
    table = _table(data, what)
    if table is None:
        if isinstance(data, (str, bytes)) or not (hasattr(data, "__len__") or hasattr(data, "__array__")):
            raise TypeError(f"{what}: expected a close series or a table of bars, not {type(data).__name__}")
        close = _reals(data, what)
        index = data.index if _is_pandas(data) else None
        times = (index, f"{what}.index") if index is not None and type(index).__name__ == "DatetimeIndex" else None
        return _Bars(len(close), {"close": close}, index, True, times)
    raw, index = table
    if "close" not in raw:
        shown = ", ".join(map(repr, raw)) or "none"
        raise KeyError(f"{what}: no 'close' column (columns: {shown})")
    columns = {name: _reals(raw[name], f"{what}.{name}") for name in _BAR_FIELDS if name in raw}
    times = (raw["time"], f"{what}.time") if "time" in raw else None
    n = len(columns["close"])
    for name, column in [*columns.items(), *([("time", raw["time"])] if times else [])]:
        if len(column) != n:
            raise ValueError(f"{what}: column {name!r} has {len(column)} values, 'close' has {n}")
    close_only = not all(name in columns for name in ("open", "high", "low"))
    if not close_only and "volume" not in columns:
        columns["volume"] = _zeros(n)
    return _Bars(n, columns, index, close_only, times)


def _reference(reference: Any, bars: _Bars) -> np.ndarray:
    ref = _bars(reference, "reference")
    if ref.n != bars.n:
        raise ValueError(f"reference: has {ref.n} values, data has {bars.n}")
    if ref.index is not None and bars.index is not None and not ref.index.equals(bars.index):
        raise ValueError("reference: its index differs from the index of data (align them first)")
    return ref.columns["close"]


@lru_cache(maxsize=512)
def _reads_time(name: str, params: tuple[float, ...]) -> bool:
    """Whether the type sees more than the close of a bar (a type that reads closes alone never looks
    at the time, so the times need no converting for it)."""
    return bool(_columns().Stream(name, params).block_feed != "closes")


@lru_cache(maxsize=512)
def _reads_candles(name: str, params: tuple[float, ...]) -> bool:
    """Whether the type needs whole candles: it never answers on bars that have only a close. Decided
    once per type and parameters on a short random walk; a type that answers on neither form of the walk
    (a chart pattern waiting for its swings) is taken to need candles, the safe side: given a close it
    would silently never answer."""
    module = _columns()
    warmup = module.Stream(name, params).warmup_period
    n = min(warmup, 1 << 20) + 64
    rng = np.random.default_rng(7)
    close = 100 * np.exp(np.cumsum(0.01 * rng.standard_normal(n)))
    time = np.arange(n, dtype=np.int64) * 86_400_000  # one bar a day: day-based warm-ups end too
    values, _ = module.compute(name, params, n, time, None, None, None, close, None, None)
    return bool(np.isnan(np.frombuffer(values)).all())


def _run(entry: IndicatorType, function: str, data: Any, args: tuple, kwargs: dict, reference: Any,
         feeds: dict[str, Any] | None) -> Any:
    module = _columns()
    plan = _plan(entry)
    values = plan.values(function, args, kwargs)
    data, parts = _split_run_data(data)
    if entry.feed != "kline":
        return _run_feed(entry, function, data, values, reference, feeds or {}, parts)
    if feeds:
        for key, value in feeds.items():
            if value is not None:
                raise TypeError(f"{function}() takes no {key}=: {entry.name} reads candles")
    if data is None:
        raise TypeError(f"{function}() needs data: a close series or a table of bars")
    bars = _bars(data)
    pair = plan.pair
    if pair and reference is None:
        reference = parts.get("reference")
    if pair and reference is None:
        raise TypeError(f"{function}() needs reference=: {entry.name} compares data with a reference series")
    if not pair and reference is not None:
        raise TypeError(f"{function}() takes no reference: {entry.name} is not a pair type")
    ref = _reference(reference, bars) if pair else None
    c = bars.columns
    if bars.close_only and not pair:
        if _reads_candles(entry.name, values):
            raise TypeError(f"{function}() needs candles: pass a table with open, high, low, close (and volume) "
                            f"columns, not a close series")
    # numpy allocates the result (large arrays on huge pages, small ones from its cache); a multi-output
    # type's outputs are the rows of one array, which pandas takes as one block without a copy.
    out = np.empty((len(plan.outputs), bars.n) if plan.outputs else bars.n)
    time = bars.time() if _reads_time(entry.name, values) else None
    module.compute(entry.name, values, bars.n, time, c.get("open"), c.get("high"), c.get("low"), c["close"],
                   c.get("volume"), ref, out)
    index = bars.index
    if not plan.outputs:
        if index is None:
            return out
        import pandas as pd

        return pd.Series(out, index=index, name=plan.series_name, copy=False)
    try:
        import pandas as pd
    except ImportError:
        return dict(zip(plan.outputs, out))
    return pd.DataFrame(out.T, index=index, columns=plan.frame_columns(), copy=False)


def _result(entry: IndicatorType, raw: Any, outputs: tuple, index: Any) -> Any:
    if not outputs:
        result = np.frombuffer(raw, dtype=np.float64)
        if index is not None:
            import pandas as pd

            return pd.Series(result, index=index, name=_ta_text.snake(entry.name), copy=False)
        return result
    columns = {name: np.frombuffer(column, dtype=np.float64) for name, column in outputs}
    try:
        import pandas as pd
    except ImportError:
        return columns
    return pd.DataFrame(columns, index=index, copy=False)


def _feed_inputs(entry: IndicatorType, function: str, data: Any, feeds: dict[str, Any],
                 parts: dict[str, Any]) -> tuple[Any, dict[str, tuple]]:
    """The candle data (or None) and the converted inputs of a type that reads books, prints,
    derivatives records or cross-sections: from the keywords, else from run data, else from `data`
    itself when it is plainly that input."""
    wanted = _ta_feeds.FEED_INPUTS[entry.feed]
    given = {key: value for key, value in parts.items() if key in wanted and value is not None}
    for key, value in feeds.items():
        if value is None:
            continue
        if key not in wanted:
            raise TypeError(f"{function}() takes no {key}=: " + _ta_feeds.missing_text(entry.name, entry.feed))
        given[key] = value
    if data is not None and not parts:
        kind = _ta_feeds.input_kind(data)
        if kind in wanted and kind not in given:
            given[kind], data = data, None
    if wanted[0] not in given:
        raise TypeError(_ta_feeds.missing_text(entry.name, entry.feed))
    return data, {key: _ta_feeds.CONVERT[key](value) for key, value in given.items()}


def _run_feed(entry: IndicatorType, function: str, data: Any, values: tuple[float, ...], reference: Any,
              feeds: dict[str, Any], parts: dict[str, Any]) -> Any:
    if reference is not None:
        raise TypeError(f"{function}() takes no reference: {entry.name} is not a pair type")
    data, inputs = _feed_inputs(entry, function, data, feeds, parts)
    first = _ta_feeds.FEED_INPUTS[entry.feed][0]
    n = _ta_feeds.bars_of(inputs[first], first)
    index = None
    if data is None:
        columns: dict[str, Any] = {}
    else:
        bars = _bars(data)
        if bars.n != n:
            raise ValueError(f"{first}: {n} bars, data has {bars.n}")
        bars.time()
        columns, index = bars.columns, bars.index
    raw, outputs = _columns().Stream(entry.name, values).feed(
        *_candle_columns(columns, n), books=inputs.get("books"), prints=inputs.get("trades"),
        derivs=inputs.get("derivs"), cross_section=inputs.get("cross_section"))
    return _result(entry, raw, outputs, index)


def _candle_columns(columns: dict[str, Any], n: int) -> tuple[Any, ...]:
    """time, open, high, low, close, volume as the feed entry takes them: time 0 and NaN prices where
    the data have none (the bar's candle then is invalid, as the types that read it see), volume None
    (0, as in a run) without a volume column."""
    missing = np.full(n, np.nan)
    time = columns.get("time")
    return (np.zeros(n, dtype=np.int64) if time is None else time,
            *(columns.get(name, missing) for name in ("open", "high", "low", "close")), columns.get("volume"))


def _family(entry: IndicatorType) -> str:
    # The catalogue keeps the family in snake case; the pair rule is written with the native names.
    return "".join(part.capitalize() for part in entry.family.split("_"))


def _feeds(books: Any, trades: Any, derivs: Any, cross_section: Any) -> dict[str, Any] | None:
    """The feed inputs given by keyword, or None when there are none (the common call)."""
    if books is None and trades is None and derivs is None and cross_section is None:
        return None
    return {"books": books, "trades": trades, "derivs": derivs, "cross_section": cross_section}


def compute(name: str, data: Any = None, *args: Any, reference: Any = None, books: Any = None, trades: Any = None,
            derivs: Any = None, cross_section: Any = None, **params: Any) -> Any:
    """Run the indicator type `name` over every bar of `data`.

    Parameters by position or by name, the catalogue's conventional value where one is left out; see the
    function of the type (`ta.sma`, ...) for its parameters and inputs. Returns a float64 array (a Series
    with the index of pandas input), NaN on the bars without a value, or for a multi-output type a
    DataFrame with one column per output (a dict of arrays without pandas).
    """
    entry = _type(name)
    return _run(entry, f"compute({entry.name!r})", data, args, params, reference,
                _feeds(books, trades, derivs, cross_section))


# ---------------------------------------------------------------------------------------------
# Streaming


def _number(value: Any, what: str) -> float:
    if value is None:
        return math.nan
    if isinstance(value, (bool, str, bytes)):
        raise TypeError(f"{what} must be a number, not {type(value).__name__}")
    try:
        return float(value)
    except (TypeError, ValueError):
        raise TypeError(f"{what} must be a number, not {type(value).__name__}") from None


_UNSET: Any = object()
# update() takes one bar's record of each input.
_ONE = {"books": "book", "trades": "trades", "derivs": "deriv", "cross_section": "cross_section"}


def _candle(bar: Any) -> tuple | None:
    """(time, open, high, low, close, volume) of a candle given as a mapping (or pandas row) or a
    sequence (time, open, high, low, close[, volume]); None for anything else (a close)."""
    if type(bar) is dict:
        # The usual live record: float prices and an int time (or none) need no conversion.
        time, o, h, low, c, v = (bar.get("time"), bar.get("open"), bar.get("high"), bar.get("low"),
                                 bar.get("close"), bar.get("volume", 0.0))
        if (type(o) is float and type(h) is float and type(low) is float and type(c) is float
                and type(v) is float and (time is None or type(time) is int)):
            return (time, o, h, low, c, v)
    if hasattr(bar, "keys"):
        time = bar.get("time")
        given = [bar.get(f) for f in _BAR_FIELDS]
    elif isinstance(bar, Sequence) and not isinstance(bar, (str, bytes)):
        if not 5 <= len(bar) <= 6:
            raise ValueError(f"a candle sequence is (time, open, high, low, close[, volume]), got {len(bar)} values")
        time = bar[0]
        given = [*bar[1:], None][:5]
    else:
        return None
    if given[4] is None:
        given[4] = 0.0  # a candle without volume has volume 0, as in a run
    fields = [_number(v, f) for v, f in zip(given, _BAR_FIELDS)]
    if time is not None and not isinstance(time, int):
        time = int(_milliseconds(np.asarray([time]), "time")[0])
    return (time, *fields)


class Indicator:
    """One indicator updated bar by bar, for live use: `Indicator("Rsi", period=14)`.

    update() takes a close (a number) or a candle: a mapping (or pandas row) with open, high, low, close and
    optionally volume (0 when absent) and time (ms or a datetime), or a sequence (time, open, high, low,
    close[, volume]) as in run data. Pair types take `reference=` (a close, or a candle whose close is read).
    The microstructure and breadth types take the bar's records by keyword, each as one entry of run data
    (None for a bar without one): `book=` ({"bids": [[price, size], ...], "asks": [...]}), `trades=` (a list
    of {"price", "size", "side"}), `deriv=` (a derivatives record), `cross_section=` (a list of members);
    the candle (or close) is then optional.
    """

    __slots__ = ("_entry", "_stream", "_params", "_needs_candles", "_pair", "_plain")

    def __init__(self, name: str, *args: Any, **params: Any) -> None:
        entry = _type(name)
        self._entry = entry
        self._params = _parameters(entry, f"Indicator({entry.name!r})", args, params)
        values = tuple(float(v) for v in self._params.values())
        self._stream = _columns().Stream(entry.name, values)
        self._pair = _ta_text.is_pair("Kline", _family(entry))
        self._needs_candles = None if self._pair or entry.feed != "kline" else values
        # A type fed by closes alone takes a plain number straight to the native stream (see update()).
        self._plain = not self._pair and not _ta_feeds.FEED_INPUTS[entry.feed]

    @property
    def name(self) -> str:
        """The canonical type name."""
        return self._entry.name

    @property
    def params(self) -> dict[str, float]:
        """The parameters by name, defaults filled in."""
        return dict(self._params)

    @property
    def warmup_period(self) -> int:
        """Bars the indicator needs before its first value."""
        return self._stream.warmup_period

    @property
    def outputs(self) -> dict[str, float]:
        """The named outputs of the last update that gave a value; empty for single-output types."""
        return self._stream.outputs()

    def update(self, bar: Any = None, *, reference: Any = None, book: Any = _UNSET, trades: Any = _UNSET,
               deriv: Any = _UNSET, cross_section: Any = _UNSET) -> float | None:
        """Feed one bar; the value it gives, or None (warming up, or the bar is unusable)."""
        if (type(bar) is float and self._plain and self._needs_candles is None and reference is None
                and book is _UNSET and trades is _UNSET and deriv is _UNSET and cross_section is _UNSET):
            # The live loop's common case, a close for a type that reads closes: no checks to make.
            return self._stream.update(None, None, None, None, bar, None, None)
        wanted = _ta_feeds.FEED_INPUTS[self._entry.feed]
        if wanted or not (book is _UNSET and trades is _UNSET and deriv is _UNSET and cross_section is _UNSET):
            given = {"books": book, "trades": trades, "derivs": deriv, "cross_section": cross_section}
            for key, value in given.items():
                if value is not _UNSET and key not in wanted:
                    raise TypeError(f"update() takes no {_ONE[key]}=: " + (
                        _ta_feeds.missing_text(self.name, self._entry.feed, f"pass update({_ONE[wanted[0]]}=...)")
                        if wanted else f"{self.name} reads candles"))
            if wanted:
                if reference is not None:
                    raise TypeError(f"update() takes no reference: {self.name} is not a pair type")
                if given[wanted[0]] is _UNSET:
                    raise TypeError(_ta_feeds.missing_text(self.name, self._entry.feed,
                                                           f"pass update({_ONE[wanted[0]]}=...), None for a bar "
                                                           f"without one"))
                return self._update_feed(bar, {k: given[k] for k in wanted})
        if self._pair and reference is None:
            raise TypeError(f"update() needs reference=: {self.name} compares a series with a reference")
        ref = None
        if reference is not None:
            ref = _number(reference.get("close") if hasattr(reference, "keys") else reference, "reference")
        candle = _candle(bar)
        if candle is None:
            if self._needs_candles is not None:
                if _reads_candles(self.name, self._needs_candles):
                    raise TypeError(f"{self.name} needs candles: update() with a mapping or a "
                                    f"(time, open, high, low, close, volume) sequence, not a close")
                self._needs_candles = None
            return self._stream.update(None, None, None, None, _number(bar, "close"), None, ref)
        return self._stream.update(*candle, ref)

    def _update_feed(self, bar: Any, given: dict[str, Any]) -> float | None:
        """One bar of a type that reads books, prints, derivatives records or a cross-section, fed
        through the same entry as compute(): the bar's candle (if any) and its records as one-bar columns."""
        candle = None if bar is None else _candle(bar)
        if candle is None:
            time, fields = 0, [math.nan, math.nan, math.nan, math.nan if bar is None else _number(bar, "close"), 0.0]
        else:
            time, *fields = candle
        columns = [np.array([time or 0], dtype=np.int64), *(np.array([v], dtype=np.float64) for v in fields)]
        inputs = {key: _ta_feeds.CONVERT[key]([value]) for key, value in given.items() if value is not None}
        raw, _ = self._stream.feed(*columns, books=inputs.get("books"), prints=inputs.get("trades"),
                                   derivs=inputs.get("derivs"), cross_section=inputs.get("cross_section"))
        value = np.frombuffer(raw, dtype=np.float64)[0]
        return None if math.isnan(value) else float(value)

    def __repr__(self) -> str:
        shown = ", ".join(f"{k}={v!r}" for k, v in self._params.items())
        return f"Indicator({self.name!r}{', ' if shown else ''}{shown})"


# ---------------------------------------------------------------------------------------------
# One function per built type


def _make_function(entry: IndicatorType, fname: str, native: tuple) -> Any:
    def function(data: Any = None, *args: Any, reference: Any = None, books: Any = None, trades: Any = None,
                 derivs: Any = None, cross_section: Any = None, **params: Any) -> Any:
        return _run(entry, fname, data, args, params, reference, _feeds(books, trades, derivs, cross_section))

    name, feed, signature, family, params, outputs = native
    function.__name__ = function.__qualname__ = fname
    function.__module__ = __name__
    function.__doc__ = _ta_text.docstring(name, feed, signature, family, params, outputs)
    P = inspect.Parameter
    parameters = [P("data", P.POSITIONAL_OR_KEYWORD)]
    split = _ta_text.keyword_only_from([p.default is not None for p in entry.params])
    for i, p in enumerate(entry.params):
        kind = P.POSITIONAL_OR_KEYWORD if i < split else P.KEYWORD_ONLY
        parameters.append(P(p.name, kind, default=P.empty if p.default is None else p.default))
    if _ta_text.is_pair(feed, family):
        parameters.append(P("reference", P.KEYWORD_ONLY))
    for key in _ta_text.feed_inputs(feed):
        parameters.append(P(key, P.KEYWORD_ONLY, default=None))
    function.__signature__ = inspect.Signature(parameters)  # type: ignore[attr-defined]
    return function


def _install() -> None:
    try:
        from . import _catalogue
    except ImportError:  # the catalogue error is raised by indicator_types() on use
        return
    native = {t[0]: t for t in _catalogue.TYPES}
    for entry in indicator_types():
        if not entry.built:
            continue
        fname = _ta_text.function_name(entry.name)
        globals()[fname] = _make_function(entry, fname, native[entry.name])
        __all__.append(fname)


_install()
