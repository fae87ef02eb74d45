"""The run over columns (`tarvel_impact._columns.run`) against the run command over JSON text: the same
report text byte for byte, the same refusals, and clear errors for columns no run data can hold."""

from __future__ import annotations

import json
import math
import random
import sys
import threading
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

from tarvel_impact import DataError, Impact, ParseError, SpecError, _columnar, _columns, backtest
from tarvel_impact._serialise import CANDLE, DERIVS, read_table, run_data_text
from tarvel_impact.report import Report
from tarvel_impact.sample import sample_data

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "bench"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import engine_scenarios  # noqa: E402
import synth  # noqa: E402
from specs import minimal_spec  # noqa: E402

SAMPLE_SPEC = json.loads((ROOT / "python/tarvel_impact/data/sma_crossover.json").read_text())


def json_response(spec, candles, capital, books=None, trades=None, derivs=None, reference=None) -> str:
    """The run command's answer over JSON text (candle-shaped tables as record lists)."""
    data = run_data_text(read_table(candles, CANDLE, "candles"), capital, books=books, trades=trades,
                         derivs=None if derivs is None else read_table(derivs, DERIVS, "derivs"),
                         reference=None if reference is None else read_table(reference, CANDLE, "reference"))
    return Impact(json.dumps(spec)).command('{"cmd":"run","data":' + data + "}")


def column_response(spec, candles, capital, books=None, trades=None, derivs=None, reference=None) -> str:
    """The column entry's answer: the report text, or the error response."""
    result = _columns.run(
        json.dumps(spec), capital, *_columnar.candle_columns(read_table(candles, CANDLE, "candles")),
        books=None if books is None else _columnar.books_from_values(books),
        prints=None if trades is None else _columnar.prints_from_values(trades),
        derivs=None if derivs is None else _columnar.derivs_columns(read_table(derivs, DERIVS, "derivs")),
        reference=None if reference is None else _columnar.candle_columns(read_table(reference, CANDLE, "reference")))
    return result if isinstance(result, str) else result.report_text()


@pytest.fixture(scope="module")
def sample():
    return sample_data(bars=600)


# ---------------------------------------------------------------------------------------------
# Byte-identical reports


def test_the_demo_gives_the_same_text(sample):
    data = {k: sample[k] for k in ("candles", "books", "trades", "derivs")}
    want = json_response(SAMPLE_SPEC, capital=sample["capital"], **data)
    assert '"num_trades":0' not in want
    assert column_response(SAMPLE_SPEC, capital=sample["capital"], **data) == want


def bench_books(n):
    bars = synth.candles(n, seed=3)
    book = synth.books(bars, engine_scenarios.BOOK_LEVELS)
    prints = synth.trade_prints(bars, 3)
    return bars, book, prints


def book_values(book):
    return [{"bids": b[0].tolist(), "asks": b[1].tolist()} for b in book]


def print_values(prints):
    return [[{"price": p, "size": s, "side": d, "timestamp": t} for p, s, d, t in bar] for bar in prints]


@pytest.mark.parametrize("model", list(engine_scenarios.BOOK_MODELS))
def test_the_book_scenario_gives_the_same_text_from_arrays(model):
    bars, book, prints = bench_books(400)
    spec = engine_scenarios.books_spec(model)
    candles = {k: bars[k] for k in ("time", "open", "high", "low", "close", "volume")}
    want = json_response(spec, candles, 1e6, books=book_values(book), trades=print_values(prints))
    assert '"num_trades":0' not in want
    # Books as 2-d arrays, one row of levels per bar; prints as flat columns with offsets.
    flat = [p for bar in prints for p in bar]
    columns = {"offsets": np.arange(len(prints) + 1) * 3, "price": [p[0] for p in flat], "size": [p[1] for p in flat],
               "side": np.array([p[2] for p in flat]), "timestamp": [p[3] for p in flat]}
    books = {"bid_price": book[:, 0, :, 0], "bid_size": book[:, 0, :, 1], "ask_price": book[:, 1, :, 0],
             "ask_size": book[:, 1, :, 1]}
    report = backtest(spec, pd.DataFrame(candles), books=books, trades=columns, capital=1e6)
    assert report._result is not None  # the column path ran
    assert report.json == want
    # Flat levels with their offsets say the same.
    levels = engine_scenarios.BOOK_LEVELS
    flat_books = {"bid_offsets": np.arange(401) * levels, "ask_offsets": np.arange(401) * levels,
                  "bid_price": book[:, 0, :, 0].ravel(), "bid_size": book[:, 0, :, 1].ravel(),
                  "ask_price": book[:, 1, :, 0].ravel(), "ask_size": book[:, 1, :, 1].ravel()}
    assert backtest(spec, candles, books=flat_books, trades=columns, capital=1e6).json == want


