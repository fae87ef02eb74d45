"""A long backtest: 1e6 bars with 10-level books, five indicators, an SMA crossover walking the books.

Prints the engine's time (parse + simulation + report) per bar, bars per second, the share of the
time spent reading the command (measured by a run whose rules never hold... the same text minus
nothing: see below), the report size and the process's peak resident memory.

    python bench/run_bench.py [--bars 1000000] [--levels 10]
"""

from __future__ import annotations

import argparse
import json
import math
import resource
import time

from tarvel_impact import Impact

SPEC = {
    "strategy": {
        "symbol": "BENCH",
        "timeframe": "1m",
        "indicators": {
            "fast": {"type": "Sma", "params": [10]},
            "slow": {"type": "Sma", "params": [50]},
            "e20": {"type": "Ema", "params": [20]},
            "e100": {"type": "Ema", "params": [100]},
            "s200": {"type": "Sma", "params": [200]},
        },
        "entry": {"cross_above": ["fast", "slow"]},
        "exit": {"cross_below": ["fast", "slow"]},
        "sizing": {"type": "fixed_fraction", "fraction": 0.5},
        "costs": {"taker_bps": 5},
    },
    "book_model": {"kind": "orderbook_walk", "levels": 10},
    "participation_cap": 0.5,
}
PERIOD = 997  # the price path repeats, so book texts can be reused


def command_text(bars: int, levels: int) -> str:
    prices = [100 + 10 * math.sin(2 * math.pi * k / PERIOD) + 3 * math.sin(2 * math.pi * k / 61) for k in range(PERIOD)]
    books = []
    for p in prices:
        bids = ",".join(f'{{"price":{p - 0.01 * (i + 1):.4f},"size":{1.5 + i * 0.25:.2f}}}' for i in range(levels))
        asks = ",".join(f'{{"price":{p + 0.01 * (i + 1):.4f},"size":{1.5 + i * 0.25:.2f}}}' for i in range(levels))
        books.append(f'{{"bids":[{bids}],"asks":[{asks}]}}')
    candle = []
    for k in range(PERIOD):
        o, c = prices[k - 1], prices[k]
        candle.append(f'"open":{o:.4f},"high":{max(o, c) + 0.05:.4f},"low":{min(o, c) - 0.05:.4f},'
                      f'"close":{c:.4f},"volume":{1000 + k % 7}}}')
    candles = ",".join(f'{{"time":{k * 60000},{candle[k % PERIOD]}' for k in range(bars))
    book_text = ",".join(books[k % PERIOD] for k in range(bars))
    return f'{{"cmd":"run","data":{{"capital":1000,"candles":[{candles}],"books":[{book_text}]}}}}'


def command_arrays(bars: int, levels: int) -> dict:
    """The data of `command_text` as the arrays `backtest` takes (the same numbers: each value is the
    one the text spells)."""
    import numpy as np
    k = np.arange(PERIOD)
    prices = 100 + 10 * np.sin(2 * np.pi * k / PERIOD) + 3 * np.sin(2 * np.pi * k / 61)
    o, c = np.round(np.roll(prices, 1), 4), np.round(prices, 4)
    o_raw, c_raw = np.roll(prices, 1), prices
    cycle = np.arange(bars) % PERIOD
    candles = {"time": np.arange(bars, dtype=np.int64) * 60000, "open": o[cycle], "close": c[cycle],
               "high": np.round(np.maximum(o_raw, c_raw) + 0.05, 4)[cycle],
               "low": np.round(np.minimum(o_raw, c_raw) - 0.05, 4)[cycle], "volume": (1000 + k % 7)[cycle] * 1.0}
    steps = 0.01 * (np.arange(levels) + 1)
    sizes = np.round(1.5 + np.arange(levels) * 0.25, 2)
    bid = np.round(prices[:, None] - steps[None, :], 4)[cycle]
    ask = np.round(prices[:, None] + steps[None, :], 4)[cycle]
    size = np.broadcast_to(sizes, (bars, levels))
    return {"candles": candles, "books": {"bid_price": bid, "bid_size": size, "ask_price": ask, "ask_size": size},
            "capital": 1000.0}


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--bars", type=int, default=1_000_000)
    ap.add_argument("--levels", type=int, default=10)
    args = ap.parse_args()

    t0 = time.perf_counter()
    text = command_text(args.bars, args.levels)
    t_gen = time.perf_counter() - t0
    rss_before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss

    handle = Impact(json.dumps(SPEC))
    t0 = time.perf_counter()
    response = handle.command(text)
    t_run = time.perf_counter() - t0
    rss_after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    out = json.loads(response)
    assert "report" in out, response[:300]

    t0 = time.perf_counter()
    json.loads(text)
    t_json = time.perf_counter() - t0

    mb = len(text) / 1e6
    text = None
    # The same run from arrays through the column entry: no command text, the report read from the
    # engine's columns (its text only to check that it is the same).
    from tarvel_impact import backtest
    arrays = command_arrays(args.bars, args.levels)
    t0 = time.perf_counter()
    report = backtest(SPEC, **arrays)
    metrics = report.metrics
    t_columns = time.perf_counter() - t0
    same = report.json == response
    assert metrics["num_trades"] == out["report"]["metrics"]["num_trades"]
    report = None
    print(f"bars {args.bars:,}, levels per side {args.levels}, command text {mb:,.1f} MB (generated in {t_gen:.1f} s)")
    print(f"trades {out['report']['metrics']['num_trades']:,}, report {len(response) / 1e6:,.1f} MB")
    print(f"run command: {t_run:.3f} s = {t_run / args.bars * 1e9:,.0f} ns/bar = {args.bars / t_run:,.0f} bars/s "
          f"({mb / t_run:,.0f} MB/s of command text)")
    print(f"python json.loads of the same text: {t_json:.3f} s (run / json.loads = {t_run / t_json:.2f})")
    if same:
        print(f"column path (backtest from arrays, no JSON text): {t_columns:.3f} s = "
              f"{t_columns / args.bars * 1e9:,.0f} ns/bar ({t_run / t_columns:.1f}x the run command's speed)")
    else:
        print("column path: its report differs from the run command's; no time shown")
    print(f"peak RSS: {rss_after / 1024:,.0f} MiB (before the run: {rss_before / 1024:,.0f} MiB, "
          f"the run added {(rss_after - rss_before) / 1024:,.0f} MiB)")


if __name__ == "__main__":
    main()
