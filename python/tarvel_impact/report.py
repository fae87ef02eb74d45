"""The result of a backtest: metrics, equity curve, trades and impact statistics, as Python objects."""

from __future__ import annotations

import json
import math
from pathlib import Path
from typing import TYPE_CHECKING, Any, NamedTuple

from ._format import METRIC_LABELS, date_axis, drawdown_pct, fmt, number, when
from ._serialise import CANDLE, DERIVS, Table, read_table
from .errors import error_from_message

if TYPE_CHECKING:
    import pandas as pd

__all__ = ["Report", "METRIC_LABELS"]

_orjson: Any
try:
    import orjson as _orjson
except ImportError:  # pragma: no cover
    _orjson = None

# The engine writes an unbounded ratio (every trade won, or equity that never fell) as null.
_UNBOUNDED = ("calmar", "profit_factor")


def _loads(text: str) -> Any:
    return _orjson.loads(text) if _orjson is not None else json.loads(text)


_NAT = -(2**63)


def _time_column(pd: Any, ms: Any) -> Any:
    """Epoch milliseconds as UTC datetimes, or left as integer milliseconds when one of them is
    beyond what pandas' datetimes hold (the engine passes any 64-bit time through)."""
    values = pd.Series(ms, dtype="int64")
    if (values == _NAT).any():  # pandas' own "not a time"
        return values
    try:
        return pd.to_datetime(values, unit="ms", utc=True)
    except (OverflowError, ValueError):  # OutOfBoundsDatetime is a ValueError
        return values


def _time_index(pd: Any, ms: Any) -> Any:
    return pd.Index(_time_column(pd, ms), name="time")


def _have_pandas() -> bool:
    try:
        import pandas  # noqa: F401
    except ImportError:
        return False
    return True


