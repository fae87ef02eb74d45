"""tarvel_impact.ta: the indicator library over arrays, Series, DataFrames and dicts of columns.

Every built type is checked bit for bit against the `tarvel_series` tool (which feeds bars exactly as a
run does) on a random walk with skipped bars: NaN and infinite closes, invalid candles, a reference with
gaps, and for the microstructure and breadth types random books, prints, derivatives records and
cross-sections with invalid ones among them. The streaming Indicator must give the same values one bar at
a time.
"""

from __future__ import annotations

import inspect
import subprocess
import sys

import numpy as np
import pytest
from series import random_walk, series

ta = pytest.importorskip("tarvel_impact.ta")
pytest.importorskip("tarvel_impact._columns", reason="the column module is not built")
pd = pytest.importorskip("pandas")
from tarvel_impact.catalogue import indicator_type, indicator_types  # noqa: E402

N = 700
# Parameters without a conventional value: by name, else by kind (counts times their position + 1); the
# later columns when the first is refused.
NAMED = {"lag": 2, "chunks": 2, "periods_per_year": 252, "bins": 5}
GUESS = {"C": (5, 10, 20), "R": (0.5, 0.1, 2.0), "S": (0, 60, -60), "U": (2, 1, 3)}
# Types whose later count must stay below the first (a window and its lags or horizon).
OWN = {"Cointegration": (20.0, 2.0), "VarianceRatio": (20.0, 4.0)}
BUILT = [t for t in indicator_types() if t.built]


def _bars() -> dict[str, np.ndarray]:
    bars = random_walk(N)
    bars["time"] = 1_700_000_000_000 + np.arange(N, dtype=np.int64) * 37 * 60_000  # crosses days and months
    bars["close"][[40, 41, 42, 300]] = np.nan       # skipped by every kind
    bars["close"][200] = np.inf
    bars["high"][100] = bars["low"][100] - 1        # invalid candle: skipped by candle types only
    bars["volume"][150] = np.nan
    bars["volume"][250] = -1.0
    bars["open"][260] = np.nan
    reference = random_walk(N, seed=99)["close"]
    reference[[60, 61, 400]] = np.nan
    bars["reference"] = reference
    return bars


BARS = _bars()


def _params(t) -> tuple[float, ...]:
    from tarvel_impact import _columns

    if t.name in OWN:
        return OWN[t.name]
    for k in range(3):
        # Counts grow along the signature (fast < slow, period > lag) unless named.
        values = tuple(float(p.default if p.default is not None else
                             NAMED.get(p.name, GUESS[letter][k] * (1 + i * (letter == "C"))))
                       for i, (letter, p) in enumerate(zip(t.signature, t.params)))
        try:
            _columns.Stream(t.name, values)
            return values
        except ValueError:
            continue
    pytest.fail(f"no parameters build {t.name}")


def _pair(t) -> bool:
    return t.feed == "kline" and t.family in ("pair", "microstructure")


def _feeds() -> dict[str, list]:
    """One book, a list of prints, a derivatives record and a cross-section per bar, around the walk's
    closes; some of each invalid (a run leaves those books and records out of their bar and drops those
    prints), some bars without prints or members."""
    rng = np.random.default_rng(31)
    mids = random_walk(N, seed=7)["close"]
    books, trades, derivs, cross = [], [], [], []
    oi = 5000.0
    for i, mid in enumerate(mids.tolist()):
        half = mid * 0.0005 * rng.uniform(0.5, 2.0)
        bids = [[mid - half - k * mid * 0.001, float(rng.uniform(0.1, 9))] for k in range(rng.integers(1, 5))]
        asks = [[mid + half + k * mid * 0.001, float(rng.uniform(0.1, 9))] for k in range(rng.integers(1, 5))]
        fault = rng.integers(0, 14)
        if fault == 0:
            bids[0][0] = asks[0][0]          # crossed
        elif fault == 1:
            asks[-1][0] = 0.0                # a price that is not positive
        elif fault == 2:
            bids[-1][1] = -1.0               # a negative size
        elif fault == 3:
            bids = []                        # one side empty
        elif fault == 4 and len(asks) > 1:
            asks[1][0] = asks[0][0]          # not strictly ascending
        books.append({"bids": bids, "asks": asks})
        prints = []
        for _ in range(rng.integers(0, 6)):
            price, size = mid * (1 + 0.001 * rng.standard_normal()), float(rng.uniform(0.0, 5))
            bad = rng.integers(0, 20)
            price = 0.0 if bad == 0 else -price if bad == 1 else price
            size = -0.5 if bad == 2 else size
            prints.append({"price": price, "size": size, "side": "buy" if rng.random() < 0.5 else "sell"})
        trades.append(prints)
        oi = max(0.0, oi + rng.normal(0, 50))
        record = {"funding_rate": float(rng.normal(0, 1e-4)), "mark_price": mid * (1 + 1e-4 * rng.standard_normal()),
                  "index_price": mid, "futures_price": mid * (1 + 1e-3 * rng.standard_normal()),
                  "open_interest": oi, "long_size": float(rng.uniform(0, 100)), "short_size": float(rng.uniform(0, 100)),
                  "taker_buy_volume": float(rng.uniform(0, 50)), "taker_sell_volume": float(rng.uniform(0, 50)),
                  "long_liquidation": float(rng.exponential(2)), "short_liquidation": float(rng.exponential(2))}
        fault = rng.integers(0, 16)
        if fault == 0:
            record["mark_price"] = 0.0
        elif fault == 1:
            record["open_interest"] = -1.0
        elif fault == 2:
            record["taker_sell_volume"] = -3.0
        derivs.append(record)
        members = [{"change": float(np.round(rng.normal(0, 1), 1)), "volume": float(rng.uniform(0, 1000)),
                    "new_high": bool(rng.random() < 0.1), "new_low": bool(rng.random() < 0.1),
                    "above_ma": bool(rng.random() < 0.5), "bullish": bool(rng.random() < 0.4)}
                   for _ in range(rng.integers(0, 25))]
        cross.append(members)
    return {"books": books, "trades": trades, "derivs": derivs, "cross_section": cross}


