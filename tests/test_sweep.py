"""Parameter sweeps: rows equal to single backtests on every executor, grids, failures, walk-forward,
Optuna and the command line."""

import json
import math
import os
import subprocess
import sys
import warnings
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor
from pathlib import Path

import pytest

import tarvel_impact as ti
from tarvel_impact import Impact, Report, SweepError, TarvelWarning
from tarvel_impact._sweep import METRIC_COLUMNS, _batches, metrics_from_response
from tarvel_impact.sample import sample_data

ROOT = Path(__file__).resolve().parents[1]
SPEC = json.loads((ROOT / "python/tarvel_impact/data/sma_crossover.json").read_text())
FAST, SLOW = "strategy.indicators.fast.params.0", "strategy.indicators.slow.params.0"
GRID = {FAST: [5, 10], SLOW: [30, 50]}


@pytest.fixture(scope="module")
def data():
    return sample_data(bars=2000)


@pytest.fixture(scope="module")
def expected(data):
    """Each grid point's metrics from its own backtest, in grid order."""
    out = []
    for fast in GRID[FAST]:
        for slow in GRID[SLOW]:
            spec = json.loads(json.dumps(SPEC))
            spec["strategy"]["indicators"]["fast"]["params"] = [fast]
            spec["strategy"]["indicators"]["slow"]["params"] = [slow]
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                report = ti.backtest(spec, data["candles"], books=data["books"], trades=data["trades"],
                                     derivs=data["derivs"], capital=data["capital"])
            out.append({FAST: fast, SLOW: slow, **report.metrics, "fees_paid": report.fees_paid,
                        **report.impact_stats})
    return out


def same(rows, expected):
    assert [{k: r[k] for k in expected[0]} for r in rows] == expected


def test_default_pool_rows_metrics_and_the_best_reports(data, expected):
    frame = ti.sweep(SPEC, GRID, data, executor=2, best=2, by="sharpe", progress=False)
    assert list(frame.columns) == [FAST, SLOW, *METRIC_COLUMNS, "error", "report"]
    rows = frame.to_dict("records")
    same(rows, expected)
    assert all(r["error"] is None for r in rows)
    kept = [i for i, r in enumerate(rows) if r["report"] is not None]
    ranked = sorted(range(len(rows)), key=lambda i: -rows[i]["sharpe"])
    assert kept == sorted(ranked[:2])
    for i in kept:
        assert isinstance(rows[i]["report"], Report) and rows[i]["report"].metrics == {
            k: expected[i][k] for k in rows[i]["report"].metrics}
    # Smaller is better for the drawdown; keep="reports" keeps every one, "none" none.
    by_drawdown = ti.sweep(SPEC, GRID, data, executor=ThreadPoolExecutor(2), best=1, by="max_drawdown",
                           as_frame=False)
    [best] = [r for r in by_drawdown if r["report"] is not None]
    assert best["max_drawdown"] == min(r["max_drawdown"] for r in by_drawdown)
    assert all(r["report"] for r in ti.sweep(SPEC, GRID, data, executor=1, keep="reports", as_frame=False))
    assert not any(r["report"] for r in ti.sweep(SPEC, GRID, data, executor=1, keep="none", as_frame=False))


@pytest.mark.parametrize("make", [
    pytest.param(lambda: ThreadPoolExecutor(2), id="threads"),
    pytest.param(lambda: ProcessPoolExecutor(2), id="foreign process pool"),  # the data read from a file once
])
def test_any_executor_gives_the_same_rows(data, expected, make):
    with make() as executor:
        same(ti.sweep(SPEC, GRID, data, executor=executor, keep="none", as_frame=False), expected)


def test_own_pool_that_does_not_fork(data, expected, monkeypatch):
    """Where the pool's processes are spawned (not Linux, or other threads alive), the data, the
    specifications and the shared table reach them pickled at their start: the same rows."""
    import multiprocessing

    from tarvel_impact import _sweep

    monkeypatch.setattr(_sweep, "_start_method", lambda: multiprocessing.get_context("spawn"))
    same(ti.sweep(SPEC, GRID, data, executor=2, keep="none", as_frame=False), expected)


