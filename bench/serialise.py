"""How long turning candles into run-data text takes, per input form and writer.

    python bench/serialise.py [--bars 100000] [--repeat 5]

Prints the best of --repeat timings in milliseconds per 100 000 bars for each input form (pandas
DataFrame, numpy structured array, list of dicts) with orjson and with the standard library's json
module, next to a plain json.dumps of keyed candle dicts and the engine's own run over the same
text, so that the conversion can be judged against the backtest it feeds.
"""

from __future__ import annotations

import argparse
import json
import time

import numpy as np
import pandas as pd

from tarvel_impact import Impact
from tarvel_impact._serialise import CANDLE, orjson_available, read_table, run_data_text

SPEC = {
    "strategy": {
        "symbol": "BENCH", "timeframe": "1m",
        "indicators": {"fast": {"type": "Sma", "params": [10]}, "slow": {"type": "Sma", "params": [50]}},
        "entry": {"cross_above": ["fast", "slow"]}, "exit": {"cross_below": ["fast", "slow"]},
        "sizing": {"type": "fixed_fraction", "fraction": 0.5},
    },
    "book_model": {"kind": "linear_impact", "coef": 0.1},
}


def candles(bars: int) -> pd.DataFrame:
    rng = np.random.default_rng(3)
    close = np.round(40_000 * np.exp(np.cumsum(rng.normal(0, 0.001, bars))), 2)
    open_ = np.round(np.concatenate([[close[0]], close[:-1]]), 2)
    spread = np.abs(rng.normal(0, 0.0008, bars)) * close
    return pd.DataFrame({
        "open": open_, "high": np.round(np.maximum(open_, close) + spread, 2),
        "low": np.round(np.minimum(open_, close) - spread, 2), "close": close,
        "volume": np.round(rng.uniform(1, 500, bars), 3),
    }, index=pd.date_range("2024-01-01", periods=bars, freq="min", name="time"))


def best(fn, repeat: int) -> float:
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bars", type=int, default=100_000)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    frame = candles(args.bars)
    records = frame.reset_index().assign(time=lambda d: d["time"].astype("datetime64[ms]").astype("int64"))
    array = records.to_records(index=False)
    dicts = records.to_dict(orient="records")
    forms = {"DataFrame": frame, "structured array": array, "list of dicts": dicts}
    scale = 100_000 / args.bars

    writers = [("orjson", True)] if orjson_available() else []
    writers.append(("json", False))
    print(f"{args.bars:,} bars, best of {args.repeat}; milliseconds per 100 000 bars")
    print(f"{'input':<18}" + "".join(f"{name:>12}" for name, _ in writers))
    text = ""
    for form, data in forms.items():
        row = f"{form:<18}"
        for _, use_orjson in writers:
            def convert():
                return run_data_text(read_table(data, CANDLE, "candles"), 100_000.0, use_orjson=use_orjson)
            seconds = best(convert, args.repeat)
            row += f"{seconds * 1000 * scale:>12.1f}"
            text = convert()
        print(row)

    keyed = best(lambda: json.dumps({"candles": dicts, "capital": 100_000.0}, separators=(",", ":")), args.repeat)
    print(f"\nbaseline: json.dumps of keyed candle dicts  {keyed * 1000 * scale:8.1f}")
    handle = Impact(json.dumps(SPEC))
    command = '{"cmd":"run","data":' + text + "}"
    engine = best(lambda: handle.command(command), args.repeat)
    keyed_command = json.dumps({"cmd": "run", "data": {"candles": dicts, "capital": 100_000.0}})
    engine_keyed = best(lambda: handle.command(keyed_command), args.repeat)
    print(f"engine run, positional candles            {engine * 1000 * scale:8.1f}")
    print(f"engine run, keyed candles                 {engine_keyed * 1000 * scale:8.1f}")
    print(f"run-data text: {len(text) / 1e6:.1f} MB positional, {len(keyed_command) / 1e6:.1f} MB keyed")


if __name__ == "__main__":
    main()