class Report:
    """A backtest report.

    `json` is the engine's text exactly as written; `raw` the same parsed. `metrics`, `impact_stats`
    and `fees_paid` are plain values; `equity` and `trades` are a pandas Series and DataFrame indexed
    by UTC time when pandas is installed, and the report's lists of dicts otherwise. A report of a run
    over columns reads all of them from the engine's own arrays (numpy views, no copy) and writes its
    text only when `json` or `raw` is asked for; the values are the same as the text's (a number the
    text writes as null is None, or nan in a Series). When the report came from `backtest`, it also
    keeps the candles (and books) it ran on, for `fills` and `to_html`, and in `warnings` what the
    checks before the run warned of.
    """

    def __init__(self, text: str, *, spec: Any = None, candles: Table | None = None, books: Any = None) -> None:
        raw = _loads(text)
        if not isinstance(raw, dict) or "report" not in raw:
            if isinstance(raw, dict) and raw.get("ok") is False and isinstance(raw.get("error"), str):
                raise error_from_message(raw["error"], text)
            raise ValueError("not a backtest report: expected an object with \"report\" and \"impact_stats\"")
        self._json: str | None = text
        self._raw: dict[str, Any] | None = raw
        self._result: Any = None
        self._rerun: Rerun | None = None
        self._fills: list[dict[str, Any]] | None = None
        self.spec = spec
        self.candles = candles
        self.books = books
        self.warnings: tuple[str, ...] = ()

    @classmethod
    def _of_result(cls, result: Any, *, spec: Any = None, candles: Table | None = None, books: Any = None) -> Report:
        """A report over the engine's result of a run over columns (`_columns.run`): its values are read
        from the result's columns, and the report text is written only when asked for."""
        self = cls.__new__(cls)
        self._json = None
        self._raw = None
        self._result = result
        self._rerun = None
        self._fills = None
        self.spec = spec
        self.candles = candles
        self.books = books
        self.warnings = ()
        return self

    @classmethod
    def from_json(cls, text: str | bytes, *, spec: Any = None, candles: Any = None, books: Any = None,
                  trades: Any = None, derivs: Any = None, reference: Any = None) -> Report:
        """A report from the engine's text, optionally with the specification and data it ran on
        (candles, derivs and reference in any form `backtest` accepts). `fills` needs them all: the
        engine runs them again, and its fills count when that run closes the report's trades."""
        text_spec = spec if isinstance(spec, (str, bytes)) else None
        if text_spec is not None:
            spec = _loads(text_spec if isinstance(text_spec, str) else text_spec.decode("utf-8"))
        table = read_table(candles, CANDLE, "candles") if candles is not None else None
        report = cls(text if isinstance(text, str) else text.decode("utf-8"), spec=spec, candles=table, books=books)
        if table is not None and isinstance(spec, dict):
            report._rerun = Rerun(text_spec if isinstance(text_spec, str) else json.dumps(spec), None, trades,
                                  read_table(derivs, DERIVS, "derivs") if derivs is not None else None,
                                  read_table(reference, CANDLE, "reference") if reference is not None else None)
        return report

    def __getstate__(self) -> dict[str, Any]:
        """A report pickles as its text (and its fills, which the text does not hold)."""
        state = self.__dict__.copy()
        if self._result is not None:
            state["_json"] = self.json
            state["_fills"] = self._fill_rows()
            state["_result"] = None
        state["_raw"] = None
        return state

    # ---- the engine's text --------------------------------------------------------------------

    @property
    def json(self) -> str:
        """The engine's report text, exactly as the run command writes it."""
        if self._json is None:
            self._json = self._result.report_text()
        return self._json

    @property
    def raw(self) -> dict[str, Any]:
        """The report text parsed."""
        if self._raw is None:
            self._raw = _loads(self.json)
        return self._raw

    # ---- plain values ---------------------------------------------------------------------------

    @property
    def symbol(self) -> str:
        return self._result.symbol if self._result is not None else self.raw["report"]["symbol"]

    @property
    def timeframe(self) -> str:
        return self._result.timeframe if self._result is not None else self.raw["report"]["timeframe"]

    @property
    def initial_capital(self) -> float:
        if self._result is not None:
            return _plain(self._result.values["initial_capital"])
        return self.raw["report"]["initial_capital"]

    @property
    def fees_paid(self) -> float:
        if self._result is not None:
            return _plain(self._result.values["fees_paid"])
        return self.raw["report"]["fees_paid"]

    @property
    def impact_stats(self) -> dict[str, Any]:
        """avg_slippage_bps, liquidity_consumed and orders_partially_filled."""
        if self._result is not None:
            values = self._result.values
            return {key: _plain(values[key]) for key in _IMPACT_STATS}
        return dict(self.raw["impact_stats"])

    def _written_metrics(self) -> dict[str, Any]:
        """The metrics as the report text has them: a value that is not finite as None (null)."""
        if self._result is not None:
            return {key: _plain(value) for key, value in self._result.metrics.items()}
        return self.raw["report"]["metrics"]

    @property
    def metrics(self) -> dict[str, Any]:
        """The nine metrics in report order. An unbounded calmar or profit factor is inf; any other
        value the engine could not compute is nan."""
        out = {}
        for key, value in self._written_metrics().items():
            if value is None:
                value = math.inf if key in _UNBOUNDED else math.nan
            out[key] = value
        return out

    def _shown_metrics(self) -> dict[str, Any]:
        """The metrics for reading: an unbounded calmar or profit factor as inf, any other value the
        engine wrote as null as None (shown as null)."""
        return {key: math.inf if value is None and key in _UNBOUNDED else value
                for key, value in self._written_metrics().items()}

    # ---- series ---------------------------------------------------------------------------------

    def _points(self) -> list[dict[str, Any]]:
        """The equity points as the report text has them."""
        if self._result is None:
            return self.raw["report"]["equity"]
        times, values = _ints(self._result.equity_time), _floats(self._result.equity)
        return [{"time": t, "equity": _plain(v)} for t, v in zip(times, values)]

    def _trade_rows(self) -> list[dict[str, Any]]:
        """The closed trades as the report text has them."""
        if self._result is None:
            return self.raw["report"]["trades"]
        return _trade_rows(self._result.trades)

    @property
    def equity(self) -> pd.Series | list[dict[str, Any]]:
        """Mark-to-market equity, one point per candle."""
        if not _have_pandas():
            return list(self._points())
        import pandas as pd

        if self._result is not None:
            import numpy as np

            values = _finite_or_nan(np, np.frombuffer(self._result.equity, dtype=np.float64))
            index = _time_index(pd, np.frombuffer(self._result.equity_time, dtype=np.int64))
            return pd.Series(values, index=index, name="equity", dtype="float64", copy=False)
        points = self.raw["report"]["equity"]
        index = _time_index(pd, [p["time"] for p in points])
        return pd.Series([math.nan if p["equity"] is None else p["equity"] for p in points], index=index,
                         name="equity", dtype="float64")

    @property
    def drawdown(self) -> pd.Series | list[dict[str, Any]]:
        """Fall below the running peak of equity, in percent (0 at a new peak, positive below; its
        largest value is `metrics["max_drawdown"]`)."""
        if self._result is not None and _have_pandas():
            import numpy as np
            import pandas as pd

            index = _time_index(pd, np.frombuffer(self._result.equity_time, dtype=np.int64))
            return pd.Series(np.frombuffer(self._result.drawdown, dtype=np.float64), index=index, name="drawdown",
                             dtype="float64", copy=False)
        points = self._points()
        values = _floats(self._result.drawdown) if self._result is not None else drawdown_pct(
            [p["equity"] for p in points])
        if not _have_pandas():
            return [{"time": p["time"], "drawdown": d} for p, d in zip(points, values)]
        import pandas as pd

        return pd.Series(values, index=_time_index(pd, [p["time"] for p in points]), name="drawdown",
                         dtype="float64")

    @property
    def trades(self) -> pd.DataFrame | list[dict[str, Any]]:
        """Closed trades in closing order: entry_time, exit_time, entry_price, exit_price, qty (signed),
        pnl, return_pct, reason."""
        if not _have_pandas():
            return list(self._trade_rows())
        import pandas as pd

        columns = ["entry_time", "exit_time", "entry_price", "exit_price", "qty", "pnl", "return_pct", "reason"]
        if self._result is not None:
            import numpy as np

            c = self._result.trades
            frame = pd.DataFrame({key: np.frombuffer(c[key], dtype=np.int64 if key.endswith("_time") else np.float64)
                                  if key != "reason" else list(c[key]) for key in columns}, columns=columns)
            for key in ("entry_price", "exit_price", "qty", "pnl", "return_pct"):
                frame[key] = _finite_or_nan(np, frame[key].to_numpy(dtype="float64"))
        else:
            frame = pd.DataFrame(self.raw["report"]["trades"], columns=columns)
            for key in ("entry_price", "exit_price", "qty", "pnl", "return_pct"):  # null as nan
                frame[key] = pd.to_numeric(frame[key], errors="coerce").astype("float64")
        times = {key: _time_column(pd, frame[key].to_numpy(dtype="int64")) for key in ("entry_time", "exit_time")}
        if not all(pd.api.types.is_datetime64_any_dtype(t) for t in times.values()):  # both in one unit
            times = {key: frame[key].astype("int64") for key in times}
        for key, column in times.items():
            frame[key] = column
        return frame

    def fills(self) -> pd.DataFrame | list[dict[str, Any]]:
        """The impact model's fills (entries and exits on a signal), as the engine booked them: time,
        action ("entry"/"exit"), side ("buy"/"sell"), qty, price, benchmark (the mid of the book met, or
        the order's reference price without a two-sided book), slippage_bps (from the benchmark, positive
        when worse for the trader), depth (of the book side consumed; None/nan when it had no level) and
        participation (qty over depth). Stops, take-profits, liquidations and the close at the end of
        the data fill at their own price and are not listed. A report read from text has fills only
        when given the inputs it ran on (see `from_json`)."""
        rows = self._fill_rows()
        if not _have_pandas():
            return rows
        import pandas as pd

        columns = ["time", "action", "side", "qty", "price", "benchmark", "slippage_bps", "depth", "participation"]
        frame = pd.DataFrame(rows, columns=columns).astype(
            {key: "float64" for key in ("qty", "price", "benchmark", "slippage_bps", "depth", "participation")})
        frame["time"] = _time_column(pd, frame["time"].to_numpy(dtype="int64"))
        return frame

    def _fill_rows(self) -> list[dict[str, Any]]:
        if self._fills is None:
            result = self._result
            if result is None and self._rerun is not None:
                result = self._rerun.result(self)
            self._fills = _fill_rows(result.fills) if result is not None else []
        return self._fills

    # ---- text and HTML --------------------------------------------------------------------------

    def summary(self, trades: int = 5) -> str:
        """A readable summary: the metrics, the impact statistics and the first trades."""
        points = self._points() if self._result is None else None
        bars = len(points) if points is not None else self._result.bars
        lines = [f"{self.symbol} {self.timeframe}: {bars:,} bars"]
        if bars:
            if points is not None:
                first, last = points[0]["time"], points[-1]["time"]
            else:
                times = memoryview(self._result.equity_time).cast("q")
                first, last = times[0], times[-1]
            lines[0] += f" from {when(first)} to {when(last)}" + (" UTC" if date_axis([first, last]) else "")
        lines += ["", f"{'metric':<24}{'value':>18}"]
        rows = [(METRIC_LABELS[k], v) for k, v in self._shown_metrics().items()]
        rows += [("Fees paid", self.fees_paid), ("Initial capital", self.initial_capital)]
        lines += [f"{name:<24}{fmt(v):>18}" for name, v in rows]
        lines += ["", f"{'impact':<24}{'value':>18}"]
        lines += [f"{name:<24}{fmt(v):>18}" for name, v in self.impact_stats.items()]
        all_trades = self._trade_rows()
        shown = all_trades[:trades]
        if shown:
            lines += ["", f"first trades of {len(all_trades)}:",
                      f"{'entry (UTC)':<16} {'exit (UTC)':<16} {'qty':>12} {'entry':>12} {'exit':>12} {'pnl':>12}  reason"]
            for t in shown:
                lines.append(f"{when(t['entry_time']):<16} {when(t['exit_time']):<16} {number(t['qty'], '>12.4f'):>12} "
                             f"{number(t['entry_price'], '>12.2f'):>12} {number(t['exit_price'], '>12.2f'):>12} "
                             f"{number(t['pnl'], '>12.2f'):>12}  {t['reason']}")
        return "\n".join(lines)

    def to_html(self, path: str | Path, *, title: str | None = None) -> Path:
        """Write a self-contained HTML report (charts, metrics, trades; no network needed to view it).
        Needs plotly (pip install "tarvel-impact[plot]")."""
        from ._html import render

        out = Path(path)
        out.write_text(render(self.raw, self._shown_metrics(), candles=self.candles, fills=self._fill_rows(), title=title),
                       encoding="utf-8")
        return out

    def __repr__(self) -> str:
        m = self._written_metrics()
        bars = self._result.bars if self._result is not None else len(self.raw["report"]["equity"])
        return (f"<Report {self.symbol} {self.timeframe}: {bars} bars, "
                f"{m['num_trades']} trades, pnl {fmt(m['pnl'])}, return {fmt(m['return_pct'])}%>")


