"""The engine alone on heavier data: order books and trade prints, and an indicator-heavy strategy.

    python engine_scenarios.py books BARS [REPEATS]   # 20-level books, 10 prints a bar, three impact models
    python engine_scenarios.py heavy BARS [REPEATS]   # 60 indicators, a rule tree of 20 nodes, stops, funding
    python engine_scenarios.py profile books|heavy|crossover BARS LOOPS [MODEL]   # the command alone, to profile

Each of the first two prints one JSON line. How the run's time is split, on the very same command text:
- parse: a specification that breaks a cross-field rule (participation_cap 0). The command's text is
  read completely (run data included) before the run checks the specification, so this run costs the
  parse of the text and nothing else;
- bar loop: a specification with the same indicators whose entry rule never holds, minus the parse. It
  feeds the indicators, evaluates the rules and writes the equity curve into the report on every bar;
- fills: the real specification minus the never-holding one, divided by the number of fills (entries and
  signal exits, each one walk of a book or one impact computation, with its sizing, fees, trade record
  and report entry).
Times are the minimum over the repeats (process CPU time). On this shared machine these differences
are within the run-to-run noise for the cheap parts (the loop and the fills), so the suite also
profiles the full command (perf_stages.py) and reports those shares. Python's orjson.loads of the same text is timed beside it (with
the garbage collector paused, its fastest case).
"""

from __future__ import annotations

import copy
import gc
import json
import sys
from pathlib import Path

import numpy as np
import orjson

sys.path.insert(0, str(Path(__file__).resolve().parent))
import indicators  # noqa: E402
import synth  # noqa: E402
from common import best_of, measure, peak, reset_peak, run_command  # noqa: E402

NEVER = {"lt": [{"price": "close"}, 0]}


def orjson_loads_time(text: str, repeats: int) -> float:
    """CPU seconds of orjson.loads(text), the garbage collector paused (its fastest case)."""
    def once():
        gc.disable()
        try:
            return orjson.loads(text)
        finally:
            gc.enable()
    t, _, obj = best_of(repeats, once)
    del obj
    return t


def variants(spec: dict) -> dict[str, dict]:
    """The specification, its parse-only form and its never-holding form."""
    parse_only = copy.deepcopy(spec)
    parse_only["participation_cap"] = 0
    never = copy.deepcopy(spec)
    never["strategy"]["entry"] = NEVER
    return {"parse": parse_only, "never": never}


def interleaved(specs: dict[str, dict], text: str, repeats: int) -> tuple[dict[str, list[float]], dict[str, dict]]:
    """Runs every specification on the text in turn, repeats rounds; CPU seconds per round and the last
    decoded response of each. Taking them in turn lets differences between two of them be formed
    within a round, where the machine's load is about the same."""
    from tarvel_impact import Impact
    handles = {k: Impact(json.dumps(v)) for k, v in specs.items()}
    times: dict[str, list[float]] = {k: [] for k in specs}
    last: dict[str, str] = {}
    for _ in range(repeats):
        for k, h in handles.items():
            t, _, last[k] = best_of(1, lambda h=h: h.command(text))
            times[k].append(t)
    reports = {k: orjson.loads(v) for k, v in last.items()}
    assert reports["parse"].get("error", "").startswith("bad spec: participation_cap"), reports["parse"]
    assert reports["never"]["report"]["metrics"]["num_trades"] == 0
    return times, reports


def command_added(spec: dict, text: str) -> float:
    """MiB one command adds to the resident set over its input: the engine's own peak, apart from what the
    harness keeps and decodes around it."""
    from tarvel_impact import Impact
    handle = Impact(json.dumps(spec))
    gc.collect()
    before = reset_peak()
    response = handle.command(text)
    added = peak() - before
    assert response.startswith('{"report"'), response[:200]
    return added


def paired(a: list[float], b: list[float]) -> float:
    """Median over the rounds of a - b."""
    return float(np.median(np.array(a) - np.array(b)))


