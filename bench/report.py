"""RESULTS.md and the ratio chart from the suite's results."""

from __future__ import annotations

from pathlib import Path

# Targets, each as a speed-up of ours over the peer (peer time / our time, higher is better).
TARGETS = {
    "indicators": 1 / 1.5,   # our block update within 1.5x of TA-Lib's batch loop per value
    "backtesting": 100.0,
    "backtrader": 100.0,
    "vectorbt": 1.0,
    "parse": 4.0,            # run / orjson.loads at most 0.25 (texts with books)
    "parse_candles": 2.5,    # run / orjson.loads at most 0.4 (candle texts)
}
# Our parse rate of candle texts before the fast reader (MB/s, bench of 2026-12-12): 100,000 and 1,000,000 bars.
PARSE_BEFORE_MBS = {100_000: 323.0, 1_000_000: 241.0}
# The book scenario's JSON command when the column entry was asked for (708.4 ms, same bench).
BOOKS_JSON_BEFORE_S = 0.7084
MEMORY_TARGET = 1.5  # what a run adds over its input, at most this times the data's binary records
PEER_NAMES = {"vectorbt": "vectorbt", "backtesting": "backtesting.py", "backtrader": "backtrader"}
# The column path (backtest from a DataFrame, no JSON text): speed-up over each peer, end to end.
COLUMN_TARGETS = {"vectorbt": 1.0, "backtesting": 50.0, "backtrader": 500.0}
BOOK_COLUMN_TARGET = 10.0  # books and prints from arrays against the JSON path
TOOL_NAMES = {**PEER_NAMES, "ours": "ours (JSON)", "ours_columns": "ours (columns)"}


def fmt(x, digits: int = 3) -> str:
    if x is None:
        return "n/a"
    if isinstance(x, int):
        return f"{x:,}"
    if abs(x) >= 1000:
        return f"{x:,.0f}"
    return f"{x:.{digits}g}"


def added_text(res: dict) -> str:
    """What one command added to the resident set over its input, when the scenario measured it."""
    added = res.get("command_added_mib")
    return "" if added is None else f"; one command alone adds {added:,.0f} MiB to its input"


def ms(seconds) -> str:
    return "n/a" if seconds is None else f"{seconds * 1e3:,.1f}"


def verdict(speedup: float | None, target: float) -> str:
    if speedup is None:
        return "not measured"
    return "met" if speedup >= target else "**short**"


def bars_label(n: int) -> str:
    return f"{n / 1e6:g}M" if n >= 1_000_000 else f"{n / 1e3:g}k"


def agrees(c: dict) -> str:
    ok = c.get("compared", 0) > 0 and not c.get("missing") and c["max_rel_diff"] is not None and c["max_rel_diff"] <= 1e-9
    return "yes" if ok else "**NO**"


def column_cell(r: dict) -> str:
    """The column path's time, shown only when its report equals the JSON path's."""
    if "columns_s" not in r:
        return "n/a"
    if not r.get("columns_same_report"):
        return "**report differs**"
    return f"{ms(r['columns_s'])} (yes)"


def crossover_rows(res: dict) -> dict:
    by = {}
    for r in res.get("crossover", []):
        by.setdefault(r["bars"], {})[r["tool"]] = r
    return by


