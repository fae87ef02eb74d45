"""Indicators: our block update (Google Benchmark, ns per bar; the indicator runs over blocks of 4096 bars
as in a run) against TA-Lib's batch functions (ns per value) on the same bars, and a check that the values
agree after the warm-up. The headline cases and the mix also carry the figure of the update bar by bar.

The headline cases are the common indicators; those whose type is not built yet are listed as such
and skipped. The mix is 60 indicators of the built types that have a TA-Lib counterpart, run over each
block in turn (one pass), against the 60 batch calls.
"""

from __future__ import annotations

import json
import re
import subprocess
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

import synth

ROOT = Path(__file__).resolve().parent.parent
CACHED = 10_000  # bars of the in-cache variant: 480 KB of candles, within the second-level cache


@dataclass(frozen=True)
class Case:
    label: str
    ours: str                       # our type
    params: tuple[float, ...]
    function: str                   # TA-Lib function
    inputs: tuple[str, ...] = ("close",)
    kwargs: dict = field(default_factory=dict)
    pick: int | None = None         # TA-Lib output of a tuple result
    column: str = "value"           # our column: "value" or a named output
    settle: int = 0                 # bars after both warm-ups over which different starts may show
    level: bool = True              # False: a running total that starts elsewhere; compare its changes

    def line(self) -> str:
        return " ".join([self.label, self.ours, *map(repr, self.params)])


HLC = ("high", "low", "close")

# Where TA-Lib starts differently (ATR/NATR seed, KAMA's first value, MAMA's state) the comparison skips
# the bars over which that start still shows; the definitions coincide after it.
HEADLINE = [
    Case("Sma20", "Sma", (20,), "SMA", kwargs={"timeperiod": 20}),
    Case("Ema20", "Ema", (20,), "EMA", kwargs={"timeperiod": 20}),
    Case("Rsi14", "Rsi", (14,), "RSI", kwargs={"timeperiod": 14}, settle=600),
    Case("Atr14", "Atr", (14,), "ATR", HLC, {"timeperiod": 14}, settle=600),
    Case("BollingerBands20_2", "BollingerBands", (20, 2), "BBANDS",
         kwargs={"timeperiod": 20, "nbdevup": 2, "nbdevdn": 2, "matype": 0}, pick=0, column="upper"),
    Case("MacdIndicator12_26_9", "MacdIndicator", (12, 26, 9), "MACD",
         kwargs={"fastperiod": 12, "slowperiod": 26, "signalperiod": 9}, pick=0, column="macd", settle=600),
    Case("Adx14", "Adx", (14,), "ADX", HLC, {"timeperiod": 14}, column="adx", settle=600),
]


