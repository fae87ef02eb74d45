"""tarvel_impact.ta against TA-Lib's batch functions, per value, in one run.

    PYTHONPATH=<package dir> python bench/ta_bench.py [--bars 1000000] [--repeat 7] [--json]

With --json it also times every case of the indicator bench's mix of 60 (`ta.compute` from Python
against the TA-Lib function it is compared with there), checks that each pair agrees, and prints one
JSON line with the figures last.

Both sides get the same numpy arrays of a seeded random walk; times are process CPU time (the machine
is shared), the minimum over the repetitions, the sides taking turns in each, output allocation
included on both sides. Three rows per indicator: the `ta` function from Python (argument reading,
column checks, the native loop, the result array), the native column entry alone (writing into a numpy
array, as `ta` has it do), and TA-Lib. The values are checked to agree before any time is shown.
"""

from __future__ import annotations

import argparse
import json
import sys
import time
from pathlib import Path

import numpy as np
import talib

from tarvel_impact import _columns, ta


def walk(n: int) -> dict[str, np.ndarray]:
    rng = np.random.default_rng(20240611)
    close = 100 * np.exp(np.cumsum(0.01 * rng.standard_normal(n)))
    open_ = np.concatenate(([100.0], close[:-1]))
    high = np.maximum(open_, close) * (1 + 0.005 * np.abs(rng.standard_normal(n)))
    low = np.minimum(open_, close) * (1 - 0.005 * np.abs(rng.standard_normal(n)))
    return {"open": open_, "high": high, "low": low, "close": close, "volume": rng.uniform(100, 1000, n)}


def best(fns, repeat: int) -> list[float]:
    """The least CPU time of each function over `repeat` rounds. The functions take turns within a
    round (ours, TA-Lib, ours, ...), so a slow spell of the shared machine falls on every side alike."""
    for fn in fns:
        fn()
    times = [float("inf")] * len(fns)
    for _ in range(repeat):
        for k, fn in enumerate(fns):
            start = time.process_time()
            fn()
            times[k] = min(times[k], time.process_time() - start)
    return times


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bars", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--json", action="store_true", help="also the mix of 60; the figures as a JSON line last")
    args = parser.parse_args()
    n = args.bars
    b = walk(n)
    o, h, l, c, v = (b[k] for k in ("open", "high", "low", "close", "volume"))
    cases = [
        ("Sma", (20.0,), lambda: ta.sma(c, 20), lambda: _columns.compute("Sma", (20.0,), n, None, None, None, None,
                                                                          c, None, None, np.empty(n)),
         lambda: talib.SMA(c, 20), 0),
        ("Ema", (20.0,), lambda: ta.ema(c, 20), lambda: _columns.compute("Ema", (20.0,), n, None, None, None, None,
                                                                          c, None, None, np.empty(n)),
         lambda: talib.EMA(c, 20), 0),
        ("Atr", (14.0,), lambda: ta.atr(b, 14), lambda: _columns.compute("Atr", (14.0,), n, None, o, h, l, c, v, None,
                                                                          np.empty(n)),
         lambda: talib.ATR(h, l, c, 14), 600),
        ("Rsi", (14.0,), lambda: ta.rsi(c, 14), lambda: _columns.compute("Rsi", (14.0,), n, None, None, None, None,
                                                                          c, None, None, np.empty(n)),
         lambda: talib.RSI(c, 14), 0),
    ]
    parser_json = args.json
    headline = []
    print(f"{n:,} bars, ns per value, min of {args.repeat} (process CPU time)\n")
    print(f"{'indicator':10} {'ta.fn':>8} {'native':>8} {'TA-Lib':>8} {'ta/TA-Lib':>10} {'native/TA-Lib':>14}")
    for name, _params, ours, native, theirs, settle in cases:
        a, t = np.asarray(ours()), theirs()
        both = ~np.isnan(a) & ~np.isnan(t)
        both[:settle] = False
        worst = np.max(np.abs(a[both] - t[both]) / np.maximum(np.maximum(np.abs(a[both]), np.abs(t[both])), 1))
        assert worst < 1e-9, f"{name}: values differ from TA-Lib by {worst:.3g}"
        t_ours, t_native, t_theirs = (t * 1e9 / n for t in best((ours, native, theirs), args.repeat))
        print(f"{name:10} {t_ours:8.2f} {t_native:8.2f} {t_theirs:8.2f} {t_ours / t_theirs:9.2f}x "
              f"{t_native / t_theirs:13.2f}x")
        headline.append({"name": name, "ours_ns": t_ours, "native_ns": t_native, "talib_ns": t_theirs,
                         "ratio": t_ours / t_theirs, "max_rel_diff": float(worst)})
    if parser_json:
        print()
        out = {"headline": headline, "mix": mix_cases(b, args.repeat)}
        print(json.dumps(out))


def mix_cases(b: dict, repeat: int) -> dict:
    """Every case of the mix of 60 through `ta.compute`, against its TA-Lib function, ns per value."""
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    from indicators import MIX, agreement

    n = b["close"].size
    rows = []
    for case in MIX:
        fn = getattr(talib, case.function)
        args = [b[c] for c in case.inputs]

        def ours(case=case):
            return ta.compute(case.ours, b, *case.params)

        def theirs(fn=fn, args=args, case=case):
            return fn(*args, **case.kwargs)

        got, want = ours(), theirs()
        a = np.asarray(got[case.column] if case.column != "value" else got, dtype=np.float64)
        t = np.asarray(want[case.pick] if case.pick is not None else want, dtype=np.float64)
        if not case.level:
            a, t = np.diff(a), np.diff(t)
        agree = agreement(a, t, case.settle)
        t_ours, t_theirs = (t * 1e9 / n for t in best((ours, theirs), repeat))
        rows.append({"label": case.label, "type": case.ours, "talib": case.function, "ours_ns": t_ours,
                     "talib_ns": t_theirs, "ratio": t_ours / t_theirs, "max_rel_diff": agree["max_rel_diff"],
                     "compared": agree["compared"]})
        print(f"{case.label:22} {t_ours:8.2f} {t_theirs:8.2f} {t_ours / t_theirs:9.2f}x  "
              f"max rel. diff {agree['max_rel_diff']}")
    total_ours, total_theirs = sum(r["ours_ns"] for r in rows), sum(r["talib_ns"] for r in rows)
    print(f"{'all ' + str(len(rows)):22} {total_ours:8.2f} {total_theirs:8.2f} {total_ours / total_theirs:9.2f}x")
    return {"bars": n, "cases": rows, "total_ours_ns": total_ours, "total_talib_ns": total_theirs}


if __name__ == "__main__":
    main()