# ---------------------------------------------------------------------------------------------
# The engine's columns as the report text would give them


_IMPACT_STATS = ("avg_slippage_bps", "liquidity_consumed", "orders_partially_filled")


def _plain(value: Any) -> Any:
    """A value as the report text carries it: a float that is not finite as None (null)."""
    return None if isinstance(value, float) and not math.isfinite(value) else value


def _floats(column: Any) -> list[Any]:
    return memoryview(column).cast("d").tolist()


def _ints(column: Any) -> list[Any]:
    return memoryview(column).cast("q").tolist()


def _finite_or_nan(np: Any, values: Any) -> Any:
    """The values with every one that is not finite as nan (the text writes them as null); no copy
    when all are finite."""
    bad = ~np.isfinite(values)
    if bad.any():
        values = values.copy()
        values[bad] = np.nan
    return values


_TRADE_FIELDS = ("entry_time", "exit_time", "entry_price", "exit_price", "qty", "pnl", "return_pct")


def _trade_rows(columns: dict[str, Any]) -> list[dict[str, Any]]:
    values = [_ints(columns[k]) if k.endswith("_time") else _floats(columns[k]) for k in _TRADE_FIELDS]
    return [{**{k: _plain(v) for k, v in zip(_TRADE_FIELDS, row)}, "reason": reason}
            for *row, reason in zip(*values, columns["reason"])]


