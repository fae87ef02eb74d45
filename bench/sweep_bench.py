"""Sweep throughput: a 100-point SMA crossover grid over 100,000 bars, in parameter sets per second.

This engine's `sweep` on 1 and on every core, against vectorbt's parameter broadcasting (one portfolio
of 100 columns, single-threaded as vectorbt is) and backtesting.py's `optimize` (its own process pool
over every core). The rules are those of crossover.py (signal on the close, fill at the next open, all
in including the fee, 10 bps). Before any clock starts, the final equity and trade count of every grid
point are compared between the tools (relative 1e-9).

backtesting.py takes seconds per run at this size, so its `optimize` is timed on a slice of the grid
(`--peer-points`, default 10) and its throughput is that slice's sets per second.

    bench/.venv/bin/python bench/sweep_bench.py [--bars 100000] [--peer-points 10] [--json out.json]

Times are wall times (a sweep is about using several cores), the best of `--repeats`, and beside them
the CPU time of the process and of every worker it ran (sets per CPU-second): on a shared machine the
wall time follows the share of the cores the scheduler gives, the CPU time per set does not. The load
at the time is printed with them.
"""

from __future__ import annotations

import argparse
import json
import os
import resource
import sys
import time
import warnings
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import synth  # noqa: E402
from crossover import CAPITAL, FEE, VOLUME, cross_strategy, frame, ours_spec  # noqa: E402

FASTS = list(range(5, 55, 5))        # 10 values
SLOWS = list(range(60, 260, 20))     # 10 values: 100 points, every fast below every slow
FAST, SLOW = "strategy.indicators.fast.params.0", "strategy.indicators.slow.params.0"
TOLERANCE = 1e-9
VBT_CPU: list[float] = []  # vectorbt's CPU seconds without numba's compilation


def cpu_seconds() -> float:
    """CPU time of this process and of its finished children (pool workers are reaped at shutdown)."""
    return sum(r.ru_utime + r.ru_stime for r in (resource.getrusage(resource.RUSAGE_SELF),
                                                 resource.getrusage(resource.RUSAGE_CHILDREN)))


def clocked(fn):
    """fn()'s (wall seconds, CPU seconds, result)."""
    c, w = cpu_seconds(), time.perf_counter()
    seconds, result = fn()
    return seconds, cpu_seconds() - c, result


def ours_data(bars) -> dict:
    import numpy as np

    return {"capital": CAPITAL, "candles": synth.candle_rows(bars, volume=np.full(bars["time"].size, VOLUME))}


def run_ours(data, fasts, slows, workers: int) -> tuple[float, dict]:
    import tarvel_impact as ti

    start = time.perf_counter()
    rows = ti.sweep(ours_spec(), {FAST: fasts, SLOW: slows}, data, executor=workers, keep="none", progress=False,
                    as_frame=False)
    seconds = time.perf_counter() - start
    bad = [r for r in rows if r["error"]]
    assert not bad, bad[0]
    return seconds, {(r[FAST], r[SLOW]): (CAPITAL + r["pnl"], r["num_trades"]) for r in rows}


def run_vectorbt(bars, fasts, slows) -> tuple[float, dict]:
    import numpy as np
    import pandas as pd
    import vectorbt as vbt

    df = frame(bars)
    close, open_ = df["Close"], df["Open"]
    fw = [f for f in fasts for _ in slows]
    sw = [s for _ in fasts for s in slows]
    columns = pd.MultiIndex.from_arrays([fw, sw], names=["fast", "slow"])

    def once(c, o):
        fast = pd.DataFrame(vbt.MA.run(c, window=fw).ma.to_numpy(), index=c.index, columns=columns)
        slow = pd.DataFrame(vbt.MA.run(c, window=sw).ma.to_numpy(), index=c.index, columns=columns)
        entries = fast.vbt.crossed_above(slow).shift(1, fill_value=False)
        exits = fast.vbt.crossed_below(slow).shift(1, fill_value=False)
        pf = vbt.Portfolio.from_signals(c, entries, exits, price=o, fees=FEE, size=np.inf, init_cash=CAPITAL,
                                        direction="longonly", freq="1min")
        return pf.final_value(), pf.trades.count()

    once(close.iloc[:2000], open_.iloc[:2000])  # numba compiles on first use: outside the clock
    start, cpu = time.perf_counter(), time.process_time()
    final, trades = once(close, open_)
    seconds = time.perf_counter() - start
    VBT_CPU.append(time.process_time() - cpu)
    return seconds, {key: (float(final[key]), int(trades[key])) for key in final.index}


def run_backtesting(bars, fasts, slows) -> tuple[float, dict]:
    from backtesting.lib import FractionalBacktest

    bt = FractionalBacktest(frame(bars), cross_strategy(), cash=CAPITAL, commission=FEE, trade_on_close=False,
                            exclusive_orders=False, finalize_trades=False)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        start = time.perf_counter()
        _, heat = bt.optimize(n_fast=fasts, n_slow=slows, maximize="Equity Final [$]", return_heatmap=True)
        seconds = time.perf_counter() - start
    return seconds, {(int(f), int(s)): (float(v), None) for (f, s), v in heat.items()}


