"""The benchmark suite: this engine side by side with TA-Lib, backtesting.py, backtrader, vectorbt and
orjson, on the same machine in the same run. Run it through scripts/bench.sh, which sets up the
environment and builds what is measured.

    python bench/suite.py [--quick] [--tool PATH] [--out bench/RESULTS.md]

Writes the figures to bench/results.json, the Markdown table to bench/RESULTS.md and the chart of
the ratios to bench/ratios.png. Quick mode runs smaller sizes and fewer repetitions.
"""

from __future__ import annotations

import argparse
import datetime as dt
import json
import os
import platform
import subprocess
import sys
import time
from pathlib import Path

BENCH = Path(__file__).resolve().parent
ROOT = BENCH.parent
sys.path.insert(0, str(BENCH))

import indicators  # noqa: E402
import perf_stages as prof  # noqa: E402
import report  # noqa: E402

PEERS = {"ta-lib": "talib", "backtesting": "backtesting", "backtrader": "backtrader", "vectorbt": "vectorbt",
         "orjson": "orjson", "tarvel-impact (ours)": "tarvel_impact"}

FULL = {"indicator_bars": 1_000_000, "crossover_sizes": [100_000, 1_000_000], "books_bars": 100_000,
        "heavy_bars": 1_000_000, "repeats": 3, "peer_repeats": {100_000: 2, 1_000_000: 1}, "profile": True,
        "sweep_bars": 100_000, "sweep_peer_points": 10}
QUICK = {"indicator_bars": 1_000_000, "crossover_sizes": [100_000], "books_bars": 20_000, "heavy_bars": 100_000,
         "repeats": 2, "peer_repeats": {100_000: 1}, "profile": False,
         "sweep_bars": 20_000, "sweep_peer_points": 2}


def log(msg: str) -> None:
    print(f"[{time.strftime('%H:%M:%S')}] {msg}", flush=True)


