"""The command line: run, demo and indicators, their output and exit codes."""

import fnmatch
import json
import subprocess
import sys
from importlib import metadata
from pathlib import Path

import pytest

from tarvel_impact import Impact, indicator_types
from tarvel_impact.__main__ import main
from tarvel_impact.sample import sample_data

ROOT = Path(__file__).resolve().parents[1]
SPEC = json.loads((ROOT / "python/tarvel_impact/data/sma_crossover.json").read_text())


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    """A sample spec.json and data.json that produce trades."""
    d = tmp_path_factory.mktemp("run")
    (d / "spec.json").write_text(json.dumps(SPEC, indent=1))
    (d / "data.json").write_text(json.dumps(sample_data(bars=1200), indent=1))
    return d


def cli(capsys, *args):
    code = main([str(a) for a in args])
    out, err = capsys.readouterr()
    return code, out, err


def test_run_prints_a_summary_and_writes_the_engine_text(files, capsys, tmp_path):
    code, out, err = cli(capsys, "run", files / "spec.json", files / "data.json", "--json", tmp_path / "r.json")
    assert (code, err) == (0, "")
    expected = Impact((files / "spec.json").read_text()).command(
        '{"cmd":"run","data":' + (files / "data.json").read_text() + "}")
    assert (tmp_path / "r.json").read_text() == expected
    report = json.loads(expected)["report"]
    assert out.startswith("BTC-PERP 1h: 1,200 bars from 2024-01-01 00:00 to 2024-02-19 23:00 UTC")
    for label in ("PnL", "Return %", "Sharpe (per bar)", "Max drawdown %", "Profit factor", "avg_slippage_bps",
                  "liquidity_consumed", f"first trades of {len(report['trades'])}:", "engine time"):
        assert label in out
    assert f"{report['metrics']['pnl']:,.4f}" in out


# Each case spoils the sample files in one way; the engine's stage decides the exit code.
@pytest.mark.parametrize("spec, data, code, message", [
    (lambda s: {"book_model": s["book_model"]}, None, 3, "error: parse: missing field `strategy`"),
    (None, lambda d: d.replace('"candles"', '"kandles"', 1), 3, "error: parse: missing field `candles`"),
    (None, lambda d: d[:-40], 3, "error: parse: /*data.json: Expecting"),  # where in the file, not the command
    (lambda s: {**s, "participation_cap": 0}, None, 4, "error: bad spec: participation_cap must be in (0, 1]"),
    (None, lambda d: json.dumps({**json.loads(d), "books": []}), 5, "error: data: books length must match candles"),
    (lambda s: {**s, "strategy": {**s["strategy"], "indicators": {**s["strategy"]["indicators"],
                                                                    "fast": {"type": "Sma", "params": [0]}}}},
     None, 6, "error: backtest: invalid parameters for indicator Sma"),
])
def test_run_exit_codes_per_refusal(files, tmp_path, capsys, spec, data, code, message):
    spec_path, data_path = files / "spec.json", files / "data.json"
    if spec:
        spec_path = tmp_path / "spec.json"
        spec_path.write_text(json.dumps(spec(SPEC)))
    if data:
        data_path = tmp_path / "data.json"
        data_path.write_text(data((files / "data.json").read_text()))
    got, out, err = cli(capsys, "run", spec_path, data_path, "--json", tmp_path / "r.json")
    assert (got, out) == (code, "")
    assert fnmatch.fnmatch(err, message + "*\n") and err.count("\n") == 1
    assert not (tmp_path / "r.json").exists()