FEEDS = _feeds()
DERIV_FIELDS = ("funding_rate", "mark_price", "index_price", "futures_price", "open_interest", "long_size",
                "short_size", "taker_buy_volume", "taker_sell_volume", "long_liquidation", "short_liquidation")
INPUTS = {"kline": (), "orderbook": ("books",), "trade": ("trades",), "trade_quote": ("trades", "books"),
          "derivatives": ("derivs",), "cross_section": ("cross_section",)}


def _sections(inputs, feeds=None) -> list[str]:
    """The tool's '|' sections of each bar for the inputs a type reads."""
    def text(values):
        return ",".join(map(repr, values))

    feeds = feeds or FEEDS
    out = []
    for i in range(len(feeds["books"])):
        parts = []
        if "books" in inputs:
            book = feeds["books"][i]
            parts += [f"bids:{text(v for level in book['bids'] for v in level)}",
                      f"asks:{text(v for level in book['asks'] for v in level)}"]
        if "trades" in inputs:
            parts.append("trades:" + text(v for p in feeds["trades"][i]
                                          for v in (p["price"], p["size"], int(p["side"] == "sell"))))
        if "derivs" in inputs:
            parts.append("tick:" + text(feeds["derivs"][i][k] for k in DERIV_FIELDS))
        if "cross_section" in inputs:
            parts.append("cross:" + text(float(m[k]) for m in feeds["cross_section"][i]
                                         for k in ("change", "volume", "new_high", "new_low", "above_ma", "bullish")))
        out.append("|".join(parts))
    return out


def _flat(lists, fields):
    """Offsets and flat columns of a list of lists of dicts."""
    offsets = np.cumsum([0] + [len(x) for x in lists]).astype(np.int64)
    return offsets, {f: np.array([item[f] for x in lists for item in x]) for f in fields}


def _as_columns(key):
    """The same input as columns."""
    if key == "books":
        out = {}
        for side in ("bids", "asks"):
            offsets, flat = _flat([[{"p": p, "s": s} for p, s in b[side]] for b in FEEDS["books"]], ("p", "s"))
            out |= {f"{side[:3]}_offsets": offsets, f"{side[:3]}_price": flat["p"].astype(float),
                    f"{side[:3]}_size": flat["s"].astype(float)}
        return out
    if key == "trades":
        offsets, flat = _flat(FEEDS["trades"], ("price", "size", "side"))
        return {"offsets": offsets, "price": flat["price"], "size": flat["size"],
                "side": (flat["side"] == "sell").astype(np.uint8)}
    if key == "derivs":
        return pd.DataFrame(FEEDS["derivs"])
    offsets, flat = _flat(FEEDS["cross_section"], ("change", "volume", "new_high", "new_low", "above_ma", "bullish"))
    return {"offsets": offsets, **flat}


def _same(ours: np.ndarray, expected: np.ndarray, what: str) -> None:
    assert ours.dtype == np.float64
    missing = np.isnan(expected)
    assert np.array_equal(np.isnan(ours), missing), f"{what}: bars with a value differ"
    assert np.array_equal(ours[~missing], expected[~missing]), f"{what}: values differ"


def _check(got, expected, t, how: str) -> None:
    if t.outputs:
        assert list(got.columns) == list(t.outputs)
        for name in t.outputs:
            _same(got[name].to_numpy(), expected[name], f"{t.name}.{name} {how}")
        _same(got[t.outputs[0]].to_numpy(), expected["value"], f"{t.name} primary {how}")
    else:
        _same(np.asarray(got), expected["value"], f"{t.name} {how}")


