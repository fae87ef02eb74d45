"""The Python package around the engine: data conversion, errors, the Report and the catalogue."""

import json
import math
import re
import shutil
import subprocess
import sys
from datetime import datetime, timedelta, timezone
from pathlib import Path

import numpy as np
import pytest

import tarvel_impact
from tarvel_impact import (BacktestError, DataError, Impact, ParseError, Report, SpecError, TarvelError, backtest,
                           indicator_types)
from tarvel_impact import _serialise, report as report_module
from tarvel_impact.sample import sample_data

pd = pytest.importorskip("pandas")

ROOT = Path(__file__).resolve().parents[1]
SAMPLE_SPEC = json.loads((ROOT / "python/tarvel_impact/data/sma_crossover.json").read_text())
ENCODERS = [pytest.param(True, id="orjson"), pytest.param(False, id="json")]
OHLCV = ["open", "high", "low", "close", "volume"]


def needs_orjson(use_orjson):
    if use_orjson and not _serialise.orjson_available():
        pytest.skip("orjson is not installed")


@pytest.fixture(scope="module")
def sample():
    return sample_data(bars=1200)


@pytest.fixture(scope="module")
def reference_text(sample):
    """The report of the sample run, through hand-written JSON and the raw handle."""
    return Impact(json.dumps(SAMPLE_SPEC)).command(json.dumps({"cmd": "run", "data": sample}))


def simple_spec(**strategy):
    s = {"symbol": "T", "timeframe": "1h", "indicators": {}, "entry": {"in_position": False},
         "exit": {"in_position": False}, "sizing": {"type": "fixed_qty", "qty": 1},
         "execution": {"fill_timing": "close"}}
    s.update(strategy)
    return {"strategy": s, "book_model": {"kind": "linear_impact", "coef": 0}}


def frame(candles):
    return pd.DataFrame(candles)


# Each form turns the sample's list of candle dicts into another accepted input.
CANDLE_FORMS = {
    "frame, DatetimeIndex, capitalised": lambda c: frame(c).assign(
        time=lambda d: pd.to_datetime(d["time"], unit="ms")).set_index("time").rename(columns=str.capitalize),
    "frame, tz-aware index in another zone": lambda c: frame(c).assign(
        time=lambda d: pd.to_datetime(d["time"], unit="ms", utc=True).dt.tz_convert("America/New_York")
    ).set_index("time"),
    "frame, integer TIME column": lambda c: frame(c).rename(columns={"time": "TIME"}),
    "structured array, datetime64": lambda c: np.array(
        [(np.datetime64(r["time"], "ms"), r["open"], r["high"], r["low"], r["close"], r["volume"]) for r in c],
        dtype=[("Time", "datetime64[ms]")] + [(n, "f8") for n in OHLCV]),
    "structured array, int64 ms": lambda c: np.array(
        [tuple(r[k] for k in ["time"] + OHLCV) for r in c], dtype=[("time", "i8")] + [(n, "f8") for n in OHLCV]),
    "list of dicts as they come": lambda c: c,
    "list of dicts, keys in capitals, whole numbers as ints": lambda c: [
        {k.upper(): int(v) if v == int(v) else v for k, v in r.items()} for r in c],
    "list of dicts with datetimes": lambda c: [
        {**r, "time": datetime.fromtimestamp(r["time"] / 1000, tz=timezone.utc)} for r in c],
    "list of positional rows": lambda c: [[r[k] for k in ["time"] + OHLCV] for r in c],
    "dict of columns": lambda c: {k: [r[k] for r in c] for k in ["time"] + OHLCV},
}