def _fill_rows(columns: dict[str, Any]) -> list[dict[str, Any]]:
    """One dict per fill of the engine's fill log."""
    times = _ints(columns["time"])
    sells, exits = bytes(columns["sell"]), bytes(columns["exit"])
    qty, price, benchmark, slippage, depth = (_floats(columns[k]) for k in (
        "qty", "price", "benchmark", "slippage_bps", "depth"))
    rows = []
    for i, t in enumerate(times):
        d = depth[i] if math.isfinite(depth[i]) else None
        rows.append({"time": t, "action": "exit" if exits[i] else "entry", "side": "sell" if sells[i] else "buy",
                     "qty": qty[i], "price": price[i], "benchmark": benchmark[i], "slippage_bps": slippage[i],
                     "depth": d, "participation": qty[i] / d if d is not None and d > 0 else None})
    return rows


class Rerun(NamedTuple):
    """What it takes to run a report's inputs again through the column entry, for its fills: the
    specification text, the capital (None: the report's), the prints, derivs and reference."""

    spec_text: str
    capital: float | None
    trades: Any
    derivs: Table | None
    reference: Table | None

    def result(self, report: Report) -> Any:
        """The engine's result of the run again, when it closes exactly the report's trades (its fills
        are then the fills behind them); None otherwise, or when the inputs are not in a form the
        column entry takes."""
        from ._columnar import ColumnsUnfit, RunColumns, column_entry

        if report.candles is None or column_entry() is None:
            return None
        try:
            result = RunColumns.of(report.initial_capital if self.capital is None else self.capital, report.candles,
                                   report.books, self.trades, self.derivs, self.reference).run(self.spec_text)
        except (ColumnsUnfit, TypeError, ValueError, KeyError):
            return None
        if isinstance(result, str) or _trade_rows(result.trades) != report._trade_rows():
            return None
        return result
