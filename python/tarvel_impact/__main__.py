"""Command line: `tarvel-impact run`, `check`, `sweep`, `demo` and `indicators` (also `python -m tarvel_impact ...`).

Exit codes: 0 success; 1 a file could not be read or written, or an optional dependency is missing, or
`check` found an error; 2 bad command-line usage; 3 to 6 the engine refused the run: 3 parse, 4 bad
spec, 5 data, 6 backtest.
"""

from __future__ import annotations

import argparse
import json
import os
import sys
import time
from importlib import resources
from pathlib import Path
from typing import Any

from . import __version__
from ._serialise import encode_value
from ._tarvel_impact import Impact
from .catalogue import PARAMETER_KINDS, indicator_types
from .errors import TarvelError, error_from_message
from .report import Report

EXIT_OK, EXIT_IO, EXIT_USAGE = 0, 1, 2
EXIT_BY_KIND = {"parse": 3, "bad_spec": 4, "data": 5, "backtest": 6}


def _sample_spec_text() -> str:
    return resources.files(__package__).joinpath("data/sma_crossover.json").read_text(encoding="utf-8")


def _fail(message: str, code: int) -> int:
    print(f"error: {message}", file=sys.stderr)
    return code


def _refused(error: TarvelError) -> int:
    return _fail(str(error), EXIT_BY_KIND.get(error.kind, EXIT_IO))


# The largest input file read by default: far above any run the engine handles in memory (a million bars
# with books is about 0.75 GiB of text), low enough that a wrong path such as /dev/zero is refused
# instead of filling the memory.
DEFAULT_MAX_INPUT_MIB = 2048


def _read(path: str, what: str, max_mib: int = DEFAULT_MAX_INPUT_MIB) -> str:
    limit = max_mib * 1024 * 1024
    try:
        with open(path, "rb") as f:
            data = f.read(limit + 1)  # devices and pipes have no size to look at first
        if len(data) > limit:
            problem = f"larger than {max_mib} MiB (see --max-input-mib)"
        else:
            return data.decode("utf-8")
    except OSError as e:
        problem = e.strerror or str(e)
    except UnicodeDecodeError as e:
        problem = str(e)
    except MemoryError:
        problem = "out of memory"
    raise OSError(f"cannot read {what} {path}: {problem}")


def _loads_or_none(text: str) -> Any:
    try:
        return json.loads(text)
    except ValueError:
        return None


def _finish(report: Report, seconds: float, json_out: str | None, html_out: str | None) -> int:
    print(report.summary())
    print(f"\nengine time {seconds * 1000:.1f} ms")
    try:
        if json_out:
            Path(json_out).write_text(report.json, encoding="utf-8")
            print(f"wrote {json_out}")
        if html_out:
            report.to_html(html_out)
            print(f"wrote {html_out}")
    except ImportError as e:
        return _fail(str(e), EXIT_IO)
    except OSError as e:
        return _fail(f"cannot write {e.filename}: {e.strerror}", EXIT_IO)
    return EXIT_OK


def _run_texts(spec_text: str, data_text: str, *, data_name: str, json_out: str | None,
               html_out: str | None) -> int:
    """Run spec and data given as JSON texts; the data go to the engine unparsed unless the HTML
    report needs the candles."""
    try:
        handle = Impact(spec_text)
    except ValueError as e:
        return _refused(error_from_message(str(e)))
    start = time.perf_counter()
    response = handle.command('{"cmd":"run","data":' + data_text + "}")
    seconds = time.perf_counter() - start
    if response.startswith('{"ok":false'):
        error = error_from_message(json.loads(response)["error"], response)
        if error.kind == "parse":
            try:  # a syntax error: say where in the data file, not in the command around it
                json.loads(data_text)
            except ValueError as e:
                error.message = f"{data_name}: {e}"
        return _refused(error)
    data = _loads_or_none(data_text) if html_out else None
    candles = data.get("candles") if isinstance(data, dict) else None
    books = data.get("books") if isinstance(data, dict) else None
    try:
        report = Report.from_json(response, spec=_loads_or_none(spec_text), candles=candles, books=books)
    except (TypeError, ValueError, KeyError):
        report = Report(response, spec=_loads_or_none(spec_text))  # candles the charts cannot use
    return _finish(report, seconds, json_out, html_out)


