"""Fingerprints of the engine's report texts, to show that a change leaves every report byte-identical.

    python report_fingerprint.py [BARS]      # default 2000 bars for the bench scenarios

Runs the demo (the sample specification on the sample data, plus variants of it that reach every order
type, short entries, fills at the close, maker fees and liquidation) and each bench scenario (books with
the three impact models, heavy, crossover) at a small size, and prints one line per run: its name and the
sha256 of the response text. The demo's summary and HTML report (when plotly is installed) are
fingerprinted too. Diff the output of two builds: any line that differs names a report that changed.
"""

from __future__ import annotations

import copy
import hashlib
import itertools
import json
import sys
import tempfile
import uuid
from importlib import resources
from pathlib import Path

import orjson

sys.path.insert(0, str(Path(__file__).resolve().parent))
import crossover  # noqa: E402
import engine_scenarios  # noqa: E402
import synth  # noqa: E402


def sha(text: str) -> str:
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def reasons(text: str) -> str:
    """The exit reasons of a response's trades with their counts, or its error: what the run reached."""
    raw = orjson.loads(text)
    if "report" not in raw:
        return raw.get("error", "?")
    counts: dict[str, int] = {}
    for t in raw["report"]["trades"]:
        counts[t["reason"]] = counts.get(t["reason"], 0) + 1
    return " ".join(f"{k}={v}" for k, v in sorted(counts.items())) or "no trades"


def demo_variants(spec: dict) -> dict[str, dict]:
    """The sample specification and variants of it that reach the engine's other paths."""
    def patched(**changes) -> dict:
        s = copy.deepcopy(spec)
        for path, value in changes.items():
            node = s
            keys = path.split("__")
            for k in keys[:-1]:
                node = node.setdefault(k, {})
            node[keys[-1]] = value
        return s

    short = {"any": [{"cross_below": ["fast", "slow"]}, {"lt": [{"price": "close"}, "trend"]}]}
    return {
        "demo": spec,
        "demo_limit": patched(strategy__execution={"order_type": "limit", "limit_offset_pct": -0.5,
                                                   "latency_bars": 1}),
        "demo_stop": patched(strategy__execution={"order_type": "stop", "stop_offset_pct": 0.3}),
        "demo_stop_limit": patched(strategy__execution={"order_type": "stop_limit", "stop_offset_pct": 0.3,
                                                        "limit_offset_pct": 0.1}),
        "demo_close_short": patched(strategy__execution={"fill_timing": "close"}, strategy__short_entry=short,
                                    strategy__risk={"take_profit_pct": 3, "stop_loss_pct": 2}),
        "demo_short_limit": patched(strategy__short_entry=short, strategy__short_exit={"cross_above": ["fast", "slow"]},
                                    strategy__execution={"order_type": "limit", "limit_offset_pct": 0.2}),
        "demo_levered": patched(strategy__sizing={"type": "fixed_fraction", "fraction": 20},
                                strategy__risk={"max_leverage": 25, "liquidation": True}, latency_ms=0,
                                book_model={"kind": "square_root", "coef": 0.02}),
        "demo_linear_latency": patched(latency_ms=7_200_000, book_model={"kind": "linear_impact", "coef": 0.05}),
    }


def demo_runs(out: dict[str, str]) -> None:
    from tarvel_impact import Impact
    from tarvel_impact._serialise import encode_value
    from tarvel_impact.report import Report
    from tarvel_impact.sample import sample_data

    spec_text = resources.files("tarvel_impact").joinpath("data/sma_crossover.json").read_text(encoding="utf-8")
    data = sample_data()
    data_text = encode_value(data)
    command = '{"cmd":"run","data":' + data_text + "}"
    # A small account, for the levered variant to borrow enough to be liquidated.
    small = '{"cmd":"run","data":' + encode_value({**data, "capital": 20_000.0}) + "}"
    for name, spec in demo_variants(json.loads(spec_text)).items():
        text = run_text(out, name, Impact(spec_text if name == "demo" else json.dumps(spec)),
                        small if name == "demo_levered" else command)
        if name != "demo":
            continue
        report = Report.from_json(text, spec=spec_text, candles=data["candles"], books=data.get("books"))
        out["demo_summary"] = sha(report.summary())
        try:
            import plotly  # noqa: F401
        except ImportError:
            continue
        # plotly names each chart's element with a random uuid: number them instead.
        counter = itertools.count()
        real_uuid4 = uuid.uuid4
        uuid.uuid4 = lambda: uuid.UUID(int=next(counter))
        try:
            with tempfile.TemporaryDirectory() as tmp:
                path = Path(tmp) / "r.html"
                report.to_html(str(path))
                out["demo_html"] = sha(path.read_text(encoding="utf-8"))
        finally:
            uuid.uuid4 = real_uuid4



def bench_runs(n: int, out: dict[str, str]) -> None:
    from tarvel_impact import Impact

    text, _ = engine_scenarios.books_data(n)
    for model in engine_scenarios.BOOK_MODELS:
        run_text(out, f"books_{model}", Impact(json.dumps(engine_scenarios.books_spec(model))), text)
    heavy = orjson.dumps(engine_scenarios.heavy_command(n), option=orjson.OPT_SERIALIZE_NUMPY).decode()
    run_text(out, "heavy", Impact(json.dumps(engine_scenarios.heavy_spec())), heavy)
    cross = orjson.dumps(crossover.ours_command(synth.candles(n))).decode()
    run_text(out, "crossover", Impact(json.dumps(crossover.ours_spec())), cross)


def run_text(out: dict[str, str], name: str, handle, command: str) -> str:
    text = handle.command(command)
    out[name] = sha(text)
    print(f"{name}: {reasons(text)}", file=sys.stderr)
    return text


def main() -> None:
    n = int(float(sys.argv[1])) if len(sys.argv) > 1 else 2000
    out: dict[str, str] = {}
    demo_runs(out)
    bench_runs(n, out)
    for name, digest in out.items():
        print(f"{name:22s} {digest}")


if __name__ == "__main__":
    main()