def signal_fills(report: dict) -> int:
    trades = report["report"]["trades"]
    return len(trades) + sum(t["reason"] == "signal" for t in trades)


# ------------------------------------------------------------------------------------------------

BOOK_MODELS = {"orderbook_walk": {"kind": "orderbook_walk"},
               "linear_impact": {"kind": "linear_impact", "coef": 0.05},
               "square_root": {"kind": "square_root", "coef": 0.01}}
BOOK_LEVELS, BOOK_PRINTS, BOOK_QTY = 20, 10, 3.6


def books_columns(n: int) -> dict:
    """The same data as `books_data`, as the arrays `backtest` takes: the candles as a DataFrame, the
    books as 2-d arrays (one row of levels per bar), the prints as flat columns with offsets."""
    import pandas as pd
    bars = synth.candles(n, seed=3)
    book = synth.books(bars, BOOK_LEVELS)
    prints = synth.trade_prints(bars, BOOK_PRINTS)
    flat = [p for bar in prints for p in bar]
    return {
        "candles": pd.DataFrame({k: bars[k] for k in ("time", "open", "high", "low", "close", "volume")}),
        # Each column its own contiguous array, as a store of columns holds them (views into the
        # (n, 2, levels, 2) array would be copied into that form on every run).
        "books": {key: np.ascontiguousarray(book[:, side, :, field]) for key, side, field in (
            ("bid_price", 0, 0), ("bid_size", 0, 1), ("ask_price", 1, 0), ("ask_size", 1, 1))},
        "trades": {"offsets": np.arange(n + 1, dtype=np.int64) * BOOK_PRINTS,
                   "price": np.array([p[0] for p in flat]), "size": np.array([p[1] for p in flat]),
                   "side": np.array([p[2] == "sell" for p in flat], dtype=np.uint8),
                   "timestamp": np.array([p[3] for p in flat], dtype=np.int64)},
        "capital": 1_000_000.0}


def column_runs(specs: dict[str, dict], data: dict, reports: dict[str, dict], repeats: int) -> dict[str, dict]:
    """Each specification run through `backtest` from arrays (the column entry: no JSON text), end to end:
    the checks, the run and the report's metrics read from the engine's columns. The report must equal
    the run command's (`reports`, decoded) before its time counts."""
    from tarvel_impact import backtest
    out = {}
    for name, spec in specs.items():
        def once(spec=spec) -> None:
            backtest(spec, **data).metrics

        t = best_of(repeats, once)[0]
        report = backtest(spec, **data)
        out[name] = {"s": t, "same_report": orjson.loads(report.json) == reports[name]}
    return out


def books_data(n: int) -> tuple[str, list[int]]:
    """The command text, and the range of levels a quantity of BOOK_QTY takes from these books."""
    bars = synth.candles(n, seed=3)
    book = synth.books(bars, BOOK_LEVELS)
    walked = (np.cumsum(book[:, :, :, 1], axis=2) < BOOK_QTY).sum(axis=2) + 1
    command = {"cmd": "run", "data": {"capital": 1_000_000.0, "candles": synth.candle_rows(bars), "books": book,
                                      "trades": synth.trade_prints(bars, BOOK_PRINTS)}}
    return orjson.dumps(command, option=orjson.OPT_SERIALIZE_NUMPY).decode(), [int(walked.min()), int(walked.max())]


def books_spec(model: str) -> dict:
    return {
        "strategy": {
            "symbol": "SYN", "timeframe": "1m",
            "indicators": {"ema": {"type": "Ema", "params": [20]}, "atr": {"type": "Atr", "params": [14]},
                           "vwap": {"type": "RollingVwap", "params": [20]}},
            "entry": {"gt": [{"price": "close"}, 0]},          # whenever flat
            "exit": {"bars_since_entry": {"ge": 2}},          # two bars after the entry fill
            "sizing": {"type": "fixed_qty", "qty": BOOK_QTY},
            "costs": {"taker_bps": 5},
        },
        "book_model": BOOK_MODELS[model],
    }