def summary(res: dict) -> list[tuple[str, str, float | None, float, str]]:
    """(target, measured text, speed-up, target speed-up, chart label) rows."""
    out = []
    ind = res.get("indicators", {})
    for c in ind.get("cases", []):
        if c.get("headline"):
            out.append((f"{c['label']}: our update within 1.5x of TA-Lib {c['talib']} per value",
                        f"{c['ratio']:.2f}x TA-Lib's time", 1 / c["ratio"], TARGETS["indicators"],
                        f"{c['label']} vs TA-Lib"))
    if ind.get("mix"):
        m = ind["mix"]
        out.append((f"one pass of {m['count']} mixed indicators within 1.5x of the {m['count']} TA-Lib calls",
                    f"{m['ratio']:.2f}x TA-Lib's time", 1 / m["ratio"], TARGETS["indicators"],
                    f"mix of {m['count']} vs TA-Lib"))
    by = crossover_rows(res)
    out += crossover_targets(by, "ours", TARGETS, "SMA crossover", "crossover")
    out += crossover_targets(by, "ours_columns", COLUMN_TARGETS, "SMA crossover from a DataFrame (column path)",
                             "columns")
    b = res.get("books", {})
    if b and "error" not in b:
        walk = b["models"]["orderbook_walk"]
        if walk.get("columns_s") and walk.get("columns_same_report"):
            s = walk["full_s"] / walk["columns_s"]
            out.append((f"{b['bars']:,} bars, 20-level books and prints from arrays: at least {BOOK_COLUMN_TARGET:g}x "
                        "faster than the JSON path (in this run)", f"{s:.1f}x faster", s, BOOK_COLUMN_TARGET,
                        f"books {bars_label(b['bars'])}: columns vs JSON"))
            if b["bars"] == 100_000:
                s = BOOKS_JSON_BEFORE_S / walk["columns_s"]
                out.append((f"{b['bars']:,} bars, 20-level books and prints from arrays: at least {BOOK_COLUMN_TARGET:g}x "
                            f"faster than the JSON path of the issue ({BOOKS_JSON_BEFORE_S * 1000:.1f} ms, earlier run)",
                            f"{s:.1f}x faster", s, BOOK_COLUMN_TARGET, "books 100k: columns vs JSON before"))
    for label, run_s, loads_s, _, _ in parse_rows(res):
        if run_s and loads_s:
            books = label.startswith("books")
            limit = 0.25 if books else 0.4
            out.append((f"run / orjson.loads at most {limit:g} ({label})", f"{run_s / loads_s:.2f}", loads_s / run_s,
                        TARGETS["parse" if books else "parse_candles"], f"parse: {label}"))
    for n, o in sorted((n, r.get("ours")) for n, r in by.items()):
        if o and "error" not in o and o.get("parse_only_s") and n in PARSE_BEFORE_MBS:
            rate = o["text_mb"] / o["parse_only_s"]
            s = rate / PARSE_BEFORE_MBS[n]
            out.append((f"candle text, {n:,} bars, read at least 3x faster than before the fast reader "
                        f"({PARSE_BEFORE_MBS[n]:.0f} MB/s)", f"{rate:,.0f} MB/s", s, 3.0,
                        f"parse rate {bars_label(n)} candles vs before"))
    h = res.get("heavy", {})
    p = res.get("profiles", {}).get("heavy", {}).get("stages")
    if h and "error" not in h and h.get("parse_s"):
        share = h["parse_s"] / h["cpu"]["engine"]
        out.append((f"parse share of the heavy scenario below 25 % ({h['bars']:,} bars)", f"{share * 100:.0f} %",
                    0.25 / share, 1.0, "heavy: parse share"))
    mem = res.get("memory", {})
    for key, r in sorted(mem.items()):
        if isinstance(r, dict) and r.get("ratio"):
            out.append((f"memory, {key}: the run adds at most {MEMORY_TARGET:g}x the data's binary records",
                        f"{r['ratio']:.2f}x ({r['added_mib']:,.0f} MiB over {r['binary_mib']:,.0f} MiB)",
                        MEMORY_TARGET / r["ratio"], 1.0, f"memory: {key}"))
    tb = res.get("ta", {})
    for r in tb.get("headline", []):
        out.append((f"ta.{r['name'].lower()} from Python within 1.5x of TA-Lib per value", f"{r['ratio']:.2f}x TA-Lib's time",
                    1 / r["ratio"], 1 / 1.5, f"ta.{r['name'].lower()} vs TA-Lib"))
    if tb.get("mix"):
        m = tb["mix"]
        r = m["total_ours_ns"] / m["total_talib_ns"]
        out.append((f"ta.compute over the {len(m['cases'])} mixed functions from Python within 1.5x of TA-Lib (sum of "
                    "the times)", f"{r:.2f}x TA-Lib's time", 1 / r, 1 / 1.5, f"ta: mix of {len(m['cases'])} vs TA-Lib"))
    sw = res.get("sweep", {})
    if sw and "error" not in sw:
        cores = sw["cores"]
        ours = sw["points"] / sw["ours_s"][str(cores)]
        for tool, key, points in (("vectorbt", "vectorbt_s", sw["points"]),
                                  ("backtesting.py", "backtesting_s", sw.get("backtesting_points"))):
            if key in sw:
                s = ours / (points / sw[key])
                out.append((f"sweep, {sw['points']}-point SMA grid, {sw['bars']:,} bars: more sets/s than {tool}",
                            f"{ours:.1f} vs {points / sw[key]:.2f} sets/s", s, 1.0, f"sweep vs {tool}"))
        out.append((f"sweep: 1 -> {cores} cores within 80 % of linear", f"{sw['scaling'] * 100:.0f} % of linear",
                    sw["scaling"] / 0.8, 1.0, f"sweep scaling to {cores} cores"))
    return out