def test_the_heavy_and_crossover_scenarios_give_the_same_text():
    bars = synth.candles(1500, seed=5)
    candles = {k: bars[k] for k in ("time", "open", "high", "low", "close", "volume")}
    derivs = pd.DataFrame(synth.derivatives(bars), columns=[f.name for f in DERIVS[:11]])
    spec = engine_scenarios.heavy_spec()
    want = json_response(spec, candles, 10_000.0, derivs=derivs)
    assert backtest(spec, pd.DataFrame(candles), derivs=derivs, capital=10_000.0).json == want
    import crossover

    frame = pd.DataFrame({**candles, "volume": np.full(1500, crossover.VOLUME)})
    want = json_response(crossover.ours_spec(), frame, crossover.CAPITAL)
    assert '"num_trades":0' not in want
    assert backtest(crossover.ours_spec(), frame, capital=crossover.CAPITAL).json == want


def random_spec(rng: random.Random) -> dict:
    """A specification drawn from the options that change how and when orders fill, sometimes one
    the engine refuses."""
    fast, slow = rng.randint(2, 12), rng.randint(13, 40)
    rules = [({"cross_above": ["f", "s"]}, {"cross_below": ["f", "s"]}),
             ({"gt": [{"price": "close"}, "f"]}, {"bars_since_entry": {"ge": rng.randint(1, 6)}}),
             ({"not": {"in_position": True}}, {"lt": [{"price": "close"}, "s"]})]
    entry, exit_ = rng.choice(rules)
    sizing = rng.choice([{"type": "fixed_qty", "qty": rng.choice([0.5, 3, 40])},
                         {"type": "fixed_fraction", "fraction": rng.choice([0.2, 0.9, 1.5])},
                         {"type": "fixed_cash", "cash": 20_000},
                         {"type": "vol_target", "target_vol": 0.02, "lookback": 20},
                         {"type": "risk_per_trade", "risk_pct": 1}])
    strategy = {"symbol": "R", "timeframe": rng.choice(["1h", "30m", "2h"]),
                "indicators": {"f": {"type": "Sma", "params": [fast]}, "s": {"type": "Ema", "params": [slow]}},
                "entry": entry, "exit": exit_, "sizing": sizing,
                "costs": {"maker_bps": rng.choice([0, 2]), "taker_bps": rng.choice([0, 5]),
                          "funding": rng.random() < 0.5},
                "execution": {"fill_timing": rng.choice(["next_open", "next_open", "close"]),
                              "order_type": rng.choice(["market", "market", "limit", "stop"]),
                              "limit_offset_pct": 0.1, "stop_offset_pct": 0.1,
                              "latency_bars": rng.choice([0, 0, 2])}}
    if rng.random() < 0.5:
        strategy["risk"] = {"stop_loss_pct": rng.choice([1, 3]), "trailing_stop_pct": rng.choice([None, 2]),
                            "take_profit_pct": rng.choice([None, 4])}
    if strategy["execution"]["fill_timing"] == "close" and rng.random() < 0.9:
        strategy["execution"]["order_type"] = "market"  # the others are refused with it
    if rng.random() < 0.3:
        strategy["short_entry"] = {"lt": [{"price": "close"}, "s"]}
    spec = {"strategy": strategy, "latency_ms": rng.choice([0, 0, 250, 7_200_000]),
            "participation_cap": rng.choice([1, 0.5, 0.05, 1, 0.5, 2]),
            "book_model": rng.choice([{"kind": "orderbook_walk", "levels": rng.choice([None, 2, 10])},
                                      {"kind": "linear_impact", "coef": 0.1}, {"kind": "square_root", "coef": 0.2}])}
    return spec


@pytest.mark.parametrize("seed", range(60))
def test_random_specifications_give_the_same_answer(sample, seed):
    rng = random.Random(seed)
    spec = random_spec(rng)
    data = {"candles": sample["candles"], "capital": sample["capital"]}
    if rng.random() < 0.85:
        data["books"] = sample["books"]
    if rng.random() < 0.5:
        data["trades"] = sample["trades"]
    if rng.random() < 0.5:
        data["derivs"] = sample["derivs"]
    if rng.random() < 0.3:
        data["reference"] = [{**c, "close": c["close"] * 0.9} for c in sample["candles"]]
    want = json_response(spec, **data)
    assert column_response(spec, **data) == want