def test_a_lost_pool_process_keeps_the_finished_rows(tmp_path, data, expected):
    """A pool process that dies (killed, out of memory) loses only what was not finished: the rows run
    before keep their metrics, the others carry the pool's error. In a fresh interpreter, where the
    pool forks and its process inherits the patched run below."""
    (tmp_path / "data.json").write_text(json.dumps(data))
    script = f"""
import json, os, warnings
import tarvel_impact as ti
from tarvel_impact import _sweep
run, calls = _sweep._run_payload, []
def dies_on_the_fourth(spec_text, payload):
    calls.append(1)
    if len(calls) == 4:
        os._exit(3)
    return run(spec_text, payload)
_sweep._run_payload = dies_on_the_fourth
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    rows = ti.sweep({SPEC!r}, {GRID!r}, json.load(open("data.json")), executor=1, keep="none", as_frame=False)
print(json.dumps({{"rows": rows, "warnings": [str(w.message) for w in caught]}}))
"""
    done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.returncode == 0, done.stderr
    out = json.loads(done.stdout)
    same(out["rows"][:3], expected[:3])
    assert "terminated abruptly" in out["rows"][3]["error"] and math.isnan(out["rows"][3]["sharpe"])
    assert any(w.startswith("1 of 4 runs failed") for w in out["warnings"])


@pytest.mark.parametrize("count, workers", [(0, 1), (1, 4), (7, 2), (100, 2), (1000, 8)])
def test_batches_cover_every_task_once_and_shrink_to_one(count, workers):
    batches = _batches(count, workers)
    assert [p for b in batches for p in b] == list(range(count))
    sizes = [len(b) for b in batches]
    assert sizes == sorted(sizes, reverse=True) and (count == 0 or sizes[-1] == 1)


def test_dask_scatters_the_data_once_per_worker(data, expected):
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False, dashboard_address=None) \
            as cluster, distributed.Client(cluster) as client:
        rows = ti.sweep(SPEC, GRID, data, executor=client, keep="none", as_frame=False)
        # Only the scattered data and nothing per task is left on the workers afterwards.
        assert not client.who_has()
    same(rows, expected)


@pytest.mark.slow
def test_ray_puts_the_data_in_the_object_store(data, expected):
    ray = pytest.importorskip("ray")
    ray.init(num_cpus=2, include_dashboard=False, log_to_driver=False)
    try:
        same(ti.sweep(SPEC, GRID, data, executor="ray", keep="none", as_frame=False), expected)
    finally:
        ray.shutdown()


def test_partial_specs_data_forms_and_bad_grids(data, expected):
    # A list of partial specifications, laid over the specification; the data as JSON text.
    partial = [{"strategy": {"indicators": {"fast": {"params": [f]}, "slow": {"params": [s]}}}}
               for f in GRID[FAST] for s in GRID[SLOW]]
    text = json.dumps(data)
    rows = ti.sweep(json.dumps(SPEC), partial, text, executor=ThreadPoolExecutor(2), as_frame=False)
    lists = "strategy.indicators.fast.params", "strategy.indicators.slow.params"
    same([{**r, FAST: r[lists[0]][0], SLOW: r[lists[1]][0]} for r in rows], expected)
    assert "strategy.indicators.trend.params" not in rows[0]  # only the paths a set changes
    bad = [
        ({"strategy.indicators.fast.params.3": [1]}, ValueError, "is a list of 1, '3' is not an index"),
        ({"strategy.symbol.x": [1]}, ValueError, "strategy.symbol is a str"),
        ({"strategy..fast": [1]}, ValueError, "is not a path"),
        ({FAST: 5}, TypeError, "must map to a list of values"),
        ([{"strategy": 1}, 5], TypeError, "entry 1 must be a partial specification"),
    ]
    for grid, error, text in bad:
        with pytest.raises(error, match=text.replace("(", r"\(").replace(".", r"\.")):
            ti.sweep(SPEC, grid, data, executor=1)
    for kwargs, text in [({"by": "speed"}, "by must be one of"), ({"keep": "all"}, "keep must be"),
                         ({"executor": 0}, "at least 1"), ({"executor": "pool"}, "executor must be")]:
        with pytest.raises((ValueError, TypeError), match=text):
            ti.sweep(SPEC, GRID, data, **kwargs)