def _mix() -> list[Case]:
    out: list[Case] = []
    for n in (5, 10, 20, 50, 100, 200):
        out.append(Case(f"m_Sma{n}", "Sma", (n,), "SMA", kwargs={"timeperiod": n}))
        out.append(Case(f"m_Ema{n}", "Ema", (n,), "EMA", kwargs={"timeperiod": n}))
    for n in (10, 20, 50):
        out.append(Case(f"m_Wma{n}", "Wma", (n,), "WMA", kwargs={"timeperiod": n}))
    for n in (10, 20, 50):
        out.append(Case(f"m_Dema{n}", "Dema", (n,), "DEMA", kwargs={"timeperiod": n}))
        out.append(Case(f"m_Tema{n}", "Tema", (n,), "TEMA", kwargs={"timeperiod": n}))
        out.append(Case(f"m_Trima{n}", "Trima", (n,), "TRIMA", kwargs={"timeperiod": n}))
    for n in (5, 10):
        out.append(Case(f"m_T3_{n}", "T3", (n, 0.7), "T3", kwargs={"timeperiod": n, "vfactor": 0.7}))
    out.append(Case("m_Kama10", "Kama", (10, 2, 30), "KAMA", kwargs={"timeperiod": 10}, settle=600))
    out.append(Case("m_Mama", "Mama", (0.5, 0.05), "MAMA", kwargs={"fastlimit": 0.5, "slowlimit": 0.05}, pick=0,
                    column="mama", settle=600))
    for n in (14, 28):
        out.append(Case(f"m_MidPoint{n}", "MidPoint", (n,), "MIDPOINT", kwargs={"timeperiod": n}))
        out.append(Case(f"m_MidPrice{n}", "MidPrice", (n,), "MIDPRICE", ("high", "low"), {"timeperiod": n}))
    out.append(Case("m_Variance20", "Variance", (20,), "VAR", kwargs={"timeperiod": 20, "nbdev": 1}))
    for n in (10, 20):
        out.append(Case(f"m_StdDev{n}", "StdDev", (n,), "STDDEV", kwargs={"timeperiod": n, "nbdev": 1}))
    for n in (14, 28):
        out.append(Case(f"m_LinearRegression{n}", "LinearRegression", (n,), "LINEARREG", kwargs={"timeperiod": n}))
        out.append(Case(f"m_LinRegSlope{n}", "LinRegSlope", (n,), "LINEARREG_SLOPE", kwargs={"timeperiod": n}))
    out.append(Case("m_LinRegIntercept14", "LinRegIntercept", (14,), "LINEARREG_INTERCEPT", kwargs={"timeperiod": 14}))
    out.append(Case("m_LinRegAngle14", "LinRegAngle", (14,), "LINEARREG_ANGLE", kwargs={"timeperiod": 14}))
    for n in (14, 28):
        out.append(Case(f"m_Tsf{n}", "Tsf", (n,), "TSF", kwargs={"timeperiod": n}))
    out.append(Case("m_Rsi14", "Rsi", (14,), "RSI", kwargs={"timeperiod": 14}))
    for n in (14, 28):
        out.append(Case(f"m_Atr{n}", "Atr", (n,), "ATR", HLC, {"timeperiod": n}, settle=600))
    out.append(Case("m_Natr14", "Natr", (14,), "NATR", HLC, {"timeperiod": 14}, settle=600))
    out.append(Case("m_TrueRange", "TrueRange", (), "TRANGE", HLC))
    out.append(Case("m_AvgPrice", "AvgPrice", (), "AVGPRICE", ("open", "high", "low", "close")))
    out.append(Case("m_MedianPrice", "MedianPrice", (), "MEDPRICE", ("high", "low")))
    out.append(Case("m_TypicalPrice", "TypicalPrice", (), "TYPPRICE", HLC))
    out.append(Case("m_WeightedClose", "WeightedClose", (), "WCLPRICE", HLC))
    out.append(Case("m_Macd12_26_9", "MacdIndicator", (12, 26, 9), "MACD",
                    kwargs={"fastperiod": 12, "slowperiod": 26, "signalperiod": 9}, pick=0, column="macd", settle=600))
    out.append(Case("m_Adx14", "Adx", (14,), "ADX", HLC, {"timeperiod": 14}, column="adx", settle=600))
    out.append(Case("m_Adxr14", "Adxr", (14,), "ADXR", HLC, {"timeperiod": 14}, settle=600))
    out.append(Case("m_Stochastic14_3", "Stochastic", (14, 3), "STOCHF", HLC,
                    {"fastk_period": 14, "fastd_period": 3, "fastd_matype": 0}, pick=0, column="k"))
    out.append(Case("m_Cci20", "Cci", (20,), "CCI", HLC, {"timeperiod": 20}))
    out.append(Case("m_Mfi14", "Mfi", (14,), "MFI", HLC + ("volume",), {"timeperiod": 14}))
    # TA-Lib's OBV starts at the first volume, ours at 0: the same steps from the same bar on.
    out.append(Case("m_Obv", "Obv", (), "OBV", ("close", "volume"), level=False))
    out.append(Case("m_WilliamsR14", "WilliamsR", (14,), "WILLR", HLC, {"timeperiod": 14}))
    return out


MIX = _mix()
assert len(MIX) == 60, len(MIX)


def built_types() -> set[str]:
    names: set[str] = set()
    for f in (ROOT / "tarvel-core" / "src" / "built").glob("*.def"):
        names.update(re.findall(r"^TARVEL_BUILT\((\w+)\)", f.read_text(), re.M))
    return names


def outputs_of(type_name: str) -> tuple[str, ...]:
    """Named outputs of a type, from the catalogue table."""
    text = (ROOT / "tarvel-core" / "src" / "catalogue.def").read_text()
    m = re.search(r"TARVEL_TYPE\(" + type_name + r",[^\n]*\(([^()]*)\)\)", text)
    return tuple(re.findall(r'"(\w+)"', m.group(1))) if m else ()


# ------------------------------------------------------------------------------------------------

def talib_time(talib, case: Case, bars: dict, repeats: int, min_time: float) -> tuple[float, np.ndarray]:
    """Seconds per call (minimum over repeats of the mean of a batch of calls) and the values."""
    fn = getattr(talib, case.function)
    args = [bars[c] for c in case.inputs]
    out = fn(*args, **case.kwargs)
    t0 = time.perf_counter()
    fn(*args, **case.kwargs)
    once = time.perf_counter() - t0
    calls = max(1, int(min_time / max(once, 1e-9)))
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        for _ in range(calls):
            fn(*args, **case.kwargs)
        best = min(best, (time.perf_counter() - t0) / calls)
    values = np.asarray(out[case.pick] if case.pick is not None else out)
    return best, values


def agreement(ours: np.ndarray, theirs: np.ndarray, settle: int) -> dict:
    """Largest difference after both warm-ups (and the settle bars), relative to max(|a|, |b|, 1)."""
    ok_a, ok_b = ~np.isnan(ours), ~np.isnan(theirs)
    if not ok_a.any() or not ok_b.any():
        return {"compared": 0, "max_rel_diff": None, "first_ours": None, "first_talib": None}
    first_a, first_b = int(np.argmax(ok_a)), int(np.argmax(ok_b))
    start = max(first_a, first_b) + settle
    a, b = ours[start:], theirs[start:]
    both = ~np.isnan(a) & ~np.isnan(b)
    missing = int((~both).sum())
    a, b = a[both], b[both]
    scale = np.maximum(np.maximum(np.abs(a), np.abs(b)), 1.0)
    rel = np.abs(a - b) / scale
    return {"compared": int(a.size), "missing": missing, "max_rel_diff": float(rel.max()) if rel.size else None,
            "first_ours": first_a, "first_talib": first_b, "settle": settle}


