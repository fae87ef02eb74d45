"""tarvel_impact.ta against TA-Lib's batch functions, per value, in one run.

    PYTHONPATH=<package dir> python bench/ta_bench.py [--bars 1000000] [--repeat 7]

Both sides get the same numpy arrays of a seeded random walk; times are process CPU time (the machine
is shared), the minimum over the repetitions, output allocation included on both sides. Three rows per
indicator: the `ta` function from Python (argument reading, column checks, the native loop, the result
array), the native column entry alone, and TA-Lib. The values are checked to agree before any time is
shown.
"""

from __future__ import annotations

import argparse
import time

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


def best(fn, repeat: int) -> float:
    fn()
    times = []
    for _ in range(repeat):
        start = time.process_time()
        fn()
        times.append(time.process_time() - start)
    return min(times)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bars", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    n = args.bars
    b = walk(n)
    o, h, l, c, v = (b[k] for k in ("open", "high", "low", "close", "volume"))
    cases = [
        ("Sma", (20.0,), lambda: ta.sma(c, 20), lambda: _columns.compute("Sma", (20.0,), n, None, None, None, None,
                                                                          c, None, None),
         lambda: talib.SMA(c, 20), 0),
        ("Ema", (20.0,), lambda: ta.ema(c, 20), lambda: _columns.compute("Ema", (20.0,), n, None, None, None, None,
                                                                          c, None, None),
         lambda: talib.EMA(c, 20), 0),
        ("Atr", (14.0,), lambda: ta.atr(b, 14), lambda: _columns.compute("Atr", (14.0,), n, None, o, h, l, c, v, None),
         lambda: talib.ATR(h, l, c, 14), 600),
        ("Rsi", (14.0,), lambda: ta.rsi(c, 14), lambda: _columns.compute("Rsi", (14.0,), n, None, None, None, None,
                                                                          c, None, None),
         lambda: talib.RSI(c, 14), 0),
    ]
    print(f"{n:,} bars, ns per value, min of {args.repeat} (process CPU time)\n")
    print(f"{'indicator':10} {'ta.fn':>8} {'native':>8} {'TA-Lib':>8} {'ta/TA-Lib':>10} {'native/TA-Lib':>14}")
    for name, _params, ours, native, theirs, settle in cases:
        a, t = np.asarray(ours()), theirs()
        both = ~np.isnan(a) & ~np.isnan(t)
        both[:settle] = False
        worst = np.max(np.abs(a[both] - t[both]) / np.maximum(np.maximum(np.abs(a[both]), np.abs(t[both])), 1))
        assert worst < 1e-9, f"{name}: values differ from TA-Lib by {worst:.3g}"
        t_ours, t_native, t_theirs = (best(f, args.repeat) * 1e9 / n for f in (ours, native, theirs))
        print(f"{name:10} {t_ours:8.2f} {t_native:8.2f} {t_theirs:8.2f} {t_ours / t_theirs:9.2f}x "
              f"{t_native / t_theirs:13.2f}x")


if __name__ == "__main__":
    main()