class TestDataRoundTrip:
    @pytest.mark.parametrize("use_orjson", ENCODERS)
    @pytest.mark.parametrize("form", list(CANDLE_FORMS))
    def test_every_candle_form_gives_the_hand_written_report(self, sample, reference_text, form, use_orjson):
        needs_orjson(use_orjson)
        report = backtest(SAMPLE_SPEC, CANDLE_FORMS[form](sample["candles"]), books=sample["books"],
                          trades=sample["trades"], derivs=sample["derivs"], capital=sample["capital"],
                          use_orjson=use_orjson)
        assert report.metrics["num_trades"] > 0
        assert report.json == reference_text

    @pytest.mark.parametrize("use_orjson", ENCODERS)
    def test_derivs_and_reference_as_frames_and_spec_as_text(self, sample, use_orjson):
        needs_orjson(use_orjson)
        # Funding reads the derivs' funding rates; the reference reaches only pair indicators, so
        # declare one when this build has one.
        spec = json.loads(json.dumps(SAMPLE_SPEC))
        assert spec["strategy"]["costs"]["funding"]
        pair = next((t for t in indicator_types() if t.family == "pair" and t.built and set(t.signature) <= {"C"}), None)
        if pair is not None:
            spec["strategy"]["indicators"]["pair"] = {"type": pair.name, "params": [20] * len(pair.signature)}
            spec["strategy"]["entry"] = {"all": [spec["strategy"]["entry"], {"gt": ["pair", -1e300]}]}
        ref = [{**c, "close": c["close"] * 0.5 + 7} for c in sample["candles"]]
        data = {**sample, "reference": ref}
        expected = Impact(json.dumps(spec)).command(json.dumps({"cmd": "run", "data": data}))
        report = backtest(json.dumps(spec), sample["candles"], books=sample["books"], trades=sample["trades"],
                          derivs=pd.DataFrame(sample["derivs"]), reference=pd.DataFrame(ref),
                          capital=sample["capital"], use_orjson=use_orjson)
        assert report.json == expected

    def test_numpy_books_and_print_times_as_datetimes(self):
        candles = [{"time": k * 3_600_000, "open": 100, "high": 101, "low": 99, "close": 100, "volume": 5}
                   for k in range(3)]
        books = [{"bids": np.array([[99.5, 2.0]]), "asks": np.array([[100.5, 2.0]])} for _ in range(3)]
        prints = [[{"price": 100.0, "size": np.float64(1), "side": "buy",
                    "timestamp": datetime(1970, 1, 1, tzinfo=timezone.utc) + timedelta(hours=k)}] for k in range(3)]
        spec = simple_spec(entry={"not": {"in_position": True}})
        spec["book_model"] = {"kind": "orderbook_walk"}
        plain_books = [{"bids": [[99.5, 2.0]], "asks": [[100.5, 2.0]]} for _ in range(3)]
        plain_prints = [[{"price": 100.0, "size": 1.0, "side": "buy", "timestamp": k * 3_600_000}] for k in range(3)]
        expected = Impact(json.dumps(spec)).command(json.dumps(
            {"cmd": "run", "data": {"candles": candles, "books": plain_books, "trades": plain_prints}}))
        for use_orjson in ([True, False] if _serialise.orjson_available() else [False]):
            report = backtest(spec, candles, books=books, trades=prints, use_orjson=use_orjson)
            assert report.json == expected
            assert report.impact_stats["avg_slippage_bps"] == pytest.approx(50.0)

    @pytest.mark.parametrize("value, ms", [
        (datetime(2024, 1, 1), 1_704_067_200_000),
        (datetime(2024, 1, 1, 1, tzinfo=timezone(timedelta(hours=1))), 1_704_067_200_000),
        ("2024-01-01T00:00:00.250Z", 1_704_067_200_250),
        (np.datetime64("2024-01-01T00:00:00.999999999"), 1_704_067_200_999),
        (np.datetime64("1969-12-31T23:59:59.9995"), -1),
        (1_704_067_200_000.0, 1_704_067_200_000),
        (np.int32(5), 5),
    ])
    def test_time_values_become_epoch_milliseconds(self, value, ms):
        table = _serialise.read_table([{"time": value, "open": 1, "high": 1, "low": 1, "close": 1}],
                                      _serialise.CANDLE, "candles")
        assert table.columns["time"] == [ms]

    def test_pandas_times_floor_to_milliseconds_in_utc(self):
        index = pd.DatetimeIndex(["1969-12-31 23:59:59.9995", "2024-06-01 12:00:00.0019"]).tz_localize("UTC")
        df = pd.DataFrame({"open": [1.0, 1], "high": 1.0, "low": 1.0, "close": 1.0}, index=index.tz_convert("Asia/Tokyo"))
        table = _serialise.read_table(df, _serialise.CANDLE, "candles")
        assert table.columns["time"] == [-1, 1_717_243_200_001]
        assert "volume" not in table.columns  # left to the engine's default

    @pytest.mark.parametrize("candles, error, match", [
        ([{"time": 0, "open": 1, "high": 1, "low": 1, "close": float("nan")}], ValueError, r"candles\.close: row 0"),
        ({"time": [0, 1], "open": [1, 1], "high": [1, 1], "low": [1, 1], "close": [1, np.inf]}, ValueError,
         r"candles\.close: row 1"),
        ({"time": [0, 1], "open": [1, 1], "high": [1, 1], "low": [1, 1], "close": [1]}, ValueError,
         "'close' has 1 values"),
        ([{"time": 0, "open": 1, "high": 1, "low": 1}], KeyError, "no 'close' column"),
        ([{"time": 0.5, "open": 1, "high": 1, "low": 1, "close": 1}], ValueError, "whole number of milliseconds"),
        ([{"time": "yesterday", "open": 1, "high": 1, "low": 1, "close": 1}], ValueError, "cannot read time"),
        ([{"time": True, "open": 1, "high": 1, "low": 1, "close": 1}], TypeError, "bool"),
        ([{"time": 0, "open": "x", "high": 1, "low": 1, "close": 1}], TypeError, "not numbers"),
        ([{"time": 0, "open": 1, "Open": 1, "high": 1, "low": 1, "close": 1}], ValueError,
         "^candles: columns 'open' and 'Open' differ only in case"),
        ([{"time": 0, "open": 1, "high": 1, "low": 1, "close": 1}, {"time": 1, "open": 1}], KeyError, "row 1"),
        ([[0, 1, 1, 1]], ValueError, "row 0 has 4 values"),
        ([[0, 1, 1, 1, 1], [0, 1, 1, 1, 1, 1]], ValueError, "row 1 has 6 values"),
        (np.zeros((3, 6)), TypeError, "structured array"),
        (42, TypeError, "not int"),
        # NumPy time columns that signed 64-bit milliseconds cannot hold (NumPy would wrap them around).
        ({"time": np.array([0, 2**63], dtype=np.uint64), "open": [1, 1], "high": [1, 1], "low": [1, 1],
          "close": [1, 1]}, ValueError, r"candles\.time: row 1: time .* outside the range"),
        ({"time": np.array([0.0, 1e19]), "open": [1, 1], "high": [1, 1], "low": [1, 1], "close": [1, 1]},
         ValueError, r"candles\.time: row 1: time .* outside the range"),
    ])
    def test_bad_tables_raise_before_the_engine(self, candles, error, match):
        with pytest.raises(error, match=match):
            backtest(simple_spec(), candles)

    def test_frame_without_times_and_bad_capital(self):
        with pytest.raises(KeyError, match="DatetimeIndex or a 'time' column"):
            backtest(simple_spec(), pd.DataFrame({"open": [1.0], "high": 1.0, "low": 1.0, "close": 1.0}))
        candles = [{"time": 0, "open": 1, "high": 1, "low": 1, "close": 1}]
        with pytest.raises(ValueError, match="capital must be finite"):
            backtest(simple_spec(), candles, capital=math.nan)
        with pytest.raises(TypeError, match="spec must be a dict or JSON text"):
            backtest(42, candles)

    @pytest.mark.parametrize("use_orjson", ENCODERS)
    def test_what_only_the_engine_can_judge_reaches_it(self, use_orjson):
        needs_orjson(use_orjson)
        with pytest.raises(DataError, match="no candles"):
            backtest(simple_spec(), [], use_orjson=use_orjson)
        with pytest.raises(ParseError, match="expected i64"):  # a time beyond 64 bits
            backtest(simple_spec(), [{**ONE_BAR[0], "time": 2**70}], use_orjson=use_orjson)


