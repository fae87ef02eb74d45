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


def as_datetime(ms: Any) -> datetime | None:
    """A time in epoch milliseconds as a UTC datetime; None when it has none (beyond the years 1 to
    9999, or not a number: the engine passes any 64-bit time through)."""
    try:
        return datetime.fromtimestamp(ms / 1000, tz=timezone.utc)
    except (OverflowError, OSError, ValueError, TypeError):
        return None


def when(ms: Any) -> str:
    """A time in epoch milliseconds as UTC text, or as "<ms> ms" when it is no date."""
    t = as_datetime(ms)
    if t is not None:
        return t.strftime("%Y-%m-%d %H:%M")
    return "null" if ms is None else f"{ms} ms"


def number(value: Any, spec: str) -> str:
    """`value` formatted with `spec`, or "null" for a value the engine wrote as null."""
    if value is None or isinstance(value, bool) or not isinstance(value, (int, float)):
        return "null" if value is None else str(value)
    return format(value, spec)


def fmt(value: Any) -> str:
    """A metric or statistic for reading: integers with thousands separators, floats to 4 places,
    null as null."""
    if value is None:
        return "null"
    if isinstance(value, bool):
        return str(value)
    if isinstance(value, int):
        return f"{value:,}"
    if isinstance(value, float) and math.isinf(value):
        return "inf" if value > 0 else "-inf"
    return f"{value:,.4f}"


def drawdown_pct(values: Sequence[float]) -> list[float]:
    """How far each value lies below the running peak, in percent of the peak: 0 at a peak, positive
    below it (the same sign as the report's max_drawdown, which is the largest of these); a peak of 0
    or less gives 0; a null point gives nan and leaves the peak."""
    out = []
    peak = -math.inf
    for v in values:
        if v is None or math.isnan(v):  # a point the engine wrote as null has no drawdown
            out.append(math.nan)
            continue
        peak = max(peak, v)
        out.append((peak - v) / peak * 100 if peak > 0 else 0.0)
    return out


def date_axis(ms: Sequence[Any]) -> bool:
    """Whether all these times are dates (else they are shown as epoch milliseconds)."""
    return all(as_datetime(t) is not None for t in ms)