def test_missing_files_and_bad_usage(files, capsys, tmp_path):
    code, out, err = cli(capsys, "run", files / "spec.json", tmp_path / "nothing.json")
    assert (code, out) == (1, "") and err.startswith("error: cannot read data ") and "nothing.json" in err
    code, out, err = cli(capsys, "run", files / "spec.json", files / "data.json", "--json", tmp_path / "no/such/r.json")
    assert code == 1 and "error: cannot write" in err
    # An endless device, or a file over the limit, is refused before it fills the memory.
    code, out, err = cli(capsys, "run", files / "spec.json", "/dev/zero", "--max-input-mib", 1)
    assert (code, out) == (1, "") and "error: cannot read data /dev/zero: larger than 1 MiB" in err
    (tmp_path / "bad.json").write_bytes(b"\xff\xfe")
    code, out, err = cli(capsys, "run", files / "spec.json", tmp_path / "bad.json")
    assert code == 1 and "error: cannot read data" in err and "utf-8" in err
    with pytest.raises(SystemExit) as caught:
        main(["run", str(files / "spec.json")])
    assert caught.value.code == 2
    assert "DATA.json" in capsys.readouterr().err
    with pytest.raises(SystemExit) as caught:
        main(["--version"])
    assert caught.value.code == 0 and capsys.readouterr().out.strip() == "tarvel-impact 0.2.0"


def test_demo_writes_files_that_run_again(capsys, tmp_path):
    code, out, err = cli(capsys, "demo", "--bars", 400, "--out", tmp_path, "--json", tmp_path / "demo.json")
    assert (code, err) == (0, "")
    assert "400 generated bars" in out and "BTC-PERP 1h: 400 bars" in out
    code, _, err = cli(capsys, "run", tmp_path / "spec.json", tmp_path / "data.json", "--json", tmp_path / "again.json")
    assert (code, err) == (0, "")
    assert (tmp_path / "again.json").read_text() == (tmp_path / "demo.json").read_text()
    assert cli(capsys, "demo", "--bars", 0)[0] == 2


def test_indicators_lists_the_whole_catalogue(capsys):
    types = indicator_types()
    code, out, _ = cli(capsys, "indicators")
    lines = out.splitlines()
    heads = ["type", "feed", "params", "built", "outputs", "names"]
    assert code == 0 and lines[0].split() == heads
    starts = [lines[0].index(h) for h in heads]
    table = [[line[a:b].strip() for a, b in zip(starts, starts[1:] + [None])] for line in lines[1:len(types) + 1]]
    assert table == [[t.name, t.feed, " ".join(t.signature) or "-", "yes" if t.built else "no",
                      ", ".join(t.outputs) or "-", ", ".join(map(str, t.params)) or "-"] for t in types]
    rows = {row[0]: row for row in table}
    assert rows["BollingerBands"][5] == "period=20, multiplier=2"
    assert rows["Alma"][5] == "period, offset=0.85, sigma=6"  # a conventional value only where one is published
    assert rows["Doji"][5] == "-"
    assert lines[-1].startswith(f"{len(types)} types, {sum(t.built for t in types)} built.")


def test_indicators_filters_and_json(capsys):
    code, out, _ = cli(capsys, "indicators", "bollinger", "--json")
    listed = json.loads(out)
    assert code == 0 and "BollingerBands" in [t["name"] for t in listed]
    assert all("bollinger" in t["name"].lower() for t in listed)
    bands = next(t for t in listed if t["name"] == "BollingerBands")
    assert bands["parameters"] == ["count", "real"] and bands["outputs"] == ["upper", "middle", "lower", "stddev"]
    assert bands["params"] == [{"name": "period", "kind": "count", "default": 20},
                               {"name": "multiplier", "kind": "real", "default": 2.0}]
    _, out, _ = cli(capsys, "indicators", "--feed", "orderbook", "--json")
    assert {t["feed"] for t in json.loads(out)} == {"orderbook"}
    _, out, _ = cli(capsys, "indicators", "--built", "--json")
    assert [t["name"] for t in json.loads(out)] == [t.name for t in indicator_types() if t.built]


def test_module_and_console_script_entry_points(files):
    # The real process: exit status and streams as a shell sees them.
    done = subprocess.run([sys.executable, "-m", "tarvel_impact", "run", str(files / "spec.json"), "/nonexistent"],
                          capture_output=True, text=True)
    assert done.returncode == 1 and done.stdout == "" and "cannot read data" in done.stderr
    done = subprocess.run([sys.executable, "-m", "tarvel_impact", "indicators"], capture_output=True, text=True)
    assert done.returncode == 0 and "Sma" in done.stdout
    scripts = {e.name: e.value for e in metadata.entry_points(group="console_scripts")}
    assert scripts.get("tarvel-impact") == "tarvel_impact.__main__:main"