def compare(name: str, ours: dict, theirs: dict) -> float:
    """The largest relative difference of the final equity; trade counts must be equal where given."""
    worst = 0.0
    assert set(theirs) <= set(ours), f"{name}: grid points differ"
    for key, (equity, trades) in theirs.items():
        mine, my_trades = ours[key]
        if trades is not None and trades != my_trades:
            raise SystemExit(f"{name}: {key}: {trades} trades, ours {my_trades}")
        worst = max(worst, abs(equity - mine) / abs(mine))
    if worst > TOLERANCE:
        raise SystemExit(f"{name}: final equity differs by {worst:.2e} relative")
    return worst


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bars", type=int, default=100_000)
    parser.add_argument("--peer-points", type=int, default=10, help="grid points timed for backtesting.py (0: leave it out)")
    parser.add_argument("--repeats", type=int, default=2)
    parser.add_argument("--json", help="write the figures to this file")
    args = parser.parse_args()
    cores = os.cpu_count() or 1
    bars = synth.candles(args.bars)
    data = ours_data(bars)
    points = len(FASTS) * len(SLOWS)
    print(f"{points}-point SMA grid over {args.bars:,} bars; {cores} cores; load {os.getloadavg()[0]:.1f}")

    # The cost a per-task concatenation of the command would have had (the sweep builds it once per worker).
    from tarvel_impact._serialise import CANDLE, read_table, run_data_text
    text = run_data_text(read_table(data["candles"], CANDLE, "candles"), CAPITAL)
    start = time.perf_counter()
    for _ in range(20):
        command = '{"cmd":"run","data":' + text + "}"
    concat_ms = (time.perf_counter() - start) / 20 * 1000
    del command
    print(f"data text {len(text) / 1e6:.1f} MB; concatenating the command once: {concat_ms:.2f} ms")

    out: dict = {"bars": args.bars, "points": points, "cores": cores, "concat_ms": concat_ms}
    ours_by_workers = {}
    for workers in sorted({1, cores}):
        timed = [clocked(lambda: run_ours(data, FASTS, SLOWS, workers)) for _ in range(args.repeats)]
        best, best_cpu = min(t[0] for t in timed), min(t[1] for t in timed)
        ours_by_workers[workers] = best
        out[f"ours_{workers}_cpu_s"] = best_cpu
        print(f"ours, {workers} process(es): {best:.2f} s, {points / best:.1f} sets/s; "
              f"CPU {best_cpu:.2f} s, {points / best_cpu:.1f} sets per CPU-second (load {os.getloadavg()[0]:.1f})")
    _, ours = run_ours(data, FASTS, SLOWS, cores)
    out["ours_s"] = {str(k): v for k, v in ours_by_workers.items()}

    vbt_s, _, vbt = clocked(lambda: run_vectorbt(bars, FASTS, SLOWS))
    vbt_cpu = VBT_CPU[-1]
    out["vectorbt_diff"] = compare("vectorbt", ours, vbt)
    out["vectorbt_s"], out["vectorbt_cpu_s"] = vbt_s, vbt_cpu
    print(f"vectorbt, broadcast over {points} columns: {vbt_s:.2f} s, {points / vbt_s:.1f} sets/s; "
          f"CPU {vbt_cpu:.2f} s, {points / vbt_cpu:.1f} sets per CPU-second "
          f"(equal: largest relative difference {out['vectorbt_diff']:.1e})")

    if args.peer_points < 1:
        return finish(args, out, ours_by_workers, points, cores)
    slice_fasts = FASTS[:min(args.peer_points, len(FASTS))]
    slice_slows = SLOWS[:max(1, args.peer_points // len(FASTS))]
    peer_points = len(slice_fasts) * len(slice_slows)
    bt_s, bt_cpu, bt = clocked(lambda: run_backtesting(bars, slice_fasts, slice_slows))
    out["backtesting_diff"] = compare("backtesting.py", ours, bt)
    out["backtesting_s"], out["backtesting_cpu_s"], out["backtesting_points"] = bt_s, bt_cpu, peer_points
    print(f"backtesting.py optimize, {peer_points} points on {cores} cores: {bt_s:.2f} s, "
          f"{peer_points / bt_s:.2f} sets/s; CPU {bt_cpu:.2f} s, {peer_points / bt_cpu:.2f} sets per CPU-second "
          f"(equal: largest relative difference {out['backtesting_diff']:.1e})")

    finish(args, out, ours_by_workers, points, cores)


def finish(args, out: dict, ours_by_workers: dict, points: int, cores: int) -> None:
    one, every = ours_by_workers[1], ours_by_workers[cores]
    out["scaling"] = one / every / cores
    cpu_ratio = out[f"ours_{cores}_cpu_s"] / out["ours_1_cpu_s"]
    print(f"scaling 1 -> {cores} cores: {one / every:.2f}x, {out['scaling'] * 100:.0f} % of linear in wall time; "
          f"CPU per set {cpu_ratio:.2f}x that of one process")
    if args.json:
        Path(args.json).write_text(json.dumps(out, indent=1))
    print(json.dumps(out))  # the suite reads the last line


if __name__ == "__main__":
    main()