@pytest.mark.parametrize("t", BUILT, ids=lambda t: t.name)
def test_every_type_matches_a_run_bit_for_bit(t):
    params = _params(t)
    inputs = INPUTS[t.feed]
    tool_bars = {k: v for k, v in BARS.items() if k != "reference" or _pair(t)}
    if inputs:
        tool_bars["extra"] = _sections(inputs)
    expected = series(t.name, params, tool_bars)
    if inputs:
        # Every bar with a value and every bar without one is as in a run: the data must reach both.
        assert (~np.isnan(expected["value"])).sum() > N // 4, "too few values to compare"
    frame = pd.DataFrame({k: BARS[k] for k in ("time", "open", "high", "low", "close", "volume")})
    reference = pd.Series(BARS["reference"]) if _pair(t) else None
    kw = {"reference": reference} if _pair(t) else {}
    got = ta.compute(t.name, frame, *params, **kw, **{k: FEEDS[k] for k in inputs})
    _check(got, expected, t, "")
    if inputs:
        # The same inputs as columns; and as the data of a run command (its candles as columns).
        _check(ta.compute(t.name, frame, *params, **{k: _as_columns(k) for k in inputs}), expected, t, "from columns")
        candles = {k: BARS[k] for k in ("time", "open", "high", "low", "close", "volume")}
        run_data = {"candles": candles, **{k: FEEDS[k] for k in inputs if k != "cross_section"}}
        from tarvel_impact._ta_text import function_name

        fn = getattr(ta, function_name(t.name))
        _check(fn(run_data, *params, **({"cross_section": FEEDS["cross_section"]} if t.feed == "cross_section" else {})),
               expected, t, "from run data")

    # The streaming object, one bar at a time, gives the same values and outputs.
    ind = ta.Indicator(t.name, *params)
    assert ind.warmup_period >= 0 and ind.name == t.name
    rows = list(zip(*(BARS[k].tolist() for k in ("time", "open", "high", "low", "close", "volume"))))
    refs = BARS["reference"].tolist()
    streamed, outs = [], []
    one = {"books": "book", "trades": "trades", "derivs": "deriv", "cross_section": "cross_section"}
    for i, (row, ref) in enumerate(zip(rows, refs)):
        records = {one[k]: FEEDS[k][i] for k in inputs}
        v = ind.update(tuple(row), **({"reference": ref} if _pair(t) else {}), **records)
        streamed.append(np.nan if v is None else v)
        outs.append(ind.outputs if v is not None else {})
    _same(np.array(streamed), expected["value"], f"{t.name} streamed")
    for name in t.outputs:
        _same(np.array([o.get(name, np.nan) for o in outs]), expected[name], f"{t.name}.{name} streamed")

    # A type that reads only the close (and the time) gives the same values from those columns alone.
    if not t.outputs and not _pair(t) and not inputs and not ta._reads_candles(t.name, params):
        close_only = {"time": BARS["time"], "close": BARS["close"]}
        _same(ta.compute(t.name, close_only, *params), expected["value"], f"{t.name} from the close")


