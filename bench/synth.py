"""Seeded synthetic market data shared by every benchmark scenario and every tool.

Prices follow a random walk whose log returns are an AR(1) trend component plus white noise, so that
moving-average crossovers come in runs (a strategy neither wins nor loses everything over a million
bars) and the bar's open differs from the previous close by a small gap (a fill at the next open is
told apart from a fill at the close). Every price lies on a 1e-8 grid, which is the engine's fill
rounding, so no tool gets a price that another one rounds differently.
"""

from __future__ import annotations

import struct
from pathlib import Path

import numpy as np

BAR_MS = 60_000
PRICE_GRID = 8  # decimals


def _ar1(noise: np.ndarray, phi: float) -> np.ndarray:
    """x[k] = phi x[k-1] + noise[k], x[-1] = 0, in blocks so that phi**k stays in range."""
    out = np.empty_like(noise)
    carry = 0.0
    block = 256
    powers = phi ** np.arange(1, block + 1)
    for start in range(0, noise.size, block):
        e = noise[start:start + block]
        m = e.size
        p = powers[:m]
        # x[j] = phi^(j+1) carry + sum_{i<=j} phi^(j-i) e[i]
        scaled = np.cumsum(e / p)
        x = p * (scaled + carry)
        out[start:start + m] = x
        carry = x[-1]
    return out


def candles(n: int, seed: int = 20240611) -> dict[str, np.ndarray]:
    """n bars: time (int64 ms), open, high, low, close (on the price grid) and volume."""
    rng = np.random.default_rng(seed)
    trend = _ar1(rng.standard_normal(n) * 3e-5, 0.95)
    returns = trend + 2e-4 * rng.standard_normal(n)
    close = 100.0 * np.exp(np.cumsum(returns))
    prev = np.concatenate(([100.0], close[:-1]))
    open_ = prev * np.exp(5e-5 * rng.standard_normal(n))
    high = np.maximum(open_, close) * (1 + 1e-4 * np.abs(rng.standard_normal(n)))
    low = np.minimum(open_, close) * (1 - 1e-4 * np.abs(rng.standard_normal(n)))
    cols = {name: np.round(col, PRICE_GRID) for name, col in
            (("open", open_), ("high", high), ("low", low), ("close", close))}
    cols["high"] = np.maximum(cols["high"], np.maximum(cols["open"], cols["close"]))
    cols["low"] = np.minimum(cols["low"], np.minimum(cols["open"], cols["close"]))
    return {
        "time": np.arange(n, dtype=np.int64) * BAR_MS,
        **cols,
        "volume": np.round(rng.uniform(500.0, 5000.0, n), 3),
    }


def write_bars(path: Path, bars: dict[str, np.ndarray]) -> None:
    """The binary layout the indicator benchmark reads: u64 n, then the six columns one after another."""
    n = bars["time"].size
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", n))
        f.write(np.ascontiguousarray(bars["time"], dtype="<i8").tobytes())
        for col in ("open", "high", "low", "close", "volume"):
            f.write(np.ascontiguousarray(bars[col], dtype="<f8").tobytes())


def candle_rows(bars: dict[str, np.ndarray], volume: np.ndarray | None = None) -> list[tuple]:
    """Candles in the engine's positional form [time, open, high, low, close, volume] (tuples)."""
    vol = bars["volume"] if volume is None else volume
    return list(zip(bars["time"].tolist(), bars["open"].tolist(), bars["high"].tolist(), bars["low"].tolist(),
                    bars["close"].tolist(), vol.tolist()))


def books(bars: dict[str, np.ndarray], levels: int, seed: int = 7) -> np.ndarray:
    """One book per bar around the bar's open, shape (n, 2, levels, 2): [bids, asks] of [price, size].

    The spread is 2 ticks of 0.01 and levels are 0.01 apart; sizes are uniform in [0.8, 1.6], so a
    quantity of 3.6 always takes 3 to 5 levels.
    """
    n = bars["open"].size
    rng = np.random.default_rng(seed)
    mid = np.round(bars["open"], 2)
    steps = 0.01 * (np.arange(levels) + 1)
    out = np.empty((n, 2, levels, 2))
    out[:, 0, :, 0] = np.round(mid[:, None] - steps[None, :], 2)
    out[:, 1, :, 0] = np.round(mid[:, None] + steps[None, :], 2)
    out[:, :, :, 1] = np.round(rng.uniform(0.8, 1.6, (n, 2, levels)), 4)
    return out


def trade_prints(bars: dict[str, np.ndarray], per_bar: int, seed: int = 11) -> list[list[list]]:
    """per_bar prints for every bar: [price, size, side, timestamp] within the bar's range and time."""
    n = bars["open"].size
    rng = np.random.default_rng(seed)
    lo, hi = bars["low"][:, None], bars["high"][:, None]
    price = np.round(lo + (hi - lo) * rng.uniform(0, 1, (n, per_bar)), 8).tolist()
    size = np.round(rng.uniform(0.01, 2.0, (n, per_bar)), 4).tolist()
    side = np.where(rng.uniform(0, 1, (n, per_bar)) < 0.5, "buy", "sell").tolist()
    stamp = (bars["time"][:, None] + np.sort(rng.integers(0, BAR_MS, (n, per_bar)), axis=1)).tolist()
    return [[[p, s, d, t] for p, s, d, t in zip(*row)] for row in zip(price, size, side, stamp)]


def derivatives(bars: dict[str, np.ndarray], seed: int = 13) -> np.ndarray:
    """One observation per bar in positional form (the eleven numbers, timestamp left at its default)."""
    n = bars["close"].size
    rng = np.random.default_rng(seed)
    c = bars["close"]
    out = np.empty((n, 11))
    out[:, 0] = np.round(rng.normal(1e-5, 2e-5, n), 10)              # funding_rate
    out[:, 1] = np.round(c * (1 + rng.normal(0, 1e-4, n)), 8)         # mark_price
    out[:, 2] = np.round(c * (1 + rng.normal(0, 1e-4, n)), 8)         # index_price
    out[:, 3] = np.round(c * (1 + rng.normal(2e-4, 1e-4, n)), 8)      # futures_price
    out[:, 4] = np.round(rng.uniform(1e6, 2e6, n), 2)                 # open_interest
    out[:, 5] = np.round(rng.uniform(4e5, 6e5, n), 2)                 # long_size
    out[:, 6] = np.round(rng.uniform(4e5, 6e5, n), 2)                 # short_size
    out[:, 7] = np.round(rng.uniform(100, 1000, n), 3)                # taker_buy_volume
    out[:, 8] = np.round(rng.uniform(100, 1000, n), 3)                # taker_sell_volume
    out[:, 9] = np.round(rng.uniform(0, 10, n), 3)                    # long_liquidation
    out[:, 10] = np.round(rng.uniform(0, 10, n), 3)                   # short_liquidation
    return out