def test_a_failed_set_keeps_the_others_and_every_failed_set_raises(data, expected):
    grid = {FAST: [0, 5, 10], SLOW: [30, 50]}  # a period of 0 is refused by the engine
    with pytest.warns(TarvelWarning, match=r"2 of 6 runs failed .* first, strategy\.indicators\.fast\.params\.0=0, "
                                           r"strategy\.indicators\.slow\.params\.0=30: "):
        rows = ti.sweep(SPEC, grid, data, executor=2, as_frame=False)
    same([r for r in rows if r[FAST] != 0], expected)
    failed = [r for r in rows if r[FAST] == 0]
    assert all(r["error"].startswith("backtest: ") or r["error"].startswith("bad spec: ") for r in failed)
    assert all(math.isnan(r["sharpe"]) and r["report"] is None for r in failed)
    with pytest.raises(SweepError, match=r"every parameter set failed; the first, strategy\.indicators\.fast\."
                                         r"params\.0=0: ") as caught:
        ti.sweep(SPEC, {FAST: [0, -1]}, data, executor=ThreadPoolExecutor(2))
    assert [params for params, _ in caught.value.errors] == [{FAST: 0}, {FAST: -1}]
    assert isinstance(caught.value.errors[0][1], ti.TarvelError)


def test_metrics_read_from_the_response_text_equal_the_reports():
    # A symbol that spells the key names is part of a JSON string and cannot be mistaken for them.
    spec = {"strategy": {"symbol": '"metrics":{"pnl":1} "fees_paid":2', "timeframe": "1h", "indicators": {},
                         "entry": {"in_position": False}, "exit": {"in_position": False},
                         "sizing": {"type": "fixed_qty", "qty": 1}, "execution": {"fill_timing": "close"}},
            "book_model": {"kind": "linear_impact", "coef": 0}}
    candles = [[k * 3_600_000, 100.0, 101.0, 99.0, 100.0 + k, 1e9] for k in range(3)]
    text = Impact(json.dumps(spec)).command(json.dumps({"cmd": "run", "data": {"candles": candles, "capital": 1000}}))
    report = Report(text)
    got = metrics_from_response(text)
    assert got == {**report.metrics, "fees_paid": report.fees_paid, **report.impact_stats}
    assert got["profit_factor"] == math.inf  # null for unbounded, as in Report.metrics
    with pytest.raises(ti.DataError, match="no candles"):
        metrics_from_response(Impact(json.dumps(spec)).command('{"cmd":"run","data":{"candles":[]}}'))


@pytest.mark.parametrize("n_train, n_test, step, bars, windows", [
    (100, 50, None, 300, [((0, 100), (100, 150)), ((50, 150), (150, 200)), ((100, 200), (200, 250)),
                          ((150, 250), (250, 300))]),
    (100, 50, 100, 300, [((0, 100), (100, 150)), ((100, 200), (200, 250))]),
    (100, 50, None, 149, []),
])
def test_walk_forward_windows(n_train, n_test, step, bars, windows):
    assert ti.walk_forward(n_train, n_test, step).windows(bars) == windows


