"""Texts shared by the report's summary and its HTML page: metric labels, times, numbers, drawdown."""

from __future__ import annotations

import math
from collections.abc import Sequence
from datetime import datetime, timezone
from typing import Any

# The nine metrics in report order, with a short human label each.
METRIC_LABELS = {
    "pnl": "PnL",
    "return_pct": "Return %",
    "sharpe": "Sharpe (per bar)",
    "sortino": "Sortino (per bar)",
    "calmar": "Calmar",
    "max_drawdown": "Max drawdown %",
    "win_rate": "Win rate %",
    "profit_factor": "Profit factor",
    "num_trades": "Trades",
}


def when(ms: int) -> str:
    """A time in epoch milliseconds as UTC text."""
    return datetime.fromtimestamp(ms / 1000, tz=timezone.utc).strftime("%Y-%m-%d %H:%M")


def fmt(value: Any) -> str:
    """A metric or statistic for reading: integers with thousands separators, floats to 4 places."""
    if isinstance(value, bool) or value is None:
        return str(value)
    if isinstance(value, int):
        return f"{value:,}"
    if isinstance(value, float) and math.isinf(value):
        return "inf" if value > 0 else "-inf"
    return f"{value:,.4f}"


def drawdown_pct(values: Sequence[float]) -> list[float]:
    """How far each value lies below the running peak, in percent of the peak: 0 at a peak, positive
    below it (the same sign as the report's max_drawdown, which is the largest of these); a peak of 0
    or less gives 0."""
    out = []
    peak = -math.inf
    for v in values:
        peak = max(peak, v)
        out.append((peak - v) / peak * 100 if peak > 0 else 0.0)
    return out