ONE_BAR = [{"time": 0, "open": 1, "high": 1, "low": 1, "close": 1}]


class TestErrors:
    @pytest.mark.parametrize("spec, kwargs, cls, kind, message", [
        ({"book_model": {"kind": "linear_impact", "coef": 0}}, {}, ParseError, "parse",
         "missing field `strategy`"),
        ("{not json", {}, ParseError, "parse", "line 1"),
        (simple_spec(), {"trades": [[{"price": 1, "size": 1, "side": "BUY"}]]}, ParseError, "parse",
         "unknown variant `BUY`"),
        ({**simple_spec(), "participation_cap": 2}, {}, SpecError, "bad_spec", "participation_cap must be in (0, 1]"),
        (simple_spec(entry={"gt": ["nope", 1]}), {}, SpecError, "bad_spec", "nope"),
        (simple_spec(), {"books": []}, DataError, "data", "books length must match candles"),
        (simple_spec(indicators={"x": {"type": "Sma", "params": [0]}}), {}, BacktestError, "backtest",
         "invalid parameters for indicator Sma"),
        (simple_spec(indicators={"x": {"type": "NoSuchType"}}), {}, BacktestError, "backtest",
         "unknown indicator type: NoSuchType"),
    ])
    def test_refusals_map_to_their_kind(self, spec, kwargs, cls, kind, message):
        with pytest.raises(cls) as caught:
            backtest(spec, ONE_BAR, **kwargs)
        e = caught.value
        assert isinstance(e, TarvelError) and isinstance(e, ValueError)
        assert e.kind == kind and message in e.message
        assert str(e) == e.label + e.message
        # The engine's answer stays reachable: the error envelope, or the constructor's message.
        assert message in e.response
        if e.response.startswith("{"):
            assert json.loads(e.response) == {"ok": False, "error": str(e)}

    def test_report_from_an_error_envelope_raises(self):
        with pytest.raises(DataError) as caught:
            Report.from_json('{"ok":false,"error":"data: no candles"}')
        assert caught.value.response == '{"ok":false,"error":"data: no candles"}'
        with pytest.raises(ValueError, match="not a backtest report"):
            Report.from_json('{"ok":true}')