def _cmd_run(args: argparse.Namespace) -> int:
    try:
        spec_text = _read(args.spec, "specification", args.max_input_mib)
        data_text = _read(args.data, "data", args.max_input_mib)
    except OSError as e:
        return _fail(str(e), EXIT_IO)
    return _run_texts(spec_text, data_text, data_name=args.data, json_out=args.json, html_out=args.html)


def _cmd_check(args: argparse.Namespace) -> int:
    """Every finding for a specification and optionally its data, one per line, without running."""
    from .checks import Finding, check

    try:
        spec_text = _read(args.spec, "specification", args.max_input_mib)
        data_text = _read(args.data, "data", args.max_input_mib) if args.data else None
    except OSError as e:
        return _fail(str(e), EXIT_IO)
    found: list[Finding] = []
    try:
        Impact(spec_text)
    except ValueError as e:
        found.append(Finding("error", args.spec, str(e), "engine"))
    spec_value = _loads_or_none(spec_text)
    data = _loads_or_none(data_text) if data_text is not None else None
    if data_text is not None and not (isinstance(data, dict) and "candles" in data):
        found.append(Finding("error", args.data, 'not a JSON object with "candles"', "data"))
        data = None
    if spec_value is not None:
        try:
            found += check(spec_value, data["candles"] if data else None, books=data.get("books") if data else None,
                           strict=args.strict)
        except (TypeError, ValueError, KeyError) as e:
            found.append(Finding("error", args.data, str(e).strip("'\""), "data"))
    for f in found:
        print(f)
    errors = sum(f.level == "error" for f in found)
    print(f"{errors} error(s), {len(found) - errors} warning(s)")
    return EXIT_IO if errors else EXIT_OK


def _cmd_sweep(args: argparse.Namespace) -> int:
    """Every parameter set of a grid over one data file, on a process pool; the best rows printed and
    every row optionally written as CSV."""
    import csv

    from ._sweep import METRIC_COLUMNS, SweepError, sweep

    if args.workers is not None and args.workers < 1:
        return _fail("--workers must be at least 1", EXIT_USAGE)
    try:
        spec_text = _read(args.spec, "specification", args.max_input_mib)
        data_text = _read(args.data, "data", args.max_input_mib)
        grid_text = _read(args.grid, "grid", args.max_input_mib)
    except OSError as e:
        return _fail(str(e), EXIT_IO)
    texts = {}
    for name, path, text in (("specification", args.spec, spec_text), ("grid", args.grid, grid_text)):
        try:
            texts[name] = json.loads(text)
        except ValueError as e:
            return _fail(f"{path}: not JSON: {e}", EXIT_USAGE if name == "grid" else EXIT_BY_KIND["parse"])
    try:
        rows = sweep(texts["specification"], texts["grid"], data_text, executor=args.workers,
                     progress=not args.no_progress, keep="none", by=args.by, as_frame=False)
    except SweepError as e:
        first = e.errors[0][1]
        return _fail(str(e), EXIT_BY_KIND.get(getattr(first, "kind", ""), EXIT_IO))
    except (TypeError, ValueError, KeyError) as e:
        return _fail(str(e).strip("'\""), EXIT_USAGE)
    columns = [c for c in rows[0] if c != "report"]
    if args.out:
        try:
            with open(args.out, "w", newline="", encoding="utf-8") as f:
                writer = csv.DictWriter(f, fieldnames=columns, extrasaction="ignore")
                writer.writeheader()
                writer.writerows(rows)
        except OSError as e:
            return _fail(f"cannot write {args.out}: {e.strerror}", EXIT_IO)
    params = [c for c in columns if c not in METRIC_COLUMNS and c != "error"]
    ok = [r for r in rows if r["error"] is None]
    sign = 1 if args.by in ("max_drawdown", "fees_paid", "avg_slippage_bps") else -1
    ok.sort(key=lambda r: sign * r[args.by] if r[args.by] == r[args.by] else float("inf"))
    print(f"{len(rows)} parameter sets, {len(rows) - len(ok)} failed; best by {args.by}:")
    shown = ["pnl", "return_pct", "sharpe", "max_drawdown", "num_trades"]
    if args.by not in shown:
        shown.append(args.by)
    for r in ok[:args.top]:
        print("  " + ", ".join(f"{p}={r[p]!r}" for p in params) + "  "
              + " ".join(f"{m}={r[m]:.6g}" for m in shown))
    if args.out:
        print(f"wrote {args.out}")
    return EXIT_OK