# ---------------------------------------------------------------------------------------------
# The result's columns


def test_the_result_columns_are_the_report_values_and_the_fills_add_up(sample):
    result = _columns.run(json.dumps(SAMPLE_SPEC), sample["capital"],
                          *_columnar.candle_columns(read_table(sample["candles"], CANDLE, "candles")),
                          books=_columnar.books_from_values(sample["books"]),
                          prints=_columnar.prints_from_values(sample["trades"]),
                          derivs=_columnar.derivs_columns(read_table(sample["derivs"], DERIVS, "derivs")))
    raw = json.loads(result.report_text())
    r = raw["report"]
    written = {k: None if isinstance(v, float) and not math.isfinite(v) else v for k, v in result.metrics.items()}
    assert written == r["metrics"] and result.symbol == r["symbol"] and result.bars == len(r["equity"])
    assert np.frombuffer(result.equity).tolist() == [p["equity"] for p in r["equity"]]
    assert np.frombuffer(result.equity_time, dtype=np.int64).tolist() == [p["time"] for p in r["equity"]]
    assert np.frombuffer(result.drawdown).max() == r["metrics"]["max_drawdown"]
    trades = result.trades
    assert list(trades["reason"]) == [t["reason"] for t in r["trades"]]
    assert np.frombuffer(trades["pnl"]).tolist() == [t["pnl"] for t in r["trades"]]
    # numpy reads the columns in place.
    assert not np.frombuffer(result.equity).flags.owndata
    assert result.equity is result.equity

    fills = {k: np.frombuffer(v, dtype=np.int64 if k in ("bar", "book_bar", "time") else
                              np.uint8 if k in ("sell", "exit") else np.float64) for k, v in result.fills.items()}
    signal_exits = sum(t["reason"] == "signal" for t in r["trades"])
    assert len(fills["qty"]) == len(r["trades"]) + signal_exits
    entries = fills["exit"] == 0
    assert fills["price"][entries].tolist() == [t["entry_price"] for t in r["trades"]]
    assert fills["time"][entries].tolist() == [t["entry_time"] for t in r["trades"]]
    # Latency 250 ms on 1h bars: every order meets the book of the bar after its own.
    assert (fills["book_bar"] == fills["bar"] + 1).all()
    average = (fills["slippage_bps"] * fills["qty"]).sum() / fills["qty"].sum()
    assert average == pytest.approx(raw["impact_stats"]["avg_slippage_bps"], abs=1e-7)
    # The benchmark is the mid of the book met.
    for k in range(len(fills["bar"])):
        book = sample["books"][fills["book_bar"][k]]
        assert fills["benchmark"][k] == (book["bids"][0]["price"] + book["asks"][0]["price"]) / 2


def test_a_report_over_columns_reads_like_one_over_text():
    bars = synth.candles(3000, seed=9)
    frame = pd.DataFrame({k: bars[k] for k in ("open", "high", "low", "close", "volume")},
                         index=pd.to_datetime(bars["time"], unit="ms"))
    spec = {**minimal_spec(), "strategy": {**minimal_spec()["strategy"],
                                           "indicators": {"f": {"type": "Sma", "params": [5]},
                                                          "s": {"type": "Sma", "params": [30]}},
                                           "entry": {"cross_above": ["f", "s"]}, "exit": {"cross_below": ["f", "s"]},
                                           "risk": {"stop_loss_pct": 0.05}}}
    columns = backtest(spec, frame)
    text = Report.from_json(columns.json, spec=spec, candles=frame)
    assert columns._result is not None and text._result is None
    assert columns.metrics == text.metrics and columns.impact_stats == text.impact_stats
    assert (columns.symbol, columns.timeframe, columns.fees_paid, columns.initial_capital) == (
        text.symbol, text.timeframe, text.fees_paid, text.initial_capital)
    pd.testing.assert_series_equal(columns.equity, text.equity)
    pd.testing.assert_series_equal(columns.drawdown, text.drawdown, rtol=0, atol=0)
    pd.testing.assert_frame_equal(columns.trades, text.trades)
    assert set(columns.trades["reason"]) == {"signal", "stop_loss", "end"} or len(columns.trades) > 2
    pd.testing.assert_frame_equal(columns.fills(), text.fills())
    assert columns.summary() == text.summary() and repr(columns) == repr(text)