def books_scenario(n: int, repeats: int) -> dict:
    t_serialise, _, (text, walked) = best_of(1, lambda: books_data(n))
    res = {"bars": n, "levels": BOOK_LEVELS, "prints_per_bar": BOOK_PRINTS, "qty": BOOK_QTY,
           "text_mb": len(text) / 1e6, "levels_walked": walked}
    specs = {**variants(books_spec("orderbook_walk")), **{k: books_spec(k) for k in BOOK_MODELS}}
    res["command_added_mib"] = command_added(specs["orderbook_walk"], text)
    reset_peak()
    times, reports = interleaved(specs, text, repeats)
    res["peak_mib"] = peak()
    res["parse_s"], res["never_s"] = min(times["parse"]), min(times["never"])
    res["loop_s"] = paired(times["never"], times["parse"])
    res["models"] = {}
    for name in BOOK_MODELS:
        report = reports[name]
        res["models"][name] = {
            "full_s": min(times[name]), "fills": signal_fills(report),
            "trades": report["report"]["metrics"]["num_trades"],
            "avg_slippage_bps": report["impact_stats"]["avg_slippage_bps"],
            "fills_s": paired(times[name], times["never"])}
    res["orjson_loads_s"] = orjson_loads_time(text, repeats)
    text = None
    columns = column_runs({k: books_spec(k) for k in BOOK_MODELS}, books_columns(n), reports, repeats)
    for name in BOOK_MODELS:
        res["models"][name]["columns_s"] = columns[name]["s"]
        res["models"][name]["columns_same_report"] = columns[name]["same_report"]
    return res


def nodes(x) -> int:
    """Rule and expression nodes of a rule tree."""
    if isinstance(x, dict):
        return sum(1 + nodes(v) for v in x.values())
    if isinstance(x, list):
        return sum(nodes(v) for v in x)
    return 0


def heavy_spec() -> dict:
    mix = [c for c in indicators.MIX if c.ours in indicators.built_types()]
    declared = {c.label: {"type": c.ours, "params": list(c.params)} for c in mix}
    need = {"m_Ema10", "m_Ema50", "m_Sma200", "m_Natr14", "m_LinRegSlope14", "m_Kama10", "m_StdDev20", "m_Atr14",
            "m_Tsf14", "m_Mama"}
    missing = need - declared.keys()
    if missing:
        raise SystemExit(f"the rule tree needs indicators that are not built: {sorted(missing)}")
    close = {"price": "close"}
    entry = {"all": [
        {"cross_above": ["m_Ema10", "m_Ema50"]},
        {"gt": [close, "m_Sma200"]},
        {"between": ["m_Natr14", 0.0001, 5]},
        {"any": [{"gt": ["m_LinRegSlope14", 0]}, {"rising": ["m_Kama10", 3]}]},
        {"not": {"gt": ["m_StdDev20", {"mul": ["m_Atr14", 10]}]}},
        {"lt": [{"sub": ["m_Tsf14", close]}, {"mul": ["m_Atr14", 2]}]},
    ]}
    exit_ = {"any": [
        {"cross_below": ["m_Ema10", "m_Ema50"]},
        {"lt": ["m_Mama.mama", {"mul": ["m_Mama.fama", 0.999]}]},
        {"bars_since_entry": {"ge": 500}},
    ]}
    return {
        "strategy": {
            "symbol": "SYN", "timeframe": "1m", "indicators": declared, "entry": entry, "exit": exit_,
            "sizing": {"type": "fixed_fraction", "fraction": 0.5},
            "costs": {"taker_bps": 5, "funding": True},
            "risk": {"stop_loss_pct": 0.5, "take_profit_pct": 1, "trailing_stop_pct": 0.3},
        },
        "book_model": {"kind": "linear_impact", "coef": 0.1},
    }


