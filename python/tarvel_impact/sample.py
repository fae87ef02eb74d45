"""Deterministic sample market data: candles with per-bar order books, trade prints and derivatives.

The same seed always gives the same data, so the demo's figures are reproducible anywhere.
"""

from __future__ import annotations

import math
import random

HOUR_MS = 3_600_000
START_MS = 1_704_067_200_000  # 2024-01-01T00:00:00Z


def _r(x: float, places: int = 2) -> float:
    return round(x, places)


def sample_data(bars: int = 3000, seed: int = 7, levels: int = 10, prints: int = 4,
                capital: float = 1_000_000.0) -> dict:
    """Run data for `bars` hourly bars of a trending, mean-reverting random walk around 40 000."""
    rng = random.Random(seed)
    price = 40_000.0
    drift = 0.0
    candles, books, trades, derivs = [], [], [], []
    for k in range(bars):
        # Regime-switching drift makes trends for a crossover to find.
        if rng.random() < 0.02:
            drift = rng.gauss(0.0, 0.0006)
        vol = 0.004 + 0.003 * abs(math.sin(k / 300))
        open_ = price
        path = [open_]
        for _ in range(4):
            path.append(path[-1] * math.exp(drift / 4 + rng.gauss(0.0, vol / 2)))
        close = path[-1]
        high = max(path) * (1 + abs(rng.gauss(0, vol / 4)))
        low = min(path) * (1 - abs(rng.gauss(0, vol / 4)))
        volume = _r(rng.uniform(200, 800), 3)
        candles.append({"time": START_MS + k * HOUR_MS, "open": _r(open_), "high": _r(high), "low": _r(low),
                        "close": _r(close), "volume": volume})

        # A book around the close: a spread of a few basis points, sizes growing with depth.
        half_spread = close * rng.uniform(0.00005, 0.0002)
        tick = close * 0.0001
        bids = [{"price": _r(close - half_spread - i * tick * rng.uniform(0.8, 1.6)),
                 "size": _r(rng.uniform(0.5, 3.0) * (1 + i / 3), 4)} for i in range(levels)]
        asks = [{"price": _r(close + half_spread + i * tick * rng.uniform(0.8, 1.6)),
                 "size": _r(rng.uniform(0.5, 3.0) * (1 + i / 3), 4)} for i in range(levels)]
        bids.sort(key=lambda lv: -lv["price"])
        asks.sort(key=lambda lv: lv["price"])
        books.append({"bids": bids, "asks": asks})

        bar_prints = []
        for j in range(prints):
            side = "buy" if rng.random() < 0.5 + drift * 100 else "sell"
            bar_prints.append({"price": _r(rng.uniform(low, high)), "size": _r(rng.expovariate(2.0) + 0.001, 4),
                               "side": side, "timestamp": START_MS + k * HOUR_MS + j * (HOUR_MS // prints)})
        trades.append(bar_prints)

        mark = close * (1 + rng.gauss(0, 0.0002))
        derivs.append({
            "funding_rate": _r(rng.gauss(0.00001, 0.00003), 7), "mark_price": _r(mark), "index_price": _r(close),
            "futures_price": _r(close * 1.0005), "open_interest": _r(rng.uniform(9000, 11000)),
            "long_size": _r(rng.uniform(40, 60)), "short_size": _r(rng.uniform(40, 60)),
            "taker_buy_volume": _r(volume * rng.uniform(0.4, 0.6), 3),
            "taker_sell_volume": _r(volume * rng.uniform(0.4, 0.6), 3),
            "long_liquidation": _r(rng.expovariate(1.0), 3), "short_liquidation": _r(rng.expovariate(1.0), 3),
            "timestamp": START_MS + k * HOUR_MS,
        })
        price = close
    return {"candles": candles, "capital": capital, "books": books, "trades": trades, "derivs": derivs}