# ---------------------------------------------------------------------------------------------
# Refusals and errors


def one_bar_columns(n=3):
    t = np.arange(n, dtype=np.int64) * 60_000
    p = np.full(n, 100.0)
    return [t, p, p + 1, p - 1, p, np.full(n, 10.0)]


@pytest.mark.parametrize("change, expected", [
    ({"books": (np.array([0, 1]), np.array([99.0]), np.array([1.0]), np.array([0, 1]), np.array([101.0]),
                np.array([1.0]))}, "data: books length must match candles"),
    ({"derivs": tuple([np.zeros(2)] * 11 + [None])}, "data: derivs length must match candles"),
    ({"prints": (np.zeros(2, dtype=np.int64), np.zeros(0), np.zeros(0), np.zeros(0, dtype=np.uint8), None)},
     "data: trades length must match candles"),
    ({"reference": (np.zeros(1, dtype=np.int64), *[np.ones(1)] * 4, None)},
     "data: reference length must match candles"),
    ({"n": 0}, "data: no candles"),
])
def test_engine_refusals_answer_the_run_commands_text(change, expected):
    columns = one_bar_columns(change.pop("n", 3))
    result = _columns.run(json.dumps(minimal_spec()), 1000.0, *columns, **change)
    assert result == json.dumps({"ok": False, "error": expected}, separators=(",", ":"))


def test_specification_errors_are_the_constructors():
    with pytest.raises(ValueError) as caught:
        _columns.run("{not json", 1.0, *one_bar_columns())
    with pytest.raises(ValueError) as constructor:
        Impact("{not json")
    assert str(caught.value) == str(constructor.value)
    assert _columns.run("  {} ", 1.0, *one_bar_columns()) == '{"ok":false,"error":"bad spec: no spec set"}'


def hostile(n=3):
    ok = np.array([0, 1, 2, 3], dtype=np.int64)
    levels = np.ones(3)
    return {
        "a float time": ({"time": np.zeros(n)}, TypeError, "column 'time' must be a contiguous 1-d int64 buffer"),
        "a strided column": ({"open": np.ones(2 * n)[::2]}, TypeError, "column 'open' must be a contiguous"),
        "a list": ({"high": [1.0] * n}, TypeError, "column 'high' must be a contiguous 1-d float64 buffer"),
        "a 2-d column": ({"low": np.ones((n, 1))}, TypeError, "column 'low'"),
        "a short column": ({"close": np.ones(n - 1)}, ValueError, "column 'close' has 2 values, 'time' has 3"),
        "a NaN price": ({"open": np.array([1.0, math.nan, 1.0])}, ValueError, "column 'open' row 1: nan is not a"),
        "an infinite level": ({"books": (ok, np.array([1.0, math.inf, 1.0]), levels, ok, levels, levels)}, ValueError,
                              "column 'books.bid_price' row 1: inf is not a finite number"),
        "offsets not from 0": ({"books": (ok + 1, levels, levels, ok, levels, levels)}, ValueError,
                               "column 'books.bid_offsets' row 0: the offsets start at 1, not at 0"),
        "negative offsets": ({"books": (ok, levels, levels, np.array([0, -1, 2, 3]), levels, levels)}, ValueError,
                             "column 'books.ask_offsets' row 1: offset -1 is below the one before (0)"),
        "offsets going back": ({"books": (np.array([0, 2, 1, 3]), levels, levels, ok, levels, levels)}, ValueError,
                               "row 2: offset 1 is below the one before (2)"),
        "offsets past the end": ({"books": (np.array([0, 1, 2, 2**62]), levels, levels, ok, levels, levels)},
                                 ValueError, "column 'books.bid_offsets' ends at 4611686018427387904, but there are 3"),
        "no offsets": ({"books": (np.zeros(0, dtype=np.int64), levels, levels, ok, levels, levels)}, ValueError,
                       "column 'books.bid_offsets' is empty"),
        "sides of different bars": ({"books": (ok, levels, levels, ok[:3], np.ones(2), np.ones(2))}, ValueError,
                                    "column 'books.ask_offsets' has 3 values, 'books.bid_offsets' has 4"),
        "a short book group": ({"books": (ok, levels)}, TypeError, "books must be a tuple of 6 columns (bid_offsets"),
        "a side that is none": ({"prints": (ok, levels, levels, np.array([0, 3, 1], dtype=np.uint8), None)},
                                ValueError, "column 'prints.side' row 1: 3 is no side"),
        "sizes of another length": ({"prints": (ok, levels, np.ones(4), np.zeros(3, dtype=np.uint8), None)},
                                    ValueError, "column 'prints.size' has 4 values, 'prints.price' has 3"),
        "a NaN funding rate": ({"derivs": (np.array([0.0, math.nan, 0.0]), *[np.ones(n)] * 10, None)}, ValueError,
                               "column 'derivs.funding_rate' row 1: nan"),
        "a NaN capital": ({"capital": math.nan}, ValueError, "capital must be a finite number"),
        "an int64 reference price": ({"reference": (ok[:3], *[np.ones(n, dtype=np.int64)] * 4, None)}, TypeError,
                                     "column 'reference.open' must be a contiguous 1-d float64 buffer"),
    }