def rising(n=6):
    return [{"time": k * 3_600_000, "open": 100 + k, "high": 100 + k, "low": 100 + k, "close": 100 + k,
             "volume": 1e9} for k in range(n)]


class TestReport:
    def test_values_series_and_frames(self):
        # Buy on the first bar, hold to the end on a rising market: one winning trade, no drawdown.
        spec = simple_spec(entry={"not": {"in_position": True}})
        report = backtest(spec, rising(), capital=1000)
        raw = json.loads(report.json)["report"]
        assert '"calmar":null' in report.json and '"profit_factor":null' in report.json
        assert report.metrics["calmar"] == math.inf and report.metrics["profit_factor"] == math.inf
        assert list(report.metrics) == list(raw["metrics"])
        assert report.fees_paid == raw["fees_paid"] and report.initial_capital == 1000.0
        assert report.impact_stats == json.loads(report.json)["impact_stats"]
        assert (report.symbol, report.timeframe) == ("T", "1h")

        equity = report.equity
        assert isinstance(equity, pd.Series) and str(equity.index.tz) == "UTC"
        assert equity.index[1] == pd.Timestamp("1970-01-01 01:00", tz="UTC")
        assert equity.tolist() == [p["equity"] for p in raw["equity"]]
        assert report.drawdown.tolist() == [0.0] * 6
        trades = report.trades
        assert list(trades.columns) == ["entry_time", "exit_time", "entry_price", "exit_price", "qty", "pnl",
                                        "return_pct", "reason"]
        assert trades["exit_time"].iloc[0] == pd.Timestamp("1970-01-01 05:00", tz="UTC")
        assert trades["reason"].tolist() == ["end"]
        assert "1 trades" in repr(report)

    def test_no_trades_still_give_typed_frames(self):
        report = backtest(simple_spec(entry={"in_position": True}), rising(3))  # never enters
        assert report.trades.empty and report.fills().empty
        for frame in (report.trades, report.fills()):
            numeric = frame.select_dtypes("number").columns
            assert {"qty"} <= set(numeric) and str(frame.iloc[:, 0].dtype).startswith("datetime64")

    def test_plain_lists_without_pandas(self, monkeypatch):
        report = backtest(simple_spec(entry={"not": {"in_position": True}}), rising(), capital=1000)
        raw = json.loads(report.json)["report"]
        monkeypatch.setattr(report_module, "_have_pandas", lambda: False)
        assert report.equity == raw["equity"]
        assert report.trades == raw["trades"]
        assert report.fills() == report._fill_rows()
        assert [p["drawdown"] for p in report.drawdown] == [0.0] * 6

    @pytest.mark.parametrize("times", [[2**63 - 2, 2**63 - 1], [-(2**63), -(2**63) + 1], [0, 2**63 - 1]],
                             ids=["top of the range", "bottom of the range", "one of two"])
    def test_times_that_are_no_dates_stay_milliseconds(self, times):
        # The engine passes any 64-bit time through; where one is no date, the report's times are
        # integer milliseconds rather than an exception.
        candles = [{**bar, "time": t} for bar, t in zip(rising(len(times)), times)]
        report = backtest(simple_spec(entry={"not": {"in_position": True}}), candles, capital=1000)
        assert report.equity.index.tolist() == times and report.equity.index.name == "time"
        assert report.drawdown.index.tolist() == times
        trades = report.trades
        assert trades["entry_time"].tolist() == times[:1] and trades["exit_time"].tolist() == times[-1:]
        text = report.summary()
        assert f"{times[-1]} ms" in text and "first trades of 1:" in text

    def test_nulls_the_engine_wrote_read_as_nan_and_show_as_null(self):
        report = backtest(simple_spec(entry={"not": {"in_position": True}}), rising(3), capital=1000)
        raw = json.loads(report.json)
        raw["report"]["equity"][1]["equity"] = None
        raw["report"]["metrics"]["pnl"] = None
        for key in ("entry_price", "exit_price", "qty", "pnl", "return_pct"):
            raw["report"]["trades"][0][key] = None
        raw["impact_stats"]["avg_slippage_bps"] = None
        nulls = Report.from_json(json.dumps(raw))
        assert math.isnan(nulls.equity.iloc[1]) and nulls.equity.iloc[0] == 1000
        assert math.isnan(nulls.drawdown.iloc[1])
        assert nulls.trades[["entry_price", "pnl", "qty"]].isna().all(axis=None)
        assert math.isnan(nulls.metrics["pnl"])
        text = nulls.summary()
        assert text.count("null") >= 5  # the slippage and the trade's qty, prices and pnl
        assert "pnl null" in repr(nulls) or "pnl nan" in repr(nulls)

    def test_drawdown_follows_the_running_peak(self):
        assert report_module.drawdown_pct([100, 110, 99, 120, 0, -5]) == pytest.approx(
            [0, 0, 10, 0, 100, 100 + 5 / 120 * 100])
        assert report_module.drawdown_pct([-3, -1]) == [0.0, 0.0]  # no positive peak: no drawdown

    def test_drawdown_has_the_sign_of_max_drawdown(self, sample):
        report = backtest(SAMPLE_SPEC, sample["candles"], books=sample["books"], trades=sample["trades"],
                          derivs=sample["derivs"], capital=sample["capital"])
        points = report.drawdown
        worst = max(p["drawdown"] for p in points) if isinstance(points, list) else points.max()
        assert worst > 0 and worst == pytest.approx(report.metrics["max_drawdown"], rel=1e-9)

    @pytest.mark.parametrize("change", [
        pytest.param({}, id="next open, no latency"),
        pytest.param({"latency_ms": 7_200_000}, id="next open, book two bars later"),
        pytest.param({"latency_ms": 1, "strategy.execution": {"fill_timing": "close"}}, id="close, one bar later"),
        pytest.param({"strategy.execution": {"fill_timing": "next_open", "latency_bars": 2}}, id="latency bars"),
        pytest.param({"book_model": {"kind": "square_root", "coef": 0.05}, "books": None}, id="impact on volume"),
        pytest.param({"book_model": {"kind": "linear_impact", "coef": 0.2}, "participation_cap": 0.1},
                     id="linear on books, capped"),
    ])
    def test_fills_explain_the_average_slippage(self, sample, change):
        # The recovered fills must weigh up to the engine's own average: a wrong book index, latency
        # shift or benchmark shows up as a different number.
        spec = json.loads(json.dumps(SAMPLE_SPEC))
        books = sample["books"]
        for key, value in change.items():
            if key == "books":
                books = value
            elif key.startswith("strategy."):
                spec["strategy"][key.split(".")[1]] = value
            else:
                spec[key] = value
        report = backtest(spec, sample["candles"], books=books, capital=sample["capital"])
        fills = report.fills()
        assert len(fills) >= 4
        assert set(fills["action"]) == {"entry", "exit"}
        average = (fills["slippage_bps"] * fills["qty"]).sum() / fills["qty"].sum()
        assert average == pytest.approx(report.impact_stats["avg_slippage_bps"], abs=1e-6)
        if books is not None:
            assert fills["participation"].between(0, 1).all()

    def test_fills_need_the_run_inputs(self, reference_text, sample):
        # A report read from text has the engine's fills only through a run of the same inputs again,
        # and only when that run closes the very same trades: the sample pays funding from its derivs,
        # so without them the sizes differ and there are no fills to show.
        assert Report.from_json(reference_text).fills().empty
        partial = Report.from_json(reference_text, spec=json.dumps(SAMPLE_SPEC), candles=sample["candles"],
                                   books=sample["books"])
        assert partial.fills().empty
        again = Report.from_json(reference_text, spec=json.dumps(SAMPLE_SPEC), candles=sample["candles"],
                                 books=sample["books"], trades=sample["trades"], derivs=sample["derivs"])
        assert len(again.fills()) > 0
        ran = backtest(SAMPLE_SPEC, sample["candles"], books=sample["books"], trades=sample["trades"],
                       derivs=sample["derivs"], capital=sample["capital"])
        assert again.fills().equals(ran.fills())