def crossover_targets(by: dict, which: str, targets: dict, title: str, short: str) -> list[tuple]:
    """Summary rows of our crossover run `which` against every peer, end to end."""
    out = []
    for n in sorted(by):
        ours = by[n].get(which)
        for tool in ("backtesting", "backtrader", "vectorbt"):
            peer = by[n].get(tool)
            if not ours or not peer or "error" in ours or "error" in peer:
                continue
            s = peer["total_cpu"] / ours["total_cpu"]
            target = targets[tool]
            want = f"at least {target:g}x faster than" if target > 1 else "faster than"
            out.append((f"{title}, {n:,} bars: {want} {PEER_NAMES[tool]} end to end",
                        f"{s:.1f}x faster" if s >= 1 else f"{1 / s:.1f}x slower", s, target,
                        f"{short} {bars_label(n)} bars vs {PEER_NAMES[tool]}"))
    return out


def parse_rows(res: dict) -> list[tuple]:
    """(text, run seconds, orjson.loads seconds, parse-only seconds, MB) for every command text measured."""
    rows = []
    by = crossover_rows(res)
    for n in sorted(by):
        o = by[n].get("ours")
        if o and "error" not in o:
            rows.append((f"candles only, {n:,} bars, {o['text_mb']:.0f} MB", o["cpu"]["engine"], o.get("orjson_loads_s"),
                         o.get("parse_only_s"), o["text_mb"]))
    b = res.get("books", {})
    if b and "error" not in b:
        rows.append((f"books + prints, {b['bars']:,} bars, {b['text_mb']:.0f} MB", b["models"]["orderbook_walk"]["full_s"],
                     b["orjson_loads_s"], b["parse_s"], b["text_mb"]))
    h = res.get("heavy", {})
    if h and "error" not in h:
        rows.append((f"candles + derivatives, {h['bars']:,} bars, {h['text_mb']:.0f} MB", h["cpu"]["engine"],
                     h["orjson_loads_s"], h["parse_s"], h["text_mb"]))
    return rows


def chart(rows, path: Path) -> None:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    rows = [r for r in rows if r[2] is not None]
    if not rows:
        return
    labels = [r[4] for r in rows]
    values = [r[2] for r in rows]
    targets = [r[3] for r in rows]
    fig, ax = plt.subplots(figsize=(9, 0.45 * len(rows) + 1.6))
    y = range(len(rows))
    colors = ["tab:green" if v >= t else "tab:red" for v, t in zip(values, targets)]
    ax.barh(list(y), values, color=colors, alpha=0.8)
    ax.scatter(targets, list(y), marker="|", s=400, linewidths=2.5, color="black", zorder=3,
               label="target (green: met, red: short)")
    for yi, v in zip(y, values):
        ax.text(v * 1.08, yi - 0.28, f"{v:.2g}x", va="center", fontsize=8)
    ax.axvline(1.0, color="grey", lw=0.8, ls="--")
    ax.set_xscale("log")
    ax.set_yticks(list(y))
    ax.set_yticklabels(labels, fontsize=8)
    ax.invert_yaxis()
    ax.set_xlabel("speed-up over the peer: peer time / our time (log scale, higher is better)")
    ax.set_title("tarvel-impact against its peers, same machine, same run", fontsize=10)
    ax.legend(loc="lower right", fontsize=8)
    lo = min(min(values), min(targets)) / 2
    hi = max(max(values), max(targets)) * 3
    ax.set_xlim(lo, hi)
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def section(add, title: str, part: dict) -> bool:
    """Adds a section's title; when the suite did not measure the part, says why and answers False."""
    add(title)
    add("")
    if part and "error" not in part:
        return True
    add(f"Not measured: {part.get('error', 'not run') if part else 'not run'}.")
    add("")
    return False


