"""The result of a backtest: metrics, equity curve, trades and impact statistics, as Python objects."""

from __future__ import annotations

import json
import math
from pathlib import Path
from typing import TYPE_CHECKING, Any

from ._format import METRIC_LABELS, drawdown_pct, fmt, when
from ._serialise import CANDLE, Table, read_table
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
    by UTC time when pandas is installed, and the report's lists of dicts otherwise. When the report
    came from `backtest`, it also keeps the candles (and books) it ran on, for `fills` and `to_html`,
    and in `warnings` what the checks before the run warned of.
    """

    def __init__(self, text: str, *, spec: Any = None, candles: Table | None = None, books: Any = None) -> None:
        raw = _loads(text)
        if not isinstance(raw, dict) or "report" not in raw:
            if isinstance(raw, dict) and raw.get("ok") is False and isinstance(raw.get("error"), str):
                raise error_from_message(raw["error"], text)
            raise ValueError("not a backtest report: expected an object with \"report\" and \"impact_stats\"")
        self.json: str = text
        self.raw: dict[str, Any] = raw
        self.spec = spec
        self.candles = candles
        self.books = books
        self.warnings: tuple[str, ...] = ()

    @classmethod
    def from_json(cls, text: str | bytes, *, spec: Any = None, candles: Any = None, books: Any = None) -> Report:
        """A report from the engine's text, optionally with the specification and data it ran on
        (candles in any form `backtest` accepts)."""
        if isinstance(spec, (str, bytes)):
            spec = _loads(spec if isinstance(spec, str) else spec.decode("utf-8"))
        table = read_table(candles, CANDLE, "candles") if candles is not None else None
        return cls(text if isinstance(text, str) else text.decode("utf-8"), spec=spec, candles=table, books=books)

    # ---- plain values ---------------------------------------------------------------------------

    @property
    def symbol(self) -> str:
        return self.raw["report"]["symbol"]

    @property
    def timeframe(self) -> str:
        return self.raw["report"]["timeframe"]

    @property
    def initial_capital(self) -> float:
        return self.raw["report"]["initial_capital"]

    @property
    def fees_paid(self) -> float:
        return self.raw["report"]["fees_paid"]

    @property
    def impact_stats(self) -> dict[str, Any]:
        """avg_slippage_bps, liquidity_consumed and orders_partially_filled."""
        return dict(self.raw["impact_stats"])

    @property
    def metrics(self) -> dict[str, Any]:
        """The nine metrics in report order. An unbounded calmar or profit factor is inf; any other
        value the engine could not compute is nan."""
        out = {}
        for key, value in self.raw["report"]["metrics"].items():
            if value is None:
                value = math.inf if key in _UNBOUNDED else math.nan
            out[key] = value
        return out

    # ---- series ---------------------------------------------------------------------------------

    @property
    def equity(self) -> pd.Series | list[dict[str, Any]]:
        """Mark-to-market equity, one point per candle."""
        points = self.raw["report"]["equity"]
        if not _have_pandas():
            return list(points)
        import pandas as pd

        index = pd.to_datetime([p["time"] for p in points], unit="ms", utc=True)
        return pd.Series([p["equity"] for p in points], index=index.rename("time"), name="equity", dtype="float64")

    @property
    def drawdown(self) -> pd.Series | list[dict[str, Any]]:
        """Fall below the running peak of equity, in percent (0 at a new peak, positive below; its
        largest value is `metrics["max_drawdown"]`)."""
        points = self.raw["report"]["equity"]
        values = drawdown_pct([p["equity"] for p in points])
        if not _have_pandas():
            return [{"time": p["time"], "drawdown": d} for p, d in zip(points, values)]
        import pandas as pd

        index = pd.to_datetime([p["time"] for p in points], unit="ms", utc=True)
        return pd.Series(values, index=index.rename("time"), name="drawdown", dtype="float64")

    @property
    def trades(self) -> pd.DataFrame | list[dict[str, Any]]:
        """Closed trades in closing order: entry_time, exit_time, entry_price, exit_price, qty (signed),
        pnl, return_pct, reason."""
        trades = self.raw["report"]["trades"]
        if not _have_pandas():
            return list(trades)
        import pandas as pd

        columns = ["entry_time", "exit_time", "entry_price", "exit_price", "qty", "pnl", "return_pct", "reason"]
        frame = pd.DataFrame(trades, columns=columns).astype(
            {key: "float64" for key in ("entry_price", "exit_price", "qty", "pnl", "return_pct")})
        for key in ("entry_time", "exit_time"):
            frame[key] = pd.to_datetime(frame[key].astype("int64"), unit="ms", utc=True)
        return frame

    def fills(self) -> pd.DataFrame | list[dict[str, Any]]:
        """The impact model's fills (entries and exits on a signal) with the slippage each paid, in
        basis points from the mid of the book it met. Needs the candles the report ran on (and the
        specification); empty without them."""
        rows = self._fill_rows()
        if not _have_pandas():
            return rows
        import pandas as pd

        columns = ["time", "action", "side", "qty", "price", "benchmark", "slippage_bps", "depth", "participation"]
        frame = pd.DataFrame(rows, columns=columns).astype(
            {key: "float64" for key in ("qty", "price", "benchmark", "slippage_bps", "depth", "participation")})
        frame["time"] = pd.to_datetime(frame["time"].astype("int64"), unit="ms", utc=True)
        return frame

    def _fill_rows(self) -> list[dict[str, Any]]:
        if self.candles is None or not isinstance(self.spec, dict):
            return []
        from ._fills import fills

        c = self.candles.columns
        try:
            return fills(self.raw["report"], self.spec, c["time"], c["open"], c["close"], self.books)
        except (KeyError, IndexError, TypeError, ValueError):
            return []  # books in a shape the engine would not have read either

    # ---- text and HTML --------------------------------------------------------------------------

    def summary(self, trades: int = 5) -> str:
        """A readable summary: the metrics, the impact statistics and the first trades."""
        r = self.raw["report"]
        bars = len(r["equity"])
        lines = [f"{r['symbol']} {r['timeframe']}: {bars:,} bars"]
        if bars:
            lines[0] += f" from {when(r['equity'][0]['time'])} to {when(r['equity'][-1]['time'])} UTC"
        lines += ["", f"{'metric':<24}{'value':>18}"]
        rows = [(METRIC_LABELS[k], v) for k, v in self.metrics.items()]
        rows += [("Fees paid", r["fees_paid"]), ("Initial capital", r["initial_capital"])]
        lines += [f"{name:<24}{fmt(v):>18}" for name, v in rows]
        lines += ["", f"{'impact':<24}{'value':>18}"]
        lines += [f"{name:<24}{fmt(v):>18}" for name, v in self.raw["impact_stats"].items()]
        shown = r["trades"][:trades]
        if shown:
            lines += ["", f"first trades of {len(r['trades'])}:",
                      f"{'entry (UTC)':<16} {'exit (UTC)':<16} {'qty':>12} {'entry':>12} {'exit':>12} {'pnl':>12}  reason"]
            for t in shown:
                lines.append(f"{when(t['entry_time']):<16} {when(t['exit_time']):<16} {t['qty']:>12.4f} "
                             f"{t['entry_price']:>12.2f} {t['exit_price']:>12.2f} {t['pnl']:>12.2f}  {t['reason']}")
        return "\n".join(lines)

    def to_html(self, path: str | Path, *, title: str | None = None) -> Path:
        """Write a self-contained HTML report (charts, metrics, trades; no network needed to view it).
        Needs plotly (pip install "tarvel-impact[plot]")."""
        from ._html import render

        out = Path(path)
        out.write_text(render(self.raw, self.metrics, candles=self.candles, fills=self._fill_rows(), title=title),
                       encoding="utf-8")
        return out

    def __repr__(self) -> str:
        m = self.raw["report"]["metrics"]
        return (f"<Report {self.symbol} {self.timeframe}: {len(self.raw['report']['equity'])} bars, "
                f"{m['num_trades']} trades, pnl {fmt(m['pnl'])}, return {fmt(m['return_pct'])}%>")