class TestCatalogue:
    def test_the_package_exports(self):
        for name in tarvel_impact.__all__:
            assert hasattr(tarvel_impact, name), name

    def test_every_type_agrees_with_the_engine(self):
        # A type's feed passes the engine's feed check and another feed fails it; a built type never
        # answers "unknown indicator type" and an unbuilt one always does.
        types = indicator_types()
        lines = re.findall(r"^TARVEL_TYPE\((\w+),", (ROOT / "tarvel-core/src/catalogue.def").read_text(), re.M)
        assert [t.name for t in types] == lines
        assert sum(t.built for t in types) > 0
        for t in types:
            wrong = "trade" if t.feed != "trade" else "kline"
            text = Impact(json.dumps(simple_spec(indicators={"x": {"type": t.name, "feed": wrong}}))).command(
                json.dumps({"cmd": "run", "data": {"candles": ONE_BAR}}))
            assert "declares feed" in text, (t.name, text)
            params = [{"C": 2, "R": 0.5, "S": 0, "U": 1}[letter] for letter in t.signature]
            text = Impact(json.dumps(simple_spec(indicators={"x": {"type": t.name, "params": params,
                                                                   "feed": t.feed}}))).command(
                json.dumps({"cmd": "run", "data": {"candles": ONE_BAR}}))
            assert "declares feed" not in text, (t.name, text)
            assert ("unknown indicator type" in text) != t.built, (t.name, text)

    def test_multi_output_names_reach_the_rules(self):
        # The outputs of a built multi-output type are values a rule can read.
        tried = []
        for t in (t for t in indicator_types() if t.built and t.outputs):
            params = [{"C": 3, "R": 0.5, "S": 0, "U": 1}[letter] for letter in t.signature]
            spec = simple_spec(indicators={"m": {"type": t.name, "params": params}}, warmup=0,
                               entry={"all": [{"ge": [f"m.{o}", -1e300]} for o in t.outputs]})
            try:
                report = backtest(spec, rising(200))
            except BacktestError:  # parameters outside this type's range
                tried.append(t.name)
                continue
            assert report.metrics["num_trades"] == 1, t.name
            return
        pytest.skip(f"no multi-output type is built that takes these parameters (tried {tried})")

    @pytest.mark.skipif(shutil.which("cmake") is None, reason="cmake is not installed")
    def test_generator_reads_every_catalogue_line(self, tmp_path):
        src = ROOT / "tarvel-core/src"
        out = tmp_path / "_catalogue.py"
        subprocess.run(["cmake", f"-DCATALOGUE={src / 'catalogue.def'}", f"-DBUILT_LIST={src / 'built.def'}",
                        f"-DOUT={out}", "-P", str(ROOT / "binding/catalogue_module.cmake")], check=True)
        generated = {}
        exec(out.read_text(), generated)
        text = (src / "catalogue.def").read_text()
        assert [t[0] for t in generated["TYPES"]] == re.findall(r"^TARVEL_TYPE\((\w+),", text, re.M)
        built = set()
        for name in re.findall(r'^#include "([^"]+)"', (src / "built.def").read_text(), re.M):
            built |= set(re.findall(r"^TARVEL_BUILT\((\w+)\)", (src / name).read_text(), re.M))
        assert generated["BUILT"] == built
        by_name = dict((t[0], t) for t in generated["TYPES"])
        assert by_name["BollingerBands"][1:] == ("Kline", "CR", "Bands", (("period", "20"), ("multiplier", "2")),
                                                 ("upper", "middle", "lower", "stddev"))
        assert by_name["Sma"][4] == (("period", None),) and by_name["Doji"][4] == ()
        assert all(len(t[4]) == len(t[2]) for t in generated["TYPES"])
        one = [t for t in generated["TYPES"] if len(t[5]) == 1]
        assert all(isinstance(t[5], tuple) for t in one)

    def test_parameters_carry_names_kinds_and_conventional_values(self):
        macd = tarvel_impact.indicator_type("MacdIndicator")
        assert [tuple(p) for p in macd.params] == [("fast", "count", 12), ("slow", "count", 26), ("signal", "count", 9)]
        assert macd.parameters == ("count", "count", "count")
        psar = tarvel_impact.indicator_type("Psar")
        assert [str(p) for p in psar.params] == ["af_start=0.02", "af_step=0.02", "af_max=0.2"]
        assert all(isinstance(p.default, float) for p in psar.params)
        assert [str(p) for p in tarvel_impact.indicator_type("TurnOfMonth").params] == \
            ["days_before", "days_after", "offset_minutes"]
        for t in indicator_types():
            assert [p.kind for p in t.params] == list(t.parameters), t.name
            assert len({p.name for p in t.params}) == len(t.params), t.name


