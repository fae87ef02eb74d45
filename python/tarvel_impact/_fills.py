"""The fills behind a report's trades, with the slippage each one paid.

The report keeps only the run's average slippage; the fills are recovered from the trades and the
run's own inputs. Every entry and every exit on a signal was priced against a book snapshot (the
bar of the attempt shifted by the latency in bars), so its slippage is the distance of its price
from that snapshot's mid, or from the order's reference price when the snapshot has no two-sided
mid. Stops, take-profits, liquidations and the end-of-data close fill at their own price and are no
fills of the impact model.
"""

from __future__ import annotations

from collections.abc import Mapping, Sequence
from typing import Any

_UNIT_MS = {"s": 1000, "m": 60_000, "h": 3_600_000, "d": 86_400_000, "w": 604_800_000}


def bar_ms(timeframe: str) -> int | None:
    text = timeframe.strip()
    digits = len(text) - len(text.lstrip("0123456789"))
    count, unit = text[:digits], text[digits:]
    if not count or unit not in _UNIT_MS or int(count) == 0:
        return None
    return int(count) * _UNIT_MS[unit]


def _levels(book: Any, side: str) -> list[tuple[float, float]] | None:
    """(price, size) pairs of one side of a book written as an object or in positional form."""
    if isinstance(book, Mapping):
        levels = book.get(side)
    elif isinstance(book, Sequence) and len(book) == 2:
        levels = book[0 if side == "bids" else 1]
    else:
        return None
    if levels is None:
        return None
    out = []
    for level in levels:
        if isinstance(level, Mapping):
            out.append((float(level["price"]), float(level["size"])))
        else:
            out.append((float(level[0]), float(level[1])))
    return out


def _field(record: Any, key: str, default: Any = None) -> Any:
    return record.get(key, default) if isinstance(record, Mapping) else default


def fills(report: Mapping[str, Any], spec: Mapping[str, Any] | None, times: Sequence[int],
          opens: Sequence[float], closes: Sequence[float], books: Sequence[Any] | None) -> list[dict[str, Any]]:
    """One dict per fill: time, side ("buy"/"sell"), action ("entry"/"exit"), qty, price, benchmark,
    slippage_bps, and depth / participation when a book was met. Fills whose benchmark cannot be
    recovered (a resting limit or stop entry without books) are left out."""
    strategy = _field(spec, "strategy")
    if not isinstance(strategy, Mapping):
        return []
    execution = _field(strategy, "execution", {}) or {}
    timing = _field(execution, "fill_timing", "next_open")
    order_type = _field(execution, "order_type", "market")
    step = bar_ms(str(strategy.get("timeframe", "")))
    latency_ms = int(_field(spec, "latency_ms", 0) or 0)
    if step is None:
        return []
    shift = -(-latency_ms // step)
    bar_of = {t: i for i, t in enumerate(times)}

    def one(time: int, buy: bool, qty: float, price: float, action: str, reference: float | None,
            book_index: int) -> dict[str, Any] | None:
        book = books[book_index] if books is not None and 0 <= book_index < len(books) else None
        bids = _levels(book, "bids") if book is not None else None
        asks = _levels(book, "asks") if book is not None else None
        benchmark = reference
        if bids and asks:
            mid = (bids[0][0] + asks[0][0]) * 0.5
            if mid > 0:
                benchmark = mid
        if benchmark is None or not benchmark > 0:
            return None
        consumed = asks if buy else bids
        if book is not None and not consumed:
            slippage = 0.0  # nothing filled: the position closed at the reference price
        else:
            slippage = (price - benchmark) * 10_000 / benchmark * (1 if buy else -1)
        row = {"time": time, "action": action, "side": "buy" if buy else "sell", "qty": qty, "price": price,
               "benchmark": benchmark, "slippage_bps": slippage, "depth": None, "participation": None}
        if consumed:
            depth = sum(size for _, size in consumed)
            row["depth"] = depth
            row["participation"] = qty / depth if depth > 0 else None
        return row

    out = []
    for trade in report["trades"]:
        qty = abs(trade["qty"])
        long = trade["qty"] > 0
        i = bar_of.get(trade["entry_time"])
        if i is not None:
            if timing == "close":
                reference: float | None = closes[i]
            else:
                reference = opens[i] if order_type == "market" else None
            row = one(trade["entry_time"], long, qty, trade["entry_price"], "entry", reference, i + shift)
            if row is not None:
                out.append(row)
        j = bar_of.get(trade["exit_time"])
        if trade["reason"] == "signal" and j is not None:
            if timing == "close":
                row = one(trade["exit_time"], not long, qty, trade["exit_price"], "exit", closes[j], j)
            else:
                row = one(trade["exit_time"], not long, qty, trade["exit_price"], "exit", opens[j], j + shift)
            if row is not None:
                out.append(row)
    out.sort(key=lambda r: r["time"])
    return out