def machine() -> dict:
    model = "unknown CPU"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    mem = ""
    try:
        kib = int(next(l for l in Path("/proc/meminfo").read_text().splitlines() if l.startswith("MemTotal")).split()[1])
        mem = f"{kib / 1024 / 1024:.0f} GiB"
    except (OSError, StopIteration):
        pass
    return {"cpu": model, "cores": os.cpu_count(), "memory": mem, "kernel": platform.release(),
            "python": platform.python_version(), "date": dt.datetime.now(dt.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
            "load_start": os.getloadavg()}


def peer_versions() -> dict:
    out = {}
    for name, module in PEERS.items():
        done = subprocess.run([sys.executable, "-c", f"import {module} as m; print(getattr(m, '__version__', '?'))"],
                              capture_output=True, text=True)
        if done.returncode == 0:
            out[name] = {"ok": True, "version": done.stdout.strip().splitlines()[-1]}
        else:
            err = (done.stderr.strip().splitlines() or ["import failed"])[-1]
            out[name] = {"ok": False, "error": err[:200]}
    return out


def run_json(args: list[str], timeout: float) -> dict:
    """Runs a scenario script in its own process; its last stdout line is JSON."""
    try:
        done = subprocess.run([sys.executable, *args], capture_output=True, text=True, timeout=timeout, cwd=BENCH)
    except subprocess.TimeoutExpired:
        return {"error": f"timed out after {timeout:.0f} s"}
    if done.returncode != 0:
        tail = (done.stderr.strip().splitlines() or ["failed"])[-1]
        return {"error": tail[:300]}
    return json.loads(done.stdout.strip().splitlines()[-1])


def crossover(plan: dict, peers: dict) -> list[dict]:
    tools = [("ours", "tarvel-impact (ours)"), ("ours_columns", "tarvel-impact (ours)"), ("vectorbt", "vectorbt"),
             ("backtesting", "backtesting"), ("backtrader", "backtrader")]
    rows = []
    for n in plan["crossover_sizes"]:
        for tool, peer in tools:
            if not peers[peer]["ok"]:
                rows.append({"tool": tool, "bars": n, "error": f"not installed: {peers[peer]['error']}"})
                continue
            quick = tool in ("ours", "ours_columns", "vectorbt")
            reps = plan["repeats"] if quick else plan["peer_repeats"][n]
            # The quick tools run in three fresh processes and the fastest process is kept: on this machine a
            # whole process now and then runs at about half speed (seen on either core, with and without
            # address randomisation), which the repetitions inside one process cannot smooth out.
            processes = 3 if quick else 1
            log(f"  crossover: {tool}, {n:,} bars, {reps} run(s) in each of {processes} process(es)")
            r = min((run_json(["crossover.py", tool, str(n), str(reps)], timeout=900) for _ in range(processes)),
                    key=lambda x: x.get("total_cpu", float("inf")))
            r.setdefault("tool", tool)
            r.setdefault("bars", n)
            rows.append(r)
    return rows


def memory(plan: dict) -> dict:
    """What one run adds over its input, on both paths (bench/memory.py, a fresh process each)."""
    out = {}
    for which, n in (("books", plan["books_bars"]), ("books-columns", plan["books_bars"]),
                     ("candles", plan["crossover_sizes"][-1]), ("candles-columns", plan["crossover_sizes"][-1]),
                     ("heavy", plan["heavy_bars"])):
        log(f"  memory: {which}, {n:,} bars")
        out[f"{which}, {n:,} bars"] = run_json(["memory.py", which, str(n)], 900)
    return out


def profiles(plan: dict) -> dict:
    why = prof.available()
    if why:
        return {"unavailable": why}
    out = {}
    jobs = [("crossover", plan["crossover_sizes"][-1], 3, None)]
    jobs += [("books", plan["books_bars"], 4, m) for m in ("orderbook_walk", "linear_impact", "square_root")]
    jobs += [("heavy", plan["heavy_bars"], 2, None)]
    for which, n, loops, model in jobs:
        key = which if model is None else f"books/{model}"
        log(f"  profile: {key}, {n:,} bars")
        try:
            shares = prof.inclusive([sys.executable, str(BENCH / "engine_scenarios.py"), "profile", which, str(n),
                                     str(loops)] + ([model] if model else []))
            out[key] = {"bars": n, "shares": shares, "stages": prof.stages(shares)}
        except subprocess.CalledProcessError as e:
            out[key] = {"error": str(e)[:200]}
    return out


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--quick", action="store_true", help="smaller sizes, fewer repetitions (about 2 minutes)")
    ap.add_argument("--tool", default=str(ROOT / "build" / "h-bench" / "bench" / "tarvel_indicator_cases_bench"),
                    help="the indicator benchmark executable")
    ap.add_argument("--out", default=str(BENCH / "RESULTS.md"))
    args = ap.parse_args()
    plan = QUICK if args.quick else FULL
    started = time.perf_counter()
    results: dict = {"mode": "quick" if args.quick else "full", "plan": plan, "machine": machine()}
    log(f"machine: {results['machine']['cpu']}, {results['machine']['cores']} cores, "
        f"load average {results['machine']['load_start'][0]:.2f}")
    results["peers"] = peers = peer_versions()
    for name, p in peers.items():
        log(f"  {name}: {p['version'] if p['ok'] else 'NOT AVAILABLE: ' + p['error']}")

    log("1. indicators")
    tool = Path(args.tool)
    if not peers["ta-lib"]["ok"]:
        results["indicators"] = {"error": f"TA-Lib not installed: {peers['ta-lib']['error']}"}
    elif not tool.is_file():
        results["indicators"] = {"error": f"{tool} is not built (configure with -DTARVEL_BUILD_BENCH=ON)"}
    else:
        results["indicators"] = indicators.run(tool, plan["indicator_bars"], args.quick, log)

    log("2. SMA crossover")
    results["crossover"] = crossover(plan, peers)

    log(f"3. book impact, {plan['books_bars']:,} bars")
    results["books"] = run_json(["engine_scenarios.py", "books", str(plan["books_bars"]), str(plan["repeats"])], 900)

    log(f"4. indicator-heavy, {plan['heavy_bars']:,} bars")
    results["heavy"] = run_json(["engine_scenarios.py", "heavy", str(plan["heavy_bars"]), str(plan["repeats"])], 900)

    log("6. tarvel_impact.ta from Python")
    if peers["ta-lib"]["ok"]:
        results["ta"] = run_json(["ta_bench.py", "--bars", str(plan["indicator_bars"]), "--repeat",
                                  str(plan["repeats"] + 2), "--json"], 900)
    else:
        results["ta"] = {"error": f"TA-Lib not installed: {peers['ta-lib']['error']}"}

    log("7. memory")
    results["memory"] = memory(plan)

    log("8. parameter sweeps")
    if all(peers[p]["ok"] for p in ("vectorbt", "backtesting")):
        results["sweep"] = run_json(["sweep_bench.py", "--bars", str(plan["sweep_bars"]), "--peer-points",
                                     str(plan["sweep_peer_points"])], 1800)
    else:
        results["sweep"] = {"error": "vectorbt or backtesting.py is not installed"}

    if plan["profile"]:
        log("where the time goes: profiles")
        results["profiles"] = profiles(plan)
    else:
        results["profiles"] = {"skipped": "quick mode"}

    results["machine"]["load_end"] = os.getloadavg()
    results["elapsed_s"] = time.perf_counter() - started
    out = Path(args.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    (out.parent / "results.json").write_text(json.dumps(results, indent=1) + "\n")
    report.write(results, out, out.parent / "ratios.png")
    log(f"done in {results['elapsed_s']:.0f} s: {out}, {out.parent / 'ratios.png'}")


if __name__ == "__main__":
    main()