def test_walk_forward_in_and_out_of_sample_metrics(data):
    splits = ti.walk_forward(800, 400)
    rows = ti.sweep(SPEC, {FAST: [5, 10]}, data, executor=2, splits=splits, as_frame=False)
    assert [(r[FAST], r["split"]) for r in rows] == [(5, 0), (5, 1), (5, 2), (10, 0), (10, 1), (10, 2)]
    row = rows[4]  # fast 10, the second window: train bars 400-1200, test 1200-1600
    assert (row["train_start"], row["train_stop"], row["test_start"], row["test_stop"]) == (400, 1200, 1200, 1600)
    spec = json.loads(json.dumps(SPEC))
    spec["strategy"]["indicators"]["fast"]["params"] = [10]
    for prefix, (a, b) in (("is_", (400, 1200)), ("oos_", (1200, 1600))):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            report = ti.backtest(spec, data["candles"][a:b], books=data["books"][a:b], trades=data["trades"][a:b],
                                 derivs=data["derivs"][a:b], capital=data["capital"])
        assert {k: row[prefix + k] for k in report.metrics} == report.metrics
    assert all(r["error"] is None for r in rows)
    with pytest.raises(ValueError, match="do not fit"):
        ti.sweep(SPEC, {FAST: [5]}, data, splits=ti.walk_forward(2000, 1))
    with pytest.raises(ValueError, match="n_test must be a whole number"):
        ti.walk_forward(10, 0)


def test_optuna_objective(data, expected):
    optuna = pytest.importorskip("optuna")
    optuna.logging.set_verbosity(optuna.logging.WARNING)
    objective = ti.optuna_objective(SPEC, {FAST: GRID[FAST], SLOW: GRID[SLOW]}, data, "sharpe")
    study = optuna.create_study(direction=objective.direction, sampler=optuna.samplers.GridSampler(
        {FAST: GRID[FAST], SLOW: GRID[SLOW]}))
    study.optimize(objective, n_trials=4)
    assert study.best_value == max(e["sharpe"] for e in expected)
    # A set the engine refuses prunes the trial with its message.
    refusing = ti.optuna_objective(SPEC, {FAST: [0]}, data)
    with pytest.raises(optuna.TrialPruned, match="parameter #0 must be a positive integer"):
        refusing(optuna.trial.FixedTrial({FAST: 0}))


def test_progress_bar(data, capsys):
    pytest.importorskip("tqdm")
    ti.sweep(SPEC, {FAST: [5]}, data, executor=1, progress="always", keep="none")
    assert "1/1" in capsys.readouterr().err
    ti.sweep(SPEC, GRID, data, executor=2, progress="always", keep="none")  # counted from the shared table
    assert "4/4" in capsys.readouterr().err
    ti.sweep(SPEC, {FAST: [5]}, data, executor=1, progress=True, keep="none")  # standard error is no terminal
    assert capsys.readouterr().err == ""


def test_cli_sweep(tmp_path, data, expected):
    (tmp_path / "spec.json").write_text(json.dumps(SPEC))
    (tmp_path / "data.json").write_text(json.dumps(data))
    (tmp_path / "grid.json").write_text(json.dumps(GRID))
    out = tmp_path / "results.csv"

    def cli(*args):
        return subprocess.run([sys.executable, "-m", "tarvel_impact", "sweep", *args], cwd=tmp_path,
                              capture_output=True, text=True, env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})

    done = cli("spec.json", "data.json", "--grid", "grid.json", "--workers", "2", "--out", str(out))
    assert done.returncode == 0, done.stderr
    assert "4 parameter sets, 0 failed; best by sharpe:" in done.stdout
    import csv

    with open(out, newline="") as f:
        rows = list(csv.DictReader(f))
    assert list(rows[0]) == [FAST, SLOW, *METRIC_COLUMNS, "error"]
    assert [float(r["sharpe"]) for r in rows] == [e["sharpe"] for e in expected]
    (tmp_path / "bad.json").write_text(json.dumps({FAST: [0]}))
    done = cli("spec.json", "data.json", "--grid", "bad.json")
    assert done.returncode in (4, 6) and "every parameter set failed; the first, " in done.stderr
    done = cli("spec.json", "data.json", "--grid", "missing.json")
    assert done.returncode == 1 and "cannot read grid missing.json" in done.stderr