def _cmd_demo(args: argparse.Namespace) -> int:
    from .sample import sample_data

    if args.bars < 1:
        return _fail("--bars must be at least 1", EXIT_USAGE)
    spec_text = _sample_spec_text()
    data = sample_data(bars=args.bars)
    data_text = encode_value(data)
    if args.out:
        out = Path(args.out)
        try:
            out.mkdir(parents=True, exist_ok=True)
            (out / "spec.json").write_text(spec_text, encoding="utf-8")
            (out / "data.json").write_text(data_text, encoding="utf-8")
        except OSError as e:
            return _fail(f"cannot write into {out}: {e.strerror}", EXIT_IO)
        print(f"wrote {out / 'spec.json'} and {out / 'data.json'}; run them with:\n"
              f"  python -m tarvel_impact run {out / 'spec.json'} {out / 'data.json'}\n")
    print(f"tarvel-impact {__version__}: SMA(10/50) crossover over a 200-bar EMA trend filter, "
          f"10-level order-book walk, {len(data['candles']):,} generated bars with books, prints and funding\n")
    return _run_texts(spec_text, data_text, data_name="sample data", json_out=args.json, html_out=args.html)


def _cmd_indicators(args: argparse.Namespace) -> int:
    try:
        catalogue = indicator_types()
    except ImportError as e:
        return _fail(str(e), EXIT_IO)
    types = [t for t in catalogue
             if (args.name is None or args.name.lower() in t.name.lower())
             and (args.feed is None or t.feed == args.feed)
             and (not args.built or t.built)]
    if args.json:
        print(json.dumps([{**t._asdict(), "outputs": list(t.outputs), "parameters": list(t.parameters),
                           "params": [p._asdict() for p in t.params]} for t in types], indent=1))
        return EXIT_OK
    rows = [(t.name, t.feed, " ".join(t.signature) or "-", "yes" if t.built else "no", ", ".join(t.outputs) or "-",
             ", ".join(map(str, t.params)) or "-") for t in types]
    head = ("type", "feed", "params", "built", "outputs", "names")
    widths = [max([len(h)] + [len(r[i]) for r in rows]) for i, h in enumerate(head[:-1])]
    fmt = "  ".join(f"{{:<{w}}}" for w in widths) + "  {}"
    print(fmt.format(*head))
    for r in rows:
        print(fmt.format(*r))
    built = sum(t.built for t in types)
    print(f"\n{len(types)} types, {built} built. Parameters are positional numbers, one letter each: "
          + "; ".join(f"{letter} {name}, {text}" for letter, (name, text) in PARAMETER_KINDS.items()) + ". "
          "Names say what each means; name=value is the published conventional value, which a specification "
          "still has to write out.")
    return EXIT_OK


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="tarvel-impact", description="Market-impact backtests from JSON.")
    parser.add_argument("--version", action="version", version=f"tarvel-impact {__version__}")
    sub = parser.add_subparsers(dest="command", required=True, metavar="{run,check,sweep,demo,indicators}")

    run = sub.add_parser("run", help="run SPEC.json over DATA.json and print a summary")
    run.add_argument("spec", metavar="SPEC.json", help="the strategy and impact specification")
    run.add_argument("data", metavar="DATA.json", help="the run data: candles, and optionally books, trades, derivs, "
                                                       "reference and capital")
    run.add_argument("--json", metavar="OUT", help="write the report text to this file")
    run.add_argument("--html", metavar="OUT", help="write the HTML report to this file (needs plotly)")
    run.add_argument("--max-input-mib", type=int, default=DEFAULT_MAX_INPUT_MIB, metavar="N",
                     help=f"refuse an input file larger than N MiB (default {DEFAULT_MAX_INPUT_MIB})")
    run.set_defaults(handler=_cmd_run)

    chk = sub.add_parser("check", help="check SPEC.json (and DATA.json) for mistakes without running; "
                                       "exit status 1 when there is an error")
    chk.add_argument("spec", metavar="SPEC.json", help="the strategy and impact specification")
    chk.add_argument("data", metavar="DATA.json", nargs="?", help="the run data to check with it")
    chk.add_argument("--strict", action="store_true", help="count unknown keys and indicator types as errors")
    chk.add_argument("--max-input-mib", type=int, default=DEFAULT_MAX_INPUT_MIB, metavar="N",
                     help=f"refuse an input file larger than N MiB (default {DEFAULT_MAX_INPUT_MIB})")
    chk.set_defaults(handler=_cmd_check)

    swp = sub.add_parser("sweep", help="run SPEC.json over DATA.json once for every parameter set of GRID.json, "
                                       "on every core")
    swp.add_argument("spec", metavar="SPEC.json", help="the strategy and impact specification")
    swp.add_argument("data", metavar="DATA.json", help="the run data, as for run")
    swp.add_argument("--grid", required=True, metavar="GRID.json",
                     help='an object of lists over specification paths ({"strategy.indicators.fast.params.0": '
                          '[5, 10]}, every combination) or a list of partial specifications')
    swp.add_argument("--workers", type=int, metavar="N", help="processes to run on (default: every core)")
    swp.add_argument("--out", metavar="RESULTS.csv", help="write one row per parameter set: its parameters, "
                                                          "every metric and the error of a failed set")
    swp.add_argument("--by", default="sharpe", help="the metric to rank by (default sharpe)")
    swp.add_argument("--top", type=int, default=10, metavar="K", help="print the best K rows (default 10)")
    swp.add_argument("--no-progress", action="store_true", help="no progress bar")
    swp.add_argument("--max-input-mib", type=int, default=DEFAULT_MAX_INPUT_MIB, metavar="N",
                     help=f"refuse an input file larger than N MiB (default {DEFAULT_MAX_INPUT_MIB})")
    swp.set_defaults(handler=_cmd_sweep)

    demo = sub.add_parser("demo", help="run the sample strategy on generated sample data")
    demo.add_argument("--bars", type=int, default=3000, help="number of hourly bars to generate")
    demo.add_argument("--out", help="also write the sample spec.json and data.json into this directory")
    demo.add_argument("--json", metavar="OUT", help="write the report text to this file")
    demo.add_argument("--html", metavar="OUT", help="write the HTML report to this file (needs plotly)")
    demo.set_defaults(handler=_cmd_demo)

    try:
        feeds: list[str] | None = sorted({t.feed for t in indicator_types()})
    except ImportError:  # a source tree without the generated catalogue; `indicators` says so when run
        feeds = None
    ind = sub.add_parser("indicators", help="list the indicator types: feed, parameters, outputs, whether built")
    ind.add_argument("name", nargs="?", help="show only types whose name contains this text (any case)")
    ind.add_argument("--feed", choices=feeds, help="show only types of this feed")
    ind.add_argument("--built", action="store_true", help="show only the types built into this installation")
    ind.add_argument("--json", action="store_true", help="print the list as JSON")
    ind.set_defaults(handler=_cmd_indicators)
    return parser


def main(argv: list[str] | None = None) -> int:
    args = _parser().parse_args(argv)
    try:
        return args.handler(args)
    except BrokenPipeError:  # e.g. `tarvel-impact indicators | head`
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        return EXIT_OK


if __name__ == "__main__":
    sys.exit(main())