@pytest.mark.parametrize("case", list(hostile()))
def test_hostile_columns_end_in_a_clear_error(case):
    change, error, message = hostile()[case]
    names = ["time", "open", "high", "low", "close", "volume"]
    columns = dict(zip(names, one_bar_columns()))
    for key in names:
        if key in change:
            columns[key] = change.pop(key)
    capital = change.pop("capital", 1000.0)
    with pytest.raises(error) as caught:
        _columns.run(json.dumps(minimal_spec()), capital, *columns.values(), **change)
    assert message in str(caught.value)


def test_every_int64_is_a_time():
    # Times are integers: one whose bits would read as NaN as a float is still a time.
    columns = one_bar_columns()
    stamps = np.full(3, -1, dtype=np.int64)
    derivs = tuple([np.ones(3)] * 11 + [stamps])
    prints = (np.array([0, 1, 1, 1]), np.ones(1), np.ones(1), np.zeros(1, dtype=np.uint8), stamps[:1])
    result = _columns.run(json.dumps(minimal_spec()), 1000.0, *columns, derivs=derivs, prints=prints)
    assert result.bars == 3


def test_backtest_keeps_its_errors_on_the_column_path():
    frame = pd.DataFrame({"time": [0, 60_000], "open": [1.0, 1.0], "high": [1.0, 1.0], "low": [1.0, 1.0],
                          "close": [1.0, math.nan], "volume": [1.0, 1.0]})
    with pytest.raises(ValueError, match=r"candles.close: row 1: nan is not a finite number \(JSON has no NaN"):
        backtest(minimal_spec(), frame)
    good = frame.assign(close=1.0)
    with pytest.raises(DataError) as caught:
        backtest(minimal_spec(), good.iloc[:0])
    assert caught.value.response == '{"ok":false,"error":"data: no candles"}'
    with pytest.raises(SpecError, match="participation_cap must be in"):
        backtest({**minimal_spec(), "participation_cap": 2}, good)
    with pytest.raises(ParseError, match="book_model"):
        backtest({**minimal_spec(), "book_model": {"kind": "linear_impact"}}, good)
    with pytest.raises(DataError, match="books length must match candles"):
        backtest(minimal_spec(), good, books={k: np.ones((1, 2)) for k in _columnar.BOOK_KEYS})
    with pytest.raises(ValueError, match="must be finite"):
        backtest(minimal_spec(), good, capital=math.inf)


def test_the_run_lets_other_threads_work():
    # The bar loop runs without the interpreter lock: a thread counting meanwhile gets far. With a
    # short switch interval, a run that held the lock would leave it a few microseconds at its ends.
    bars = synth.candles(300_000, seed=1)
    columns = [bars[k] for k in ("time", "open", "high", "low", "close", "volume")]
    spec = json.dumps({**minimal_spec(), "strategy": {**minimal_spec()["strategy"], "indicators": {
        f"e{k}": {"type": "Ema", "params": [k + 2]} for k in range(30)}}})
    done = threading.Event()
    counted = [0]

    def count():
        while not done.is_set():
            counted[0] += 1

    interval = sys.getswitchinterval()
    worker = threading.Thread(target=count)
    worker.start()
    try:
        sys.setswitchinterval(1e-5)
        before = counted[0]
        result = _columns.run(spec, 1000.0, *columns)
        during = counted[0] - before
    finally:
        sys.setswitchinterval(interval)
        done.set()
        worker.join()
    assert result.bars == 300_000
    assert during > 20_000


