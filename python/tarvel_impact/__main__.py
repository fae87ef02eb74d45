"""Command line: `python -m tarvel_impact demo` and `python -m tarvel_impact run SPEC.json DATA.json`."""

from __future__ import annotations

import argparse
import json
import sys
import time
from datetime import datetime, timezone
from importlib import resources
from pathlib import Path

from . import __version__
from ._tarvel_impact import Impact
from .sample import sample_data


def _sample_spec_text() -> str:
    return resources.files(__package__).joinpath("data/sma_crossover.json").read_text(encoding="utf-8")


def _fmt(value) -> str:
    if value is None:
        return "inf"
    if isinstance(value, int):
        return f"{value:,}"
    return f"{value:,.4f}"


def _when(ms: int) -> str:
    return datetime.fromtimestamp(ms / 1000, tz=timezone.utc).strftime("%Y-%m-%d %H:%M")


def _summary(report: dict, impact: dict, bars: int, seconds: float) -> str:
    r = report
    m = r["metrics"]
    lines = [f"{r['symbol']} {r['timeframe']}: {bars:,} bars in {seconds * 1000:.1f} ms", ""]
    rows = [("pnl", m["pnl"]), ("return_pct", m["return_pct"]), ("sharpe (per bar)", m["sharpe"]),
            ("sortino (per bar)", m["sortino"]), ("calmar", m["calmar"]), ("max_drawdown %", m["max_drawdown"]),
            ("win_rate %", m["win_rate"]), ("profit_factor", m["profit_factor"]), ("num_trades", m["num_trades"]),
            ("fees_paid", r["fees_paid"]), ("initial_capital", r["initial_capital"])]
    lines.append(f"{'metric':<24}{'value':>18}")
    lines += [f"{name:<24}{_fmt(v):>18}" for name, v in rows]
    lines += ["", f"{'impact':<24}{'value':>18}"]
    lines += [f"{name:<24}{_fmt(v):>18}" for name, v in impact.items()]
    trades = r["trades"]
    if trades:
        lines += ["", f"first trades of {len(trades)}:",
                  f"{'entry (UTC)':<16} {'exit (UTC)':<16} {'qty':>12} {'entry':>12} {'exit':>12} {'pnl':>12}  reason"]
        for t in trades[:5]:
            lines.append(f"{_when(t['entry_time']):<16} {_when(t['exit_time']):<16} {t['qty']:>12.4f} {t['entry_price']:>12.2f} "
                         f"{t['exit_price']:>12.2f} {t['pnl']:>12.2f}  {t['reason']}")
    return "\n".join(lines)


def _run(spec_text: str, data_text: str, json_out: str | None) -> int:
    try:
        handle = Impact(spec_text)
    except ValueError as e:
        print(f"error: {e}", file=sys.stderr)
        return 2
    start = time.perf_counter()
    response = handle.command('{"cmd":"run","data":' + data_text + "}")
    seconds = time.perf_counter() - start
    out = json.loads(response)
    if "report" not in out:
        print(f"error: {out.get('error')}", file=sys.stderr)
        return 1
    if json_out:
        Path(json_out).write_text(response, encoding="utf-8")
    bars = len(out["report"]["equity"])
    print(_summary(out["report"], out["impact_stats"], bars, seconds))
    return 0


def _demo(args) -> int:
    spec_text = _sample_spec_text()
    data = sample_data(bars=args.bars)
    data_text = json.dumps(data, separators=(",", ":"))
    if args.out:
        out = Path(args.out)
        out.mkdir(parents=True, exist_ok=True)
        (out / "spec.json").write_text(spec_text, encoding="utf-8")
        (out / "data.json").write_text(data_text, encoding="utf-8")
        print(f"wrote {out / 'spec.json'} and {out / 'data.json'}; run them with:\n"
              f"  python -m tarvel_impact run {out / 'spec.json'} {out / 'data.json'}\n")
    print(f"tarvel-impact {__version__}: SMA(10/50) crossover over a 200-bar EMA trend filter, "
          f"10-level order-book walk, {len(data['candles']):,} generated bars with books, prints and funding\n")
    return _run(spec_text, data_text, args.json)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="tarvel-impact", description="Market-impact backtests from JSON.")
    sub = parser.add_subparsers(dest="command", required=True)
    demo = sub.add_parser("demo", help="run the sample strategy on generated sample data")
    demo.add_argument("--bars", type=int, default=3000, help="number of hourly bars to generate")
    demo.add_argument("--out", help="also write the sample spec.json and data.json into this directory")
    demo.add_argument("--json", help="write the report text to this file")
    run = sub.add_parser("run", help="run SPEC.json over DATA.json and print a summary")
    run.add_argument("spec")
    run.add_argument("data")
    run.add_argument("--json", help="write the report text to this file")
    args = parser.parse_args(argv)
    if args.command == "demo":
        return _demo(args)
    spec_text = Path(args.spec).read_text(encoding="utf-8")
    data_text = Path(args.data).read_text(encoding="utf-8")
    return _run(spec_text, data_text, args.json)


if __name__ == "__main__":
    sys.exit(main())