def run(tool: Path, n: int, quick: bool, log) -> dict:
    import talib

    built = built_types()
    headline = [c for c in HEADLINE if c.ours in built]
    not_built = [c.ours for c in HEADLINE if c.ours not in built]
    mix = [c for c in MIX if c.ours in built]
    per_case = headline + ([] if quick else mix)
    bars = synth.candles(n, seed=7)
    res: dict = {"bars": n, "not_built": not_built, "talib_version": talib.__version__, "cases": [], "mix": None}
    with tempfile.TemporaryDirectory(prefix="tarvel-ind-") as tmp:
        tmpd = Path(tmp)
        synth.write_bars(tmpd / "bars.bin", bars)
        synth.write_bars(tmpd / "cached.bin", {k: v[:CACHED] for k, v in bars.items()})
        (tmpd / "cases.txt").write_text("".join(c.line() + "\n" for c in per_case))
        (tmpd / "mix.txt").write_text("".join(c.line() + "\n" for c in mix))
        (tmpd / "dump").mkdir()
        # Values first (the agreement check), then the timings.
        subprocess.run([str(tool), f"--bars={tmpd / 'bars.bin'}", f"--cases={tmpd / 'cases.txt'}",
                        f"--dump={tmpd / 'dump'}"], check=True)
        reps = 2 if quick else 3
        min_time = 0.05 if quick else 0.2
        res["gbench_context"] = None

        def ours(label: str, bars_file: str = "bars.bin") -> dict:
            """Google Benchmark of one case (or the mix): the minimum over repetitions, ns."""
            out = tmpd / "gb.json"
            done = subprocess.run([str(tool), f"--bars={tmpd / bars_file}", f"--cases={tmpd / 'cases.txt'}",
                            f"--mix={tmpd / 'mix.txt'}", f"--benchmark_filter=^{label}$",
                            f"--benchmark_repetitions={reps}", f"--benchmark_min_time={min_time}",
                            f"--benchmark_out={out}", "--benchmark_out_format=json"],
                           check=False, capture_output=True, text=True)
            if done.returncode != 0:
                raise RuntimeError(f"{tool.name} {label}: {done.stderr.strip()[-500:]}")
            gb = json.loads(out.read_text())
            if res["gbench_context"] is None:
                res["gbench_context"] = {k: gb["context"].get(k) for k in ("num_cpus", "mhz_per_cpu",
                                                                           "library_build_type")}
            runs = [b for b in gb["benchmarks"] if b.get("run_type") == "iteration"]
            return {k: min(b[k] for b in runs) * 1e9 for k in ("update", "bar") if k in runs[0]}

        # Each case is timed in our benchmark and right after in TA-Lib, so that both see about the
        # same load on the machine.
        log(f"  {len(per_case)} cases and the mix of {len(mix)}, {reps} repetitions each, ours then TA-Lib")
        for c in per_case:
            width = 1 + len(outputs_of(c.ours))
            raw = np.fromfile(tmpd / "dump" / f"{c.label}.f64").reshape(n, width)
            col = 0 if c.column == "value" else 1 + outputs_of(c.ours).index(c.column)
            ours_ns = ours(c.label)["update"]
            t_sec, theirs = talib_time(talib, c, bars, reps, min_time)
            row = {"label": c.label, "type": c.ours, "params": list(c.params), "talib": c.function,
                   "ours_ns": ours_ns, "talib_ns": t_sec / n * 1e9, "headline": c in headline,
                   **(agreement(raw[:, col], theirs, c.settle) if c.level
                      else agreement(np.diff(raw[:, col]), np.diff(theirs), c.settle))}
            row["ratio"] = row["ours_ns"] / row["talib_ns"]
            if row["headline"]:
                row["ours_ns_cached"] = ours(c.label, "cached.bin")["update"]
                row["ours_ns_bar_by_bar"] = ours(c.label + "/per_bar")["update"]
            res["cases"].append(row)

        if mix:
            m = ours("mix")
            total = sum(talib_time(talib, c, bars, reps, min_time / 4)[0] for c in mix)
            res["mix"] = {"count": len(mix), "ours_ns_per_bar": m["bar"], "ours_ns_per_update": m["update"],
                          "talib_ns_per_bar": total / n * 1e9, "talib_ns_per_value": total / n / len(mix) * 1e9}
            res["mix"]["ratio"] = res["mix"]["ours_ns_per_bar"] / res["mix"]["talib_ns_per_bar"]
            res["mix"]["ours_ns_per_bar_bar_by_bar"] = ours("mix/per_bar")["bar"]
    return res