def test_a_sweeps_kept_report_has_the_engines_fills(sample):
    from tarvel_impact import sweep

    data = {k: sample[k] for k in ("candles", "books", "trades", "derivs", "capital")}
    rows = sweep(SAMPLE_SPEC, {"strategy.indicators.fast.params.0": [10]}, data, executor=1, progress=False)
    kept = rows["report"].iloc[0]
    ran = backtest(SAMPLE_SPEC, sample["candles"], books=sample["books"], trades=sample["trades"],
                   derivs=sample["derivs"], capital=sample["capital"])
    assert kept.json == ran.json and len(ran.fills()) > 0
    pd.testing.assert_frame_equal(kept.fills(), ran.fills())


def test_a_sweep_places_columns_unless_only_the_json_reader_takes_the_data(sample):
    from tarvel_impact._sweep import RunColumns, _read_data

    data = {k: sample[k] for k in ("candles", "books", "trades", "derivs", "capital")}
    assert isinstance(_read_data(data, None).payload(None), RunColumns)
    odd = {**data, "books": [{**b, "depth": 1} for b in sample["books"]]}  # a key the books have not
    assert _read_data(odd, None).payload(None).startswith('{"cmd":"run","data":')


class _ArrowColumn:
    def __init__(self, values):
        self.values = values

    def combine_chunks(self):
        return self

    def is_valid(self):
        return True

    def to_numpy(self, zero_copy_only=True):
        assert not zero_copy_only
        return np.asarray(self.values)


class _ArrowTable:
    """The part of a pyarrow Table the package reads: column_names and column(name)."""

    def __init__(self, columns):
        self.columns_ = columns
        self.column_names = list(columns)

    def column(self, name):
        return _ArrowColumn(self.columns_[name])


class _PolarsFrame:
    """The part of a polars DataFrame the package reads: columns and get_column(name).to_numpy()."""

    def __init__(self, columns):
        self.columns = list(columns)
        self._data = columns

    def get_column(self, name):
        return pd.Series(self._data[name])


_ArrowTable.__module__ = "pyarrow.lib"
_PolarsFrame.__module__ = "polars.dataframe.frame"


@pytest.mark.parametrize("table", [_ArrowTable, _PolarsFrame], ids=["pyarrow", "polars"])
def test_arrow_and_polars_tables_run_as_frames(table):
    bars = synth.candles(800, seed=4)
    columns = {"Time": pd.to_datetime(bars["time"], unit="ms").to_numpy(),
               **{k: bars[k] for k in ("open", "high", "low", "close", "volume")}}
    spec = engine_scenarios.books_spec("linear_impact")
    want = backtest(spec, pd.DataFrame(columns).rename(columns={"Time": "time"}))
    got = backtest(spec, table(columns))
    assert got._result is not None and got.json == want.json
    with pytest.raises(KeyError, match="no 'close' column"):
        backtest(spec, table({k: v for k, v in columns.items() if k != "close"}))


def test_a_report_over_columns_pickles_as_its_text():
    import pickle

    bars = synth.candles(500, seed=2)
    report = backtest(engine_scenarios.books_spec("linear_impact"),
                      {k: bars[k] for k in ("time", "open", "high", "low", "close", "volume")})
    assert report._result is not None and len(report.fills()) > 0
    again = pickle.loads(pickle.dumps(report))
    assert again._result is None and again.json == report.json and again.metrics == report.metrics
    pd.testing.assert_frame_equal(again.fills(), report.fills())
    pd.testing.assert_series_equal(again.equity, report.equity)


@pytest.mark.parametrize("bad, error, message", [
    (float("nan"), ValueError, r"candles.close: row 1500: nan is not a finite number"),
    (None, TypeError, r"candles.close: the column holds values that are not numbers"),
    (2 ** 70, None, None),  # a big int is a number: the engine reads it as a float
    (True, None, None),
])
def test_long_row_lists_are_checked_like_short_ones(bad, error, message):
    # Long columns of rows take a numpy route; it must give the same values and the same refusals.
    rows = [(i * 60_000, 1.0 + i % 7, 9.0 + i % 7, 0.5, 2.0 + (i % 3), i % 5) for i in range(3000)]
    rows[1500] = rows[1500][:4] + (bad,) + rows[1500][5:]
    short = rows[1490:1510]
    if error is not None:
        for data in (rows, short):
            with pytest.raises(error, match=message.replace("1500", "1500" if data is rows else "10")):
                backtest(minimal_spec(), data)
        return
    long_report = backtest(minimal_spec(), rows)
    floats = [r[:4] + (float(r[4]),) + r[5:] for r in rows]
    assert long_report.json == backtest(minimal_spec(), floats).json
