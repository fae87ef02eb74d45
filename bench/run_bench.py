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
    print(f"bars {args.bars:,}, levels per side {args.levels}, command text {mb:,.1f} MB (generated in {t_gen:.1f} s)")
    print(f"trades {out['report']['metrics']['num_trades']:,}, report {len(response) / 1e6:,.1f} MB")
    print(f"run command: {t_run:.3f} s = {t_run / args.bars * 1e9:,.0f} ns/bar = {args.bars / t_run:,.0f} bars/s "
          f"({mb / t_run:,.0f} MB/s of command text)")
    print(f"python json.loads of the same text: {t_json:.3f} s (run / json.loads = {t_run / t_json:.2f})")
    print(f"peak RSS: {rss_after / 1024:,.0f} MiB (before the run: {rss_before / 1024:,.0f} MiB, "
          f"the run added {(rss_after - rss_before) / 1024:,.0f} MiB)")


if __name__ == "__main__":
    main()