def heavy_command(n: int) -> dict:
    bars = synth.candles(n, seed=5)
    return {"cmd": "run", "data": {"capital": 10_000.0, "candles": synth.candle_rows(bars),
                                   "derivs": synth.derivatives(bars)}}


def heavy_scenario(n: int, repeats: int) -> dict:
    spec = heavy_spec()
    command = heavy_command(n)
    from tarvel_impact import Impact
    handle = Impact(json.dumps(spec))
    kept: dict = {}

    def once():
        clock, rep, text, _ = run_command(
            handle, command, lambda c: orjson.dumps(c, option=orjson.OPT_SERIALIZE_NUMPY).decode())
        reasons: dict[str, int] = {}
        for t in rep["trades"]:
            reasons[t["reason"]] = reasons.get(t["reason"], 0) + 1
        kept["text"] = text
        return clock, {"trades": rep["metrics"]["num_trades"], "exit_reasons": reasons,
                       "text_mb": len(text) / 1e6}

    s = spec["strategy"]
    res = {"bars": n, "indicators": len(s["indicators"]), "rule_nodes": nodes(s["entry"]) + nodes(s["exit"]),
           **measure(repeats, once)}
    command = None  # the dict is no longer needed
    text = kept.pop("text")
    res["command_added_mib"] = command_added(spec, text)
    times, reports = interleaved({**variants(spec), "full": spec}, text, repeats)
    res["parse_s"], res["never_s"] = min(times["parse"]), min(times["never"])
    res["loop_s"] = paired(times["never"], times["parse"])
    res["rules_and_trading_s"] = paired(times["full"], times["never"])
    res["orjson_loads_s"] = orjson_loads_time(text, repeats)
    text = None
    import pandas as pd
    bars = synth.candles(n, seed=5)
    derivs = synth.derivatives(bars)
    data = {"candles": pd.DataFrame({k: bars[k] for k in ("time", "open", "high", "low", "close", "volume")}),
            "derivs": {name: derivs[:, k] for k, name in enumerate(DERIV_NAMES)}, "capital": 10_000.0}
    columns = column_runs({"full": spec}, data, reports, repeats)["full"]
    res["columns_s"], res["columns_same_report"] = columns["s"], columns["same_report"]
    return res


DERIV_NAMES = ("funding_rate", "mark_price", "index_price", "futures_price", "open_interest", "long_size", "short_size",
               "taker_buy_volume", "taker_sell_volume", "long_liquidation", "short_liquidation")


def profile_target(which: str, n: int, loops: int, model: str | None) -> None:
    """Builds one scenario's command and runs it loops times: the process to profile."""
    from tarvel_impact import Impact
    if which == "books":
        text, _ = books_data(n)
        spec = books_spec(model or "orderbook_walk")
    elif which == "heavy":
        text = orjson.dumps(heavy_command(n), option=orjson.OPT_SERIALIZE_NUMPY).decode()
        spec = heavy_spec()
    else:
        import crossover
        text = orjson.dumps(crossover.ours_command(synth.candles(n))).decode()
        spec = crossover.ours_spec()
    import perf_stages
    handle = Impact(json.dumps(spec))
    assert handle.command(text).startswith('{"report"')
    with perf_stages.control():
        for _ in range(loops):
            handle.command(text)


def main() -> None:
    if sys.argv[1] == "profile":
        profile_target(sys.argv[2], int(float(sys.argv[3])), int(sys.argv[4]), sys.argv[5] if len(sys.argv) > 5 else None)
        return
    which, n = sys.argv[1], int(float(sys.argv[2]))
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    out = books_scenario(n, repeats) if which == "books" else heavy_scenario(n, repeats)
    print(json.dumps(out))


if __name__ == "__main__":
    main()