def write(res: dict, path: Path, png: Path) -> None:
    m = res["machine"]
    L: list[str] = []
    add = L.append
    add("# Benchmark results")
    add("")
    add(f"Machine: {m['cpu']}, {m['cores']} cores, {m['memory']}, Linux {m['kernel']}, Python {m['python']}. "
        f"Date: {m['date']}. Mode: {res['mode']} (`./scripts/bench.sh{' --quick' if res['mode'] == 'quick' else ''}`), "
        f"{res['elapsed_s'] / 60:.1f} minutes.")
    add(f"Load average at the start {m['load_start'][0]:.2f} / {m['load_start'][1]:.2f} / {m['load_start'][2]:.2f}, "
        f"at the end {m['load_end'][0]:.2f} / {m['load_end'][1]:.2f} / {m['load_end'][2]:.2f}: the machine is shared "
        "with builds and test runs, so times are process CPU time (user + system) and each is the minimum over "
        "the repetitions; every ratio below was measured side by side in this run.")
    if res.get("rerun"):
        add(res["rerun"])
    add("")
    add("| peer | version |")
    add("|---|---|")
    for name, p in res["peers"].items():
        add(f"| {name} | {p['version'] if p['ok'] else 'not installed here: ' + p['error']} |")
    add("")

    rows = summary(res)
    add("## Targets")
    add("")
    add("| target | measured | speed-up over the peer | target speed-up | verdict |")
    add("|---|---|---|---|---|")
    for target, measured, s, t, _ in rows:
        add(f"| {target} | {measured} | {fmt(s)} | {fmt(t)} | {verdict(s, t)} |")
    add("")
    add(f"![ratios]({png.name})")
    add("")

    # 1 ---------------------------------------------------------------------------------------------
    ind = res.get("indicators", {})
    add("## 1. Indicators")
    add("")
    if "error" in ind:
        add(f"Not measured: {ind['error']}")
    else:
        add(f"{ind['bars']:,} bars (one seeded random walk). Ours: the indicator's block update over blocks of "
            "4,096 bars (the columns of candles and closes, as a run and `ta` hand them), Google Benchmark, ns "
            "per bar; beside it the virtual `update` called bar by bar with a candle-only context. TA-Lib "
            f"{ind['talib_version']}: the batch function called from Python on the same arrays, ns per value "
            "(output allocation included). Agreement: the largest difference relative to max(|a|, |b|, 1) "
            "over every bar after both warm-ups (and, where TA-Lib seeds differently, 600 more bars).")
        add("")
        if ind["not_built"]:
            add("Not built yet, so not measured: " + ", ".join(ind["not_built"]) + ".")
            add("")
        add("| indicator | ours ns/value | TA-Lib ns/value | ours / TA-Lib | ours on 10k bars (in cache) | "
            "ours bar by bar | bars compared | max rel. diff | agree (1e-9)? |")
        add("|---|---|---|---|---|---|---|---|---|")
        for c in ind["cases"]:
            if c["headline"]:
                add(f"| {c['label']} ({c['talib']}) | {c['ours_ns']:.2f} | {c['talib_ns']:.2f} | {c['ratio']:.2f} | "
                    f"{fmt(c.get('ours_ns_cached'))} | {fmt(c.get('ours_ns_bar_by_bar'))} | {c['compared']:,} | "
                    f"{fmt(c['max_rel_diff'], 2)} | {agrees(c)} |")
        mx = ind.get("mix")
        if mx:
            add(f"| one pass of {mx['count']} mixed (per bar) | {mx['ours_ns_per_bar']:.1f} | "
                f"{mx['talib_ns_per_bar']:.1f} | {mx['ratio']:.2f} | | {fmt(mx.get('ours_ns_per_bar_bar_by_bar'))} "
                "| | | |")
            add(f"| the same, per value | {mx['ours_ns_per_update']:.2f} | {mx['talib_ns_per_value']:.2f} | "
                f"{mx['ratio']:.2f} | | | | | |")
        add("")
        add("The in-cache column runs the same block loop over the first 10,000 bars only (480 KB of candles).")
        add("")
        detail = [c for c in ind["cases"] if not c["headline"]]
        if detail:
            worst = max(d["max_rel_diff"] or 0 for d in detail)
            add(f"<details><summary>The {len(detail)} mixed indicators one by one (largest relative difference "
                f"from TA-Lib over all of them: {worst:.2g})</summary>")
            add("")
            add("| indicator | TA-Lib | ours ns/update | TA-Lib ns/value | ratio | max rel. diff | agree (1e-9)? |")
            add("|---|---|---|---|---|---|---|")
            for c in detail:
                add(f"| {c['type']} {' '.join(fmt(p) for p in c['params'])} | {c['talib']} | {c['ours_ns']:.2f} | "
                    f"{c['talib_ns']:.2f} | {c['ratio']:.2f} | {fmt(c['max_rel_diff'], 2)} | {agrees(c)} |")
            add("")
            add("</details>")
            add("")

    # 2 ---------------------------------------------------------------------------------------------
    add("## 2. SMA(10/50) crossover")
    add("")
    add("Long only, signal on the close, fill at the next open, 10 bps on both legs, all in with the fee "
        "included (q = cash / (open x 1.001), fractional), capital 1,000,000. Ours: from a Python dict with "
        "the candles in positional form: orjson.dumps, `command`, orjson.loads of the report. Peers: from a "
        "pandas DataFrame (built before the clock), computing their own averages. Each tool runs in its own "
        "process; peak memory is that process's resident high-water mark during the timed work.")
    add("")
    add("How each tool was set up to follow the same rules:")
    add("")
    add("- ours: `Sma` 10 and 50, entry `cross_above`, exit `cross_below`, market orders at the next open, "
        "`fixed_fraction` 1/1.001, `taker_bps` 10, `linear_impact` with coef 0 and no books, so a fill takes "
        "the whole quantity (the candles carry a volume of 1e12) at exactly the next open. The engine rounds "
        "the filled quantity to 1e-8; the prices lie on a 1e-8 grid so no price is rounded.")
    add("- backtesting.py: `FractionalBacktest` (whole units of 1e-8 share), `commission=0.001` (charged on "
        "both legs), `buy(size=1 - 2**-53)`, which spends the available cash less the commission, market "
        "orders at the next open (`trade_on_close=False`), `finalize_trades=False`, averages from pandas' "
        "rolling mean, the crossing written out with the same comparisons as ours.")
    add("- backtrader: `Cerebro(cheat_on_open=True)` and `broker.set_coo(True)`: the signal is taken in "
        "`next()` at the close, the order placed in `next_open()` of the next bar and filled at its open, "
        "sized cash / (open x 1.001) x (1 - 1e-12) (it refuses an order that exceeds the cash by a rounding "
        "error); `setcommission(commission=0.001)`; `bt.indicators.SMA`; `stdstats=False`.")
    add("- vectorbt: `MA.run`, `crossed_above` / `crossed_below` shifted one bar, "
        "`Portfolio.from_signals(price=open, fees=0.001, size=inf, direction='longonly')`; numba compiles in a "
        "warm-up run on 2,000 bars before the clock starts.")
    add("- The one mismatch that could not be removed: the engine's `fixed_fraction` 1 buys cash / open and "
        "pays the fee on top (the cash goes slightly negative); vectorbt refuses any order whose value and fee "
        "exceed the cash, so every tool spends the cash including the fee, which the engine does with "
        "`fixed_fraction` 1/1.001. Left over: the quantity roundings (the engine to the nearest 1e-8, "
        "backtesting.py down to 1e-8, backtrader 1e-12 short) and the sums in the averages, all far below "
        "1e-9 of the final equity. Ties between the averages would be read differently by vectorbt (it "
        "needs a bar strictly below before a crossing); this data has none, as the equal trade counts show.")
    add("")
    add("Same results first (trades counts entries, the open one included; final equity is cash + position "
        "x last close):")
    add("")
    add("| bars | tool | trades | final equity | rel. diff from ours | same? |")
    add("|---|---|---|---|---|---|")
    by = crossover_rows(res)
    for n in sorted(by):
        ours = by[n].get("ours", {})
        for tool, r in by[n].items():
            if "error" in r:
                add(f"| {n:,} | {tool} | {r['error']} | | | |")
                continue
            rel = abs(r["final_equity"] - ours["final_equity"]) / abs(ours["final_equity"]) if "final_equity" in ours else None
            same = rel is not None and rel <= 1e-9 and r["trades"] == ours.get("trades") and not r.get("canceled_orders")
            add(f"| {n:,} | {TOOL_NAMES.get(tool, tool)} | {r['trades']:,} | {r['final_equity']:,.6f} | "
                f"{fmt(rel, 2)} | {'yes' if same else '**NO**'} |")
    add("")
    add("| bars | tool | stages (ms) | total ms | ns/bar | ours faster by | by our engine stage alone | peak MiB (before) |")
    add("|---|---|---|---|---|---|---|---|")
    for n in sorted(by):
        ours = by[n].get("ours", {})
        for tool, r in by[n].items():
            if "error" in r:
                continue
            stages = ", ".join(f"{k} {ms(v)}" for k, v in r["cpu"].items())
            ratio = r["total_cpu"] / ours["total_cpu"] if "total_cpu" in ours else None
            engine = r["total_cpu"] / ours["cpu"]["engine"] if "cpu" in ours else None
            add(f"| {n:,} | {TOOL_NAMES.get(tool, tool)} | {stages} | {ms(r['total_cpu'])} | "
                f"{r['total_cpu'] / n * 1e9:,.0f} | {'' if tool == 'ours' else fmt(ratio) + 'x'} | "
                f"{'' if tool == 'ours' else fmt(engine) + 'x'} | {r['peak_mib']:,.0f} ({r['rss_before_mib']:,.0f}) |")
    add("")

    # 3 ---------------------------------------------------------------------------------------------
    b = res.get("books", {})
    add("## 3. Book impact")
    add("")
    if "error" in b or not b:
        add(f"Not measured: {b.get('error', 'no result')}")
    else:
        n = b["bars"]
        add(f"{n:,} bars, each with a {b['levels']}-level book per side and {b['prints_per_bar']} trade prints "
            f"({b['text_mb']:.0f} MB of command text). Entry whenever flat, exit two bars after the entry fill, "
            f"fixed quantity {b['qty']}: every fill takes {b['levels_walked'][0]} to {b['levels_walked'][1]} levels "
            "of the book it meets. Parse: a specification the run refuses after reading the whole text "
            "(participation_cap 0). Loop and fills: the profile's shares of the full command (see 'Where the "
            "time goes'); the subtraction estimates beside them (a never-holding entry rule minus the parse, the "
            "full run minus the never-holding one, median over interleaved rounds) are shown to make the point "
            "that on this machine they drown in run-to-run noise.")
        add("")
        add("| model | trades | fills | command ms | parse ns/bar | loop ns/bar (profile) | ns/fill (profile) | "
            "subtraction: loop ns/bar, ns/fill | avg slippage bps | column path ms (same report?) |")
        add("|---|---|---|---|---|---|---|---|---|---|")
        profs = res.get("profiles", {})
        for name, r in b["models"].items():
            p = profs.get(f"books/{name}", {}).get("stages")
            loop = p["loop"] * r["full_s"] / n * 1e9 if p else None
            fill = p["fills"] * r["full_s"] / r["fills"] * 1e9 if p and r["fills"] else None
            sub_fill = r["fills_s"] / r["fills"] * 1e9 if r["fills"] else None
            add(f"| {name} | {r['trades']:,} | {r['fills']:,} | {ms(r['full_s'])} | {b['parse_s'] / n * 1e9:,.0f} | "
                f"{fmt(loop)} | {fmt(fill)} | {b['loop_s'] / n * 1e9:,.0f}, {fmt(sub_fill)} | "
                f"{r['avg_slippage_bps']:.2f} | {column_cell(r)} |")
        add("")
        add(f"Parse rate: {b['text_mb'] / b['parse_s']:,.0f} MB/s of command text. Peak memory of the process: "
            f"{b['peak_mib']:,.0f} MiB{added_text(b)}.")
        add("")

    # 4 ---------------------------------------------------------------------------------------------
    h = res.get("heavy", {})
    add("## 4. Indicator-heavy")
    add("")
    if "error" in h or not h:
        add(f"Not measured: {h.get('error', 'no result')}")
    else:
        n = h["bars"]
        reasons = ", ".join(f"{k} {v}" for k, v in sorted(h["exit_reasons"].items()))
        add(f"{n:,} bars with a derivatives observation each ({h['text_mb']:.0f} MB), {h['indicators']} indicators "
            f"(the mix of scenario 1), a rule tree of {h['rule_nodes']} nodes, stop loss, take profit, trailing "
            f"stop and funding. {h['trades']:,} trades (exits: {reasons}).")
        add("")
        add("| stage | ms | ns/bar |")
        add("|---|---|---|")
        for k, v in h["cpu"].items():
            add(f"| {k} | {ms(v)} | {v / n * 1e9:,.0f} |")
        add(f"| end to end | {ms(h['total_cpu'])} | {h['total_cpu'] / n * 1e9:,.0f} |")
        if "columns_s" in h:
            shown = (f"{ms(h['columns_s'])} | {h['columns_s'] / n * 1e9:,.0f}" if h.get("columns_same_report")
                     else "**report differs** | n/a")
            add(f"| end to end, column path (backtest from arrays, no JSON text) | {shown} |")
        p = res.get("profiles", {}).get("heavy", {}).get("stages")
        eng = h["cpu"]["engine"]
        add(f"| of the engine: parse (refused run) | {ms(h['parse_s'])} | {h['parse_s'] / n * 1e9:,.0f} |")
        if p:
            add(f"| of the engine: bar loop (profile share) | {ms(p['loop'] * eng)} | {p['loop'] * eng / n * 1e9:,.0f} |")
            add(f"| of the engine: report (profile share) | {ms(p['report'] * eng)} | {p['report'] * eng / n * 1e9:,.0f} |")
        mx = res.get("indicators", {}).get("mix")
        if mx and p:
            add("")
            add(f"The {mx['count']} indicators alone cost {mx['ours_ns_per_bar']:.0f} ns per bar (scenario 1); the "
                f"bar loop costs {p['loop'] * eng / n * 1e9:,.0f} ns per bar, so storing the values, the rules, "
                f"the risk checks and funding add about {p['loop'] * eng / n * 1e9 - mx['ours_ns_per_bar']:,.0f} ns "
                "per bar.")
        add("")
        add(f"Peak memory: {h['peak_mib']:,.0f} MiB (before the run {h['rss_before_mib']:,.0f} MiB){added_text(h)}.")
        add("")

    # 5 ---------------------------------------------------------------------------------------------
    add("## 5. Parse: the run command against orjson.loads of the same text")
    add("")
    add("Our whole `run` (parse, simulation and report) divided by orjson.loads of the same command text "
        "(Python's fastest parser doing only the parse, garbage collector paused). Target: at most 0.25. "
        "'Our parse alone' is the refused run (the text read and released, nothing simulated).")
    add("")
    add("| text | run ms | orjson.loads ms | run / loads | verdict | our parse alone / loads | our parse MB/s |")
    add("|---|---|---|---|---|---|---|")
    for label, run_s, loads_s, parse_s, mb in parse_rows(res):
        r = run_s / loads_s if run_s and loads_s else None
        p = parse_s / loads_s if parse_s and loads_s else None
        add(f"| {label} | {ms(run_s)} | {ms(loads_s)} | {fmt(r)} | "
            f"{'met' if r is not None and r <= 0.25 else '**short**'} | {fmt(p)} | {fmt(mb / parse_s if parse_s else None)} |")
    add("")

    # where the time goes ------------------------------------------------------------------------------
    profs = res.get("profiles", {})
    add("## Where the time goes")
    add("")
    if "unavailable" in profs or "skipped" in profs:
        add(f"No profile: {profs.get('unavailable') or profs.get('skipped')}.")
    else:
        add("Share of the binding's `command` per stage, from perf with DWARF call stacks, recording only "
            "while the command runs (each sample counts for every function on its stack; a stage's precision "
            "is about one over the square root of its samples): parse text (JSON text to a generic value), read records "
            "(generic value to candles, books, prints), loop (checks, indicators, rules, risk, equity), fills "
            "(sizing, filling and booking entries and signal exits), report (metrics and text), teardown "
            "(releasing the parsed value and records), to str (the response into a Python str).")
        add("")
        keys = ["parse_text", "read_records", "loop", "fills", "report", "teardown", "to_str"]
        add("| command | bars | samples (approx.) | " + " | ".join(k.replace("_", " ") for k in keys) + " |")
        add("|---|---|---|" + "---|" * len(keys))
        for name, p in profs.items():
            if "stages" in p and p["stages"]:
                add(f"| {name} | {p['bars']:,} | {p['shares'].get('samples', 0):,} | "
                    + " | ".join(f"{p['stages'][k] * 100:.1f}%" for k in keys) + " |")
            else:
                add(f"| {name} | | | {p.get('error', 'no samples')} |")
        add("")
    tb = res.get("ta", {})
    if section(add, "## 6. Indicators from Python: `tarvel_impact.ta`", tb):
        add(f"`bench/ta_bench.py --json`, {tb['mix']['bars']:,} bars of a seeded random walk as numpy arrays. Ours: the "
            "`ta` function from Python (argument reading, column checks, the block loop, the result array); "
            "'native' is the column module's entry alone. TA-Lib: its function on the same arrays. Process CPU "
            "time per value, the minimum over the repetitions, output allocation included on both sides; the values "
            "agree (1e-9 relative after both warm-ups) before any time is shown.")
        add("")
        add("| indicator | ta function ns/value | native ns/value | TA-Lib ns/value | ta / TA-Lib |")
        add("|---|---|---|---|---|")
        for r in tb["headline"]:
            add(f"| {r['name']} | {r['ours_ns']:.2f} | {r['native_ns']:.2f} | {r['talib_ns']:.2f} | {r['ratio']:.2f} |")
        add("")
        m = tb["mix"]
        add(f"<details><summary>The {len(m['cases'])} mixed functions of section 1 through `ta.compute`: "
            f"{m['total_ours_ns']:.1f} ns against TA-Lib's {m['total_talib_ns']:.1f} ns per bar in all, "
            f"{m['total_ours_ns'] / m['total_talib_ns']:.2f}x</summary>")
        add("")
        add("| case | ours ns/value | TA-Lib ns/value | ratio | max rel. diff |")
        add("|---|---|---|---|---|")
        for r in m["cases"]:
            add(f"| {r['label'][2:]} | {r['ours_ns']:.2f} | {r['talib_ns']:.2f} | {r['ratio']:.2f} | {fmt(r['max_rel_diff'], 2)} |")
        add("")
        add("</details>")
        add("")
        add("Two cases differ from TA-Lib by more than 1e-9 here: LinRegSlope and LinRegAngle. This walk climbs to "
            "prices near 10^6, where TA-Lib's sums lose digits; exact rational arithmetic over the window of the "
            "largest difference (LinRegSlope 14, a slope of about 5.5e5) puts ours 2e-10 from the exact value and "
            "TA-Lib's 8e-6 from it. On the walk of section 1 both agree within 1e-9.")
        add("")
    mem = res.get("memory", {})
    if section(add, "## 7. Memory", mem):
        add("`bench/memory.py`: a fresh process holds the interpreter, the package and the input (the command text, "
            "or the arrays for the column path); the peak of the resident set is reset, one `command` (or "
            "`backtest` over the arrays, its checks and the report object included) runs, and what it added at its "
            "worst is the high-water mark less the resident set before. Binary records: 48 bytes a candle, 16 a "
            "book level, 32 a print, 96 a derivatives observation.")
        add("")
        add("| scenario | input MiB | binary records MiB | added MiB | added / binary | target |")
        add("|---|---|---|---|---|---|")
        for key, r in sorted(mem.items()):
            if isinstance(r, dict) and "ratio" in r:
                add(f"| {key} | {r['input_mib']:,.0f} | {r['binary_mib']:,.0f} | {r['added_mib']:,.0f} | {r['ratio']:.2f} | "
                    f"{'met' if r['ratio'] <= MEMORY_TARGET else '**short**'} |")
            elif isinstance(r, dict):
                add(f"| {key} | | | | | {r.get('error', 'failed')} |")
        add("")
    sw = res.get("sweep", {})
    if section(add, "## 8. Parameter sweeps", sw):
        cores = sw["cores"]
        add(f"`bench/sweep_bench.py`: a {sw['points']}-point grid of the SMA crossover of section 2 (fast 5, 10, ... 50 x "
            f"slow 60, 80, ... 240) over {sw['bars']:,} bars. Ours: `tarvel_impact.sweep` on a process pool of 1 and of "
            f"{cores} processes, metrics only, the data placed on each worker once. vectorbt: one portfolio of "
            f"{sw['points']} columns (`MA.run` with a list of windows), single-threaded, numba compiled before the clock. "
            f"backtesting.py: `optimize` on its own pool over every core, timed on {sw.get('backtesting_points', 0)} of "
            "the points (seconds per run at this size). Wall times (a sweep is about using the cores), the best of "
            "the repetitions; beside them the CPU time of the process and every worker it ran.")
        add("")
        add(f"Same results first: every point agrees with vectorbt (trades equal, final equity within "
            f"{sw['vectorbt_diff']:.1e} relative)" + (f"; the backtesting.py points within {sw['backtesting_diff']:.1e}"
                                                     if "backtesting_diff" in sw else "") + ".")
        add("")
        add("| tool | wall s | sets/s | CPU s | sets per CPU-second |")
        add("|---|---|---|---|---|")
        for w in sorted(sw["ours_s"], key=int):
            wall, cpu = sw["ours_s"][w], sw[f"ours_{w}_cpu_s"]
            add(f"| ours, {w} process{'es' if w != '1' else ''} | {wall:.2f} | {sw['points'] / wall:.1f} | {cpu:.2f} | "
                f"{sw['points'] / cpu:.1f} |")
        add(f"| vectorbt, {sw['points']} columns broadcast | {sw['vectorbt_s']:.2f} | {sw['points'] / sw['vectorbt_s']:.1f} | "
            f"{sw['vectorbt_cpu_s']:.2f} | {sw['points'] / sw['vectorbt_cpu_s']:.1f} |")
        if "backtesting_s" in sw:
            p = sw["backtesting_points"]
            add(f"| backtesting.py `optimize`, {p} points, {cores} processes | {sw['backtesting_s']:.2f} | "
                f"{p / sw['backtesting_s']:.2f} | {sw['backtesting_cpu_s']:.2f} | {p / sw['backtesting_cpu_s']:.2f} |")
        add("")
        add(f"Scaling from 1 to {cores} processes: {sw['scaling'] * 100:.0f} % of linear in wall time. The kernel "
            "groups a session's processes (autogroup): on a loaded machine a session gets about one core's share "
            "whatever the number of its processes, and the wall times follow that share.")
        add("")
    add("## Method")
    add("")
    add("- Data: seeded synthetic bars from `bench/synth.py` (a random walk whose returns carry an AR(1) trend, "
        "prices on a 1e-8 grid), the same arrays for every tool.")
    add("- Times: process CPU time (user + system), so that time given to other processes on this shared "
        "machine is left out; every tool measured is single-threaded. Each figure is the minimum over the "
        "repetitions (Google Benchmark: the minimum over its repetitions of the mean per iteration; TA-Lib: "
        "the minimum over repetitions of the mean of a batch of calls). Each indicator is timed in our "
        "benchmark and right after in TA-Lib, so both see about the same load. Google Benchmark warns that "
        "Debian's build of its library is a debug build: that is the harness around the timed loop, not "
        "the code under test, which is built Release.")
    add("- The crossover's quick tools (ours on both paths, vectorbt) run in three fresh processes each and the "
        "fastest process is kept (its ratios, such as run / orjson.loads, are formed within that process): on this "
        "machine a whole process now and then runs at about half speed, whichever core it is on.")
    add("- Every tool runs in its own process; vectorbt's numba compilation happens in a warm-up run before "
        "the clock starts. Peak memory: the kernel's resident high-water mark, reset before the timed work.")
    add("- Speed-ups in the chart are peer time / our time for the same work; for the parse rows, orjson.loads "
        "time / our whole run time.")
    add("")
    path.write_text("\n".join(L) + "\n")
    chart(rows, png)


if __name__ == "__main__":
    import json
    import sys
    src = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent / "results.json")
    write(json.loads(src.read_text()), src.parent / "RESULTS.md", src.parent / "ratios.png")