def test_inputs_and_result_forms():
    close = BARS["close"]
    expected = ta.sma(close, 10)
    assert isinstance(expected, np.ndarray) and expected.shape == (N,) and np.isnan(expected[:9]).all()
    index = pd.date_range("2024-01-01", periods=N, freq="min", tz="UTC")
    frame = pd.DataFrame({k: BARS[k] for k in ("open", "high", "low", "close", "volume")}, index=index)
    cases = [
        ("list", close.tolist()),
        ("non-contiguous", np.repeat(close, 2)[::2]),
        ("Series", pd.Series(close, index=index)),
        ("DataFrame", frame),
        ("Close in capitals", frame.rename(columns={"close": "Close"})),
        ("dict", {k: BARS[k] for k in ("time", "close")}),
        ("structured", np.rec.fromarrays([BARS["time"], close], names="time,close")),
    ]
    for label, data in cases:
        got = ta.sma(data, period=10)
        np.testing.assert_array_equal(np.asarray(got), expected, err_msg=label)
        if label in ("Series", "DataFrame", "Close in capitals"):
            assert isinstance(got, pd.Series) and got.index.equals(index) and got.name == "sma"
    # Multi-output types: a DataFrame keyed by output, with the input's index.
    mama = ta.mama(frame)
    assert list(mama.columns) == ["mama", "fama"] and mama.index.equals(index)
    # The time of a DatetimeIndex reaches session types as epoch milliseconds (UTC).
    by_index = ta.session_vwap(frame, 0)
    by_column = ta.session_vwap({**{k: BARS[k] for k in ("open", "high", "low", "close", "volume")},
                                 "time": index.asi8 // 1_000_000}, 0)
    np.testing.assert_array_equal(by_index.to_numpy(), by_column)
    # Times are read only for the types that see more than the close: a missing one stops those alone.
    gap = frame.set_axis(index.tz_localize(None).where(np.arange(N) != 5), axis=0)
    np.testing.assert_array_equal(ta.sma(gap, 10).to_numpy(), expected)
    with pytest.raises(ValueError, match="row 5: time is missing"):
        ta.session_vwap(gap, 0)
    # The data of a run command: candle records (dicts or positional lists) and a reference series.
    rows = [[int(t), o, h, l, c, v] for t, o, h, l, c, v in zip(*(BARS[k][:50].tolist() for k in
                                                                   ("time", "open", "high", "low", "close", "volume")))]
    rows = [r for r in rows if all(map(np.isfinite, r))]
    as_columns = {k: np.array([r[i] for r in rows]) for i, k in enumerate(("time", "open", "high", "low", "close",
                                                                             "volume"))}
    np.testing.assert_array_equal(ta.atr({"candles": rows, "capital": 1000}, 5), ta.atr(as_columns, 5))
    np.testing.assert_array_equal(ta.atr({"candles": [dict(zip(as_columns, r)) for r in rows]}, 5),
                                  ta.atr(as_columns, 5))
    # A pair type reads the run data's reference series (its closes) unless reference= is given.
    reference = [[r[0], 1.0, 2.0, 0.5, 1.0 + k / 100, 3.0] for k, r in enumerate(rows)]
    np.testing.assert_array_equal(
        ta.estimated_leverage_ratio({"candles": rows, "reference": reference}),
        ta.estimated_leverage_ratio(as_columns, reference=np.array([r[4] for r in reference])))
    # A candle without volume reads as volume 0, as in a run.
    no_volume = {k: BARS[k] for k in ("open", "high", "low", "close")}
    np.testing.assert_array_equal(ta.obv(no_volume), ta.obv({**no_volume, "volume": np.zeros(N)}))
    longer = {k: np.concatenate([v, v, v]) for k, v in no_volume.items()}  # more bars than any call before
    np.testing.assert_array_equal(ta.obv(longer), ta.obv({**longer, "volume": np.zeros(3 * N)}))


@pytest.mark.parametrize("unit", ["ns", "us", "ms", "s", "m", "D", "10ms"])
def test_datetimes_become_the_milliseconds_numpy_casts_them_to(unit):
    # Before 1970 too, where a millisecond is the one below (floor), as numpy has it.
    from tarvel_impact.ta import _milliseconds

    ticks = np.random.default_rng(9).integers(-2**40, 2**40, 1000) // (1 if unit in ("ns", "us", "ms") else 10**6)
    stamps = ticks.astype(f"datetime64[{unit}]")
    want = stamps.astype("datetime64[ms]").view(np.int64)
    assert np.array_equal(_milliseconds(stamps, "t"), want)
    if unit in ("ns", "us", "ms", "s"):  # the units a pandas column keeps, naive (UTC) or zoned
        assert np.array_equal(_milliseconds(pd.Series(stamps), "t"), want)
        zoned = pd.DatetimeIndex(stamps).tz_localize("UTC").tz_convert("America/New_York")
        assert np.array_equal(_milliseconds(zoned, "t"), want)
    stamps[7] = np.datetime64("NaT")
    with pytest.raises(ValueError, match="row 7: time is missing"):
        _milliseconds(stamps, "t")


@pytest.mark.parametrize("library", ["polars", "pyarrow"])
def test_polars_and_pyarrow(library):
    module = pytest.importorskip(library)
    columns = {k: BARS[k] for k in ("open", "high", "low", "close", "volume")}
    table = module.DataFrame(columns) if library == "polars" else module.table(columns)
    close = module.Series(BARS["close"]) if library == "polars" else module.array(BARS["close"])
    np.testing.assert_array_equal(ta.atr(table, 14), ta.atr(columns, 14))
    np.testing.assert_array_equal(ta.sma(close, 5), ta.sma(BARS["close"], 5))


def test_parameters_come_from_the_catalogue():
    sig = inspect.signature(ta.alma)
    assert [str(p) for p in sig.parameters.values()] == ["data", "period", "offset=0.85", "sigma=6.0"]
    assert "period : int" in ta.alma.__doc__ and "offset : float, default 0.85" in ta.alma.__doc__
    close = BARS["close"]
    np.testing.assert_array_equal(ta.alma(close, 9), ta.alma(close, period=9, offset=0.85, sigma=6))
    # A required parameter after defaulted ones is keyword-only in the signature, positional at run time.
    if indicator_type("AwesomeOscillatorHistogram").built:
        sig = inspect.signature(ta.awesome_oscillator_histogram)
        assert str(sig) == "(data, fast=5, slow=34, *, signal)"
        frame = {k: BARS[k] for k in ("open", "high", "low", "close", "volume")}
        np.testing.assert_array_equal(ta.awesome_oscillator_histogram(frame, 5, 34, 5),
                                      ta.awesome_oscillator_histogram(frame, signal=5))
    np.testing.assert_array_equal(ta.alma(close, 9, 0.85, 6), ta.compute("Alma", close, 9))
    # The microstructure and breadth types show the inputs they read.
    assert str(inspect.signature(ta.kyles_lambda)) == "(data, period, *, trades=None, books=None)"
    assert str(inspect.signature(ta.trin)) == "(data, *, cross_section=None)"
    for fn, text in ((ta.kyles_lambda, "books: one order book per bar"), (ta.vpin, "trades: one list of prints"),
                     (ta.funding_rate, "derivs: one derivatives record per bar"),
                     (ta.trin, "cross_section: one cross-section per bar")):
        assert text in fn.__doc__, fn.__name__
    errors = [
        (lambda: ta.sma(close), TypeError, "missing required parameter: 'period'"),
        (lambda: ta.sma(close, 3, 4), TypeError, "takes 1 parameter"),
        (lambda: ta.sma(close, perid=3), TypeError, "unexpected keyword argument 'perid'"),
        (lambda: ta.sma(close, 3, period=3), TypeError, "multiple values for parameter 'period'"),
        (lambda: ta.sma(close, "3"), TypeError, "must be a number"),
        (lambda: ta.sma(close, 0), ValueError, "parameter #0 must be a positive integer, got 0"),
        (lambda: ta.sma(close, 2**30), ValueError, "MAX_PERIOD"),
        (lambda: ta.compute("Nope", close), ValueError, "unknown indicator type: Nope"),
        (lambda: ta.atr(close, 14), TypeError, "needs candles"),
        (lambda: ta.atr({"close": close}, 14), TypeError, "needs candles"),
        (lambda: ta.sma({"open": close}, 3), KeyError, "no 'close' column"),
        (lambda: ta.sma({"close": close, "time": BARS["time"][:5]}, 3), ValueError, "'time' has 5 values"),
        (lambda: ta.sma(np.ones((3, 2)), 3), ValueError, "1-d"),
        (lambda: ta.sma(["a", "b"], 3), TypeError, "not numbers"),
        (lambda: ta.sma(42, 3), TypeError, "expected a close series"),
        (lambda: ta.sma(close, 3, reference=close), TypeError, "not a pair type"),
        (lambda: ta.Indicator("Atr").update(1.0), TypeError, "needs candles"),
        (lambda: ta.Indicator("Sma", 2).update((0, 1.0, 2.0)), ValueError, "a candle sequence is"),
        (lambda: ta.Indicator("Sma", 2).update("1"), TypeError, "close must be a number"),
        (lambda: ta.estimated_leverage_ratio(close), TypeError, "needs reference="),
        (lambda: ta.estimated_leverage_ratio(close, reference=close[:5]), ValueError, "reference: has 5 values"),
        (lambda: ta.estimated_leverage_ratio(pd.Series(close), reference=pd.Series(close, index=close)), ValueError,
         "index differs"),
    ]
    for call, kind, text in errors:
        with pytest.raises(kind, match=None) as info:
            call()
        assert text in str(info.value), (text, str(info.value))


def test_feed_inputs_missing_or_malformed():
    frame = {k: BARS[k] for k in ("time", "open", "high", "low", "close", "volume")}
    books, trades, derivs, cross = (FEEDS[k] for k in ("books", "trades", "derivs", "cross_section"))
    book_columns, print_columns, cross_columns = (_as_columns(k) for k in ("books", "trades", "cross_section"))
    nan_size = book_columns["bid_size"].copy()
    nan_size[3] = np.nan
    errors = [
        # A type's input missing, or an input it does not read.
        (lambda: ta.microprice(frame), TypeError, "Microprice reads order books: pass books=..."),
        (lambda: ta.vpin(frame, 1.0), TypeError, "Vpin reads trade prints: pass trades=..."),
        (lambda: ta.kyles_lambda(frame, 5, books=books), TypeError, "KylesLambda reads trade prints"),
        (lambda: ta.funding_rate({"candles": frame, "books": books}), TypeError, "pass derivs=..."),
        (lambda: ta.advance_decline(frame), TypeError, "AdvanceDecline reads cross-sections: pass cross_section="),
        (lambda: ta.sma(frame, 3, books=books), TypeError, "sma() takes no books=: Sma reads candles"),
        (lambda: ta.microprice(frame, trades=trades), TypeError, "microprice() takes no trades="),
        (lambda: ta.microprice(frame, 3), TypeError, "takes 0 parameters"),
        (lambda: ta.microprice(frame, books=books, reference=frame["close"]), TypeError, "not a pair type"),
        # Inputs that do not match the candles, or hold what no run data can.
        (lambda: ta.microprice(frame, books=books[:5]), ValueError, "books: 5 bars, data has 700"),
        (lambda: ta.microprice(None, books=[{"bids": [[1, np.nan]], "asks": [[2, 1]]}]), ValueError,
         "books: bar 0:"),
        (lambda: ta.microprice(None, books=[books[0], {"bids": [[1, 1]]}]), ValueError, "books: bar 1:"),
        (lambda: ta.microprice(None, books=42), TypeError, "books: expected columns"),
        (lambda: ta.microprice(None, books={**book_columns, "bid_size": nan_size}), ValueError,
         "column 'books.bid_size' row 3: nan is not a finite number"),
        (lambda: ta.microprice(None, books={**book_columns, "bid_offsets": book_columns["bid_offsets"][1:]}),
         ValueError, "column 'books.bid_offsets' row 0: the offsets start at"),
        (lambda: ta.microprice(None, books={**book_columns, "depth": 1}), KeyError, "unknown column"),
        (lambda: ta.vpin(None, 1.0, trades=[[{"price": 1, "size": 1, "side": "BUY"}]]), ValueError, "trades: bar 0:"),
        (lambda: ta.vpin(None, 1.0, trades={**print_columns, "side": np.full(len(print_columns["side"]), 3)}),
         ValueError, "is no side"),
        (lambda: ta.funding_rate(None, derivs=[{"funding_rate": 0.1}]), KeyError, "no 'mark_price' column"),
        (lambda: ta.funding_rate(None, derivs=[{**derivs[0], "mark_price": np.inf}]), ValueError, "not a finite"),
        (lambda: ta.advance_decline(None, cross_section=[[{"chg": 1}]]), ValueError, "cross_section: bar 0:"),
        (lambda: ta.advance_decline(None, cross_section=[[], 3]), TypeError, "bar 1: expected a list"),
        (lambda: ta.advance_decline(None, cross_section={**cross_columns, "bullish": cross_columns["change"]}),
         ValueError, "cross_section.bullish: flags must be 0/1 or booleans"),
        (lambda: ta.advance_decline(None, cross_section={**cross_columns, "offsets": cross_columns["offsets"][:-1]}),
         ValueError, "column 'cross_section.offsets' ends at"),
        (lambda: ta.advance_decline(frame, cross_section=cross[:5]), ValueError, "cross_section: 5 bars, data has 700"),
        (lambda: ta.advance_decline(None, cross_section={"change": [1.0]}), KeyError, "need 'offsets'"),
        (lambda: ta.advance_decline(None, cross_section=5), TypeError, "cross_section: expected columns"),
        # Streaming: the bar's record by keyword (None for a bar without one).
        (lambda: ta.Indicator("Microprice").update(1.0), TypeError, "pass update(book=...), None for a bar"),
        (lambda: ta.Indicator("Sma", 3).update(1.0, book=None), TypeError, "update() takes no book=: Sma reads"),
        (lambda: ta.Indicator("Vpin", 1.0).update(book=books[0], trades=[]), TypeError, "takes no book="),
        (lambda: ta.Indicator("Vpin", 1.0).update(trades=[], reference=1.0), TypeError, "not a pair type"),
    ]
    for call, kind, text in errors:
        with pytest.raises(kind) as info:
            call()
        assert text in str(info.value), (text, str(info.value))


def test_feeds_across_blocks_of_bars():
    # Longer than the blocks in which contexts are built (4096 bars): the prints and books of every block
    # reach their own bars.
    copies = 13
    feeds = {k: v * copies for k, v in FEEDS.items()}
    bars = {k: np.tile(BARS[k], copies) for k in ("time", "open", "high", "low", "close", "volume")}
    bars["time"] = np.arange(N * copies, dtype=np.int64) * 60_000
    for name, params in (("KylesLambda", (5.0,)), ("LiquidationFeatures", ())):
        t = indicator_type(name)
        inputs = INPUTS[t.feed]
        expected = series(name, params, {**bars, "extra": _sections(inputs, feeds)})
        got = ta.compute(name, bars, *params, **{k: feeds[k] for k in inputs})
        _check(got, expected, t, "over blocks")


def test_a_run_acts_on_the_values_ta_gives():
    # A strategy that holds while a trade type's value is above a level: its trades open and close on
    # exactly the bars where ta's values cross it (invalid prints dropped in both).
    import tarvel_impact as ti
    from specs import minimal_spec

    spec = minimal_spec()
    spec["strategy"].update({
        "indicators": {"m": {"type": "TradeImbalance", "params": [5]}},
        "entry": {"gt": ["m", 0.1]}, "exit": {"not": {"gt": ["m", 0.1]}},
        "execution": {"fill_timing": "close", "order_type": "market", "latency_bars": 0}})
    candles = random_walk(N)
    report = ti.backtest(spec, candles, trades=FEEDS["trades"], capital=1e9)
    values = ta.trade_imbalance(candles, 5, trades=FEEDS["trades"])
    holding, opened, closed = False, [], []
    for i, v in enumerate(values):
        above = bool(v > 0.1)  # NaN (no value) is not above
        if holding != above and i >= ta.Indicator("TradeImbalance", 5).warmup_period:
            (closed if holding else opened).append(int(candles["time"][i]))
            holding = above
    trades = report.trades

    def ms(column):
        return (pd.DatetimeIndex(trades[column]) - pd.Timestamp(0, tz="UTC")) // pd.Timedelta(milliseconds=1)

    assert len(opened) > 20
    np.testing.assert_array_equal(np.asarray(ms("entry_time")), opened)
    np.testing.assert_array_equal(np.asarray(ms("exit_time"))[:len(closed)], closed)


def test_feed_inputs_forms_and_streaming():
    # Books as 2-d arrays (one row of levels per bar), prints as columns with the words for sides, and the
    # input given as the data itself; a bar without a record gives no value and changes nothing.
    rows = [b for b in FEEDS["books"][:40] if len(b["bids"]) >= 1 and len(b["asks"]) >= 1]
    books = [{"bids": b["bids"][:1], "asks": b["asks"][:1]} for b in rows]
    grid = {f"{side[:3]}_{field}": np.array([[b[side][0][k]] for b in books])
            for side in ("bids", "asks") for k, field in enumerate(("price", "size"))}
    expected = ta.order_book_imbalance_top1(None, books=books)
    np.testing.assert_array_equal(ta.order_book_imbalance_top1(grid), expected)
    np.testing.assert_array_equal(ta.compute("OrderBookImbalanceTop1", books), expected)
    np.testing.assert_array_equal(ta.order_book_imbalance_top1({"books": books, "capital": 1.0}), expected)
    columns = _as_columns("trades")
    words = {**columns, "side": np.where(columns["side"] == 1, "sell", "buy")}
    np.testing.assert_array_equal(ta.signed_volume(words), ta.signed_volume(None, trades=FEEDS["trades"]))
    # A pandas index of the candles labels the result; derivatives records as a DataFrame.
    index = pd.date_range("2024-01-01", periods=N, freq="min")
    frame = pd.DataFrame({k: BARS[k] for k in ("open", "high", "low", "close", "volume")}, index=index)
    got = ta.liquidation_features(frame, derivs=pd.DataFrame(FEEDS["derivs"]))
    assert list(got.columns) == ["long", "short", "net", "total", "imbalance"] and got.index.equals(index)
    # Streaming: a bar without a book (None) or with an invalid one gives None and leaves the state alone.
    ind, twin = ta.Indicator("OrderFlowImbalance", 3), ta.Indicator("OrderFlowImbalance", 3)
    crossed = {"bids": [[101.0, 1.0]], "asks": [[100.0, 1.0]]}
    for i, book in enumerate(books):
        assert ind.update(book=None) is None and ind.update(book=crossed) is None
        assert ind.update(book=book) == twin.update(book=book), i
    # Trades and quotes without books: the mid is the bar's close.
    close_mid = ta.effective_spread(frame, trades=FEEDS["trades"])
    assert np.isfinite(close_mid[np.isfinite(BARS["close"])]).any()


def test_column_module_refuses_hostile_arguments():
    from tarvel_impact import _columns

    c = np.arange(10.0)
    none6 = (None,) * 6

    def run(*cols, n=10, name="Sma", params=(3,)):
        cols = (cols + none6)[:7] + cols[7:]
        return _columns.compute(name, params, n, *cols)

    cases = [
        (lambda: run(None, None, None, None, c, n=-1), ValueError, "must not be negative"),
        (lambda: run(None, None, None, None, c, n=9), ValueError, "column 'close' has 10 values, the bars are 9"),
        (lambda: run(None, None, None, None, c.astype(np.float32)), TypeError, "column 'close' must be"),
        (lambda: run(None, None, None, None, c[::2], n=5), TypeError, "column 'close' must be"),
        (lambda: run(None, None, None, None, c.reshape(2, 5)), TypeError, "column 'close' must be"),
        (lambda: run(c, None, None, None, c), TypeError, "column 'time' must be a contiguous 1-d int64"),
        (lambda: run(None, None, None, None, "abc"), TypeError, "column 'close' must be"),
        (lambda: run(None, None, None, None, c, params=("x",)), TypeError, "must be real number"),
        (lambda: run(None, None, None, None, c, params=3), TypeError, "sequence of numbers"),
        (lambda: run(None, None, None, None, c, params=(float("nan"),)), ValueError, "parameter #0"),
        (lambda: run(None, None, None, None, c, name=b"Sma"), TypeError, "must be a str"),
        (lambda: run(None, None, None, None, c, name="Sma\udc80"), UnicodeEncodeError, "surrogates"),
        (lambda: run(None, None, None, None, c, None, None, np.empty(9)), ValueError,
         "out has 9 values, the results need 10"),
        (lambda: _columns.compute("MacdIndicator", (2, 3, 2), 10, *none6[:4], c, None, None, np.empty(10)), ValueError,
         "out has 10 values, the results need 30"),
        (lambda: run(None, None, None, None, c, None, None, bytes(80)), TypeError, "out must be a writable"),
        (lambda: run(None, None, None, None, c, None, None, np.empty(10, np.float32)), TypeError,
         "out must be a writable"),
        (lambda: run(None, None, None, None, c, None, None, np.empty(20)[::2]), TypeError, "out must be a writable"),
        (lambda: _columns.Stream("Sma", (2,)).update("t", 1, 1, 1, 1, 1), TypeError, "integer"),
        (lambda: _columns.Stream("Sma", (2,)).update(2**70, 1, 1, 1, 1, 1), OverflowError, "too big"),
    ]
    for call, kind, text in cases:
        with pytest.raises(kind) as info:
            call()
        assert text in str(info.value), (text, str(info.value))
    # Stream.feed: the groups of the run entry, checked the same way, plus cross-sections.
    t3, nan3 = np.zeros(3, dtype=np.int64), np.full(3, np.nan)
    offsets, one = np.array([0, 1, 2, 3]), np.ones(3)
    book = (offsets, one, one, offsets, one + 1, one)
    flags = np.zeros(3, dtype=np.uint8)

    def feed(name="Microprice", time=t3, **groups):
        return _columns.Stream(name, (1.0, 2.0) if name == "Vpin" else ()).feed(time, nan3, nan3, nan3, nan3,
                                                                               **groups)

    feed_cases = [
        (lambda: feed(books=(1, 2)), TypeError, "books must be a tuple of 6 columns"),
        (lambda: feed(time=nan3, books=book), TypeError, "column 'time' must be a contiguous 1-d int64"),
        (lambda: feed(books=(offsets[:3], one[:2], one[:2], offsets[:3], one[:2], one[:2])), ValueError,
         "books: 2 bars, the candles 3"),
        (lambda: feed(books=(np.array([0, 2, 1, 3]), *book[1:])), ValueError, "offset 1 is below the one before"),
        (lambda: feed(books=(offsets, one, one, offsets, one, -np.inf * one)), ValueError, "-inf is not a finite"),
        (lambda: feed("Vpin", prints=(offsets, one, one, np.array([0, 1, 2], np.uint8), None)), ValueError,
         "column 'prints.side' row 2"),
        (lambda: feed("AdvanceDecline", cross_section=(offsets, one, one, one, flags, flags, flags)), TypeError,
         "column 'cross_section.new_high' must be a contiguous 1-d uint8"),
        (lambda: feed("AdvanceDecline", cross_section=(offsets + 1, one, one, flags, flags, flags, flags)),
         ValueError, "the offsets start at 1"),
    ]
    for call, kind, text in feed_cases:
        with pytest.raises(kind) as info:
            call()
        assert text in str(info.value), (text, str(info.value))
    values, outputs = feed(books=book)  # NaN candles are fine: the book alone makes the value
    assert np.frombuffer(values).tolist() == [1.5, 1.5, 1.5] and outputs == ()
    # A zero-length run and bytes-like columns of the right format work.
    values, outputs = run(None, None, None, None, np.empty(0), n=0)
    assert len(values) == 0 and outputs == ()
    import array

    values, _ = run(None, None, None, None, array.array("d", [1, 2, 3, 4]), n=4)
    assert np.frombuffer(values).tolist()[2:] == [2.0, 3.0]


@pytest.mark.parametrize("name, params",
                         [("Sma", (20.0,)), ("MacdIndicator", (12.0, 26.0, 9.0)), ("Stochastic", (14.0, 3.0))])
def test_column_module_writes_into_a_given_array_as_it_returns_new_ones(name, params):
    # Over several blocks of bars, with NaN closes among them: what lands in the caller's array (the
    # named outputs one after another for a multi-output type) is bit for bit what compute returns.
    from tarvel_impact import _columns

    rng = np.random.default_rng(3)
    n = 10_000
    close = 100 + np.cumsum(rng.standard_normal(n))
    close[rng.integers(0, n, 50)] = np.nan
    candles = name == "Stochastic"
    cols = (None, close + 1, close - 1, close, close, None, None) if candles else (None,) * 4 + (close, None, None)
    values, outputs = _columns.compute(name, params, n, *cols)
    out = np.full((max(len(outputs), 1), n), 7.0)
    assert _columns.compute(name, params, n, *cols, out) is None
    expected = [np.frombuffer(column) for _, column in outputs] or [np.frombuffer(values)]
    for row, want in zip(out, expected, strict=True):
        assert row.tobytes() == want.tobytes()


def test_columns_run_in_parallel_threads():
    # The bar loop runs without the interpreter lock: threads over the same input agree with one run.
    from concurrent.futures import ThreadPoolExecutor

    frame = {k: np.tile(BARS[k], 50) for k in ("open", "high", "low", "close", "volume")}
    expected = ta.atr(frame, 14)
    with ThreadPoolExecutor(4) as pool:
        for got in pool.map(lambda _: ta.atr(frame, 14), range(8)):
            np.testing.assert_array_equal(got, expected)


def test_the_stub_lists_every_function_with_its_signature(tmp_path):
    # scripts/ta_stub.py writes what the build installs as ta.pyi: the same functions, parameters and
    # docstrings as the module builds at import.
    import ast
    from pathlib import Path

    from tarvel_impact import _catalogue

    root = Path(__file__).resolve().parent.parent
    out = tmp_path / "ta.pyi"
    subprocess.run([sys.executable, str(root / "scripts" / "ta_stub.py"), _catalogue.__file__, str(out)], check=True)
    tree = ast.parse(out.read_text())
    stubs = {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}
    names = [n for n in ta.__all__ if n not in ("Indicator", "compute")]
    assert set(stubs) == set(names) | {"compute"} and len(names) == sum(t.built for t in indicator_types())
    for name in names:
        stub = stubs[name]
        runtime = inspect.signature(getattr(ta, name))
        positional = [a.arg for a in stub.args.args]
        keyword = [a.arg for a in stub.args.kwonlyargs]
        assert positional + keyword == list(runtime.parameters), name
        assert keyword == [p.name for p in runtime.parameters.values() if p.kind == p.KEYWORD_ONLY], name
        assert ast.get_docstring(stub) == inspect.getdoc(getattr(ta, name)), name


def test_indicator_streams_candles_and_closes():
    ind = ta.Indicator("Sma", period=3)
    assert ind.params == {"period": 3} and ind.warmup_period == 3 and repr(ind) == "Indicator('Sma', period=3)"
    assert [ind.update(x) for x in (1.0, 2.0, float("nan"), 3.0, 4.0)] == [None, None, None, 2.0, 3.0]
    atr = ta.Indicator("Atr", 2)
    bar = {"open": 10.0, "high": 11.0, "low": 9.0, "close": 10.5}
    assert atr.update(bar) is None and atr.update(pd.Series(bar)) == 2.0
    assert atr.update({**bar, "high": 8.0}) is None  # invalid candle: skipped, as in a run
    mama = ta.Indicator("Mama")
    assert mama.outputs == {}
    for x in BARS["close"][:300]:
        last = mama.update(x)
    assert set(mama.outputs) == {"mama", "fama"} and mama.outputs["mama"] == last


@pytest.mark.parametrize("name", ["Rsi", "Atr", "Stochastic", "BollingerBands"])
def test_indicator_update_gives_the_same_values_for_every_form_of_a_bar(name):
    # Plain floats and dicts of floats take a short way to the native stream: it must not change a value.
    rows = [tuple(BARS[k][i] for k in ("time", "open", "high", "low", "close", "volume")) for i in range(200)]
    rows[50] = (rows[50][0], np.nan, *rows[50][2:])  # an unusable candle
    forms = {
        "tuple": lambda r: tuple(float(x) if i else int(x) for i, x in enumerate(r)),
        "dict": lambda r: dict(zip(("time", "open", "high", "low", "close", "volume"),
                                   (int(r[0]), *map(float, r[1:])))),
        "dict, int volume": lambda r: {"time": int(r[0]), "open": float(r[1]), "high": float(r[2]),
                                       "low": float(r[3]), "close": float(r[4]),
                                       "volume": int(r[5]) if np.isfinite(r[5]) else float(r[5])},
        "float": lambda r: float(r[4]),
    }
    reads_candles = name in ("Atr", "Stochastic")
    seen = {}
    for form, make in forms.items():
        if form == "float" and reads_candles:
            continue
        ind = ta.Indicator(name)
        seen[form] = [(ind.update(make(r)), ind.outputs) for r in rows]
    first = next(iter(seen.values()))
    for form, values in seen.items():
        assert repr(values) == repr(first), form


def test_against_talib():
    talib = pytest.importorskip("talib")
    frame = pd.DataFrame({k: random_walk(3000)[k] for k in ("open", "high", "low", "close", "volume")})
    h, l, c = (frame[k].to_numpy() for k in ("high", "low", "close"))
    rows = [
        (ta.sma(frame, 20), talib.SMA(c, 20)),
        (ta.ema(frame["close"], 20), talib.EMA(c, 20)),
        (ta.wma(c, 20), talib.WMA(c, 20)),
        (ta.atr(frame, 14)[600:], talib.ATR(h, l, c, 14)[600:]),  # TA-Lib starts from the second bar's range
        (ta.std_dev(c, 20), talib.STDDEV(c, 20)),
        (ta.rsi(frame), talib.RSI(c, 14)),  # the catalogue default, 14
        (ta.mom(c, 10), talib.MOM(c, 10)),
    ]
    for ours, theirs in rows:
        ours = np.asarray(ours)
        both = ~np.isnan(ours) & ~np.isnan(theirs)
        assert both.sum() > 2300
        np.testing.assert_allclose(ours[both], theirs[both], rtol=1e-9, atol=1e-9)


def test_package_imports_without_the_column_module(tmp_path):
    # An old build without _columns: the package imports, and ta says what is missing on use.
    import tarvel_impact

    package = tmp_path / "tarvel_impact"
    package.mkdir()
    source = tarvel_impact.__path__[0]
    import os

    for name in os.listdir(source):
        if not name.startswith("_columns"):
            os.symlink(os.path.join(source, name), package / name)
    code = ("import tarvel_impact, numpy\nfrom tarvel_impact import ta\n"
            "try:\n    ta.sma(numpy.ones(5), 2)\nexcept ImportError as e:\n    print(e)\n")
    done = subprocess.run([sys.executable, "-c", code], env={**os.environ, "PYTHONPATH": str(tmp_path)},
                          capture_output=True, text=True, check=True)
    assert "tarvel_impact._columns" in done.stdout and "rebuild" in done.stdout