TYPED_USE = '''
from tarvel_impact import backtest
from tarvel_impact.types import ImpactSpec, RunData

spec: ImpactSpec = SPEC
data: RunData = {"candles": [{"time": 0, "open": 1.0, "high": 1.0, "low": 1.0, "close": 1.0}], "capital": 10.0}
report = backtest(spec, data["candles"], capital=1e4)
metrics: dict[str, float] = report.metrics
fees: float = report.fees_paid
'''


def test_typed_shapes_accept_the_sample_and_catch_a_misspelt_key(tmp_path):
    pytest.importorskip("mypy")
    good = TYPED_USE.replace("SPEC", json.dumps(SAMPLE_SPEC).replace("true", "True"))
    bad = good.replace('"trailing_stop_pct"', '"trailing_stop"').replace('"kind": "orderbook_walk"',
                                                                          '"kind": "order_book_walk"')
    (tmp_path / "good.py").write_text(good)
    (tmp_path / "bad.py").write_text(bad)
    done = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", "good.py"],
                          cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout
    done = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", "bad.py"],
                          cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 1
    assert 'Extra key "trailing_stop" for TypedDict "Risk"' in done.stdout
    assert "order_book_walk" in done.stdout


CORE_ONLY = '''
import json, sys
import tarvel_impact as ti
from tarvel_impact import _serialise
assert not _serialise.orjson_available()
spec = {"strategy": {"symbol": "T", "timeframe": "1h", "indicators": {"f": {"type": "Sma", "params": [2]}},
                     "entry": {"gt": ["f", 0]}, "exit": {"in_position": False},
                     "sizing": {"type": "fixed_qty", "qty": 1}, "execution": {"fill_timing": "close"}},
        "book_model": {"kind": "linear_impact", "coef": 0.1}}
candles = [{"time": k * 3600000, "open": 100.0 + k, "high": 101.0 + k, "low": 99.0 + k, "close": 100.5 + k,
            "volume": 50.0} for k in range(20)]
report = ti.backtest(spec, candles)
assert isinstance(report.equity, list) and isinstance(report.trades, list) and isinstance(report.fills(), list)
assert report.fills()[0]["action"] == "entry"
rows = ti.sweep(spec, {"strategy.indicators.f.params.0": [2, 3]}, candles, executor=2)
assert isinstance(rows, list) and [r["strategy.indicators.f.params.0"] for r in rows] == [2, 3]
assert rows[0]["num_trades"] == 1 and rows[0]["report"].metrics == report.metrics
try:
    report.to_html("x.html")
except ImportError as e:
    assert "tarvel-impact[plot]" in str(e)
else:
    raise AssertionError("to_html without plotly")
assert not {"numpy", "pandas", "plotly", "orjson"} & set(sys.modules)
print(json.dumps(report.metrics))
'''


def test_the_core_needs_only_the_standard_library(tmp_path):
    # The installed package alone, on an interpreter that sees no site-packages.
    shutil.copytree(Path(tarvel_impact.__file__).parent, tmp_path / "tarvel_impact",
                    ignore=shutil.ignore_patterns("__pycache__"))
    done = subprocess.run([sys.executable, "-S", "-c", CORE_ONLY], cwd=tmp_path, capture_output=True, text=True,
                          env={"PYTHONPATH": str(tmp_path)})
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout)["num_trades"] == 1
