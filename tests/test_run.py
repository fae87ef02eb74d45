"""Backtests end to end through the Python API: the report's shape and numbers, and run errors."""

import json
import math

import pytest

from tarvel_impact._tarvel_impact import Impact

REPORT_KEYS = ["schema_version", "symbol", "timeframe", "metrics", "trades", "equity", "fees_paid", "initial_capital"]
METRIC_KEYS = ["pnl", "return_pct", "sharpe", "sortino", "calmar", "max_drawdown", "win_rate", "profit_factor",
               "num_trades"]
TRADE_KEYS = ["entry_time", "exit_time", "entry_price", "exit_price", "qty", "pnl", "return_pct", "reason"]


def spec(**strategy):
    s = {
        "symbol": "BTC",
        "timeframe": "1h",
        "indicators": {},
        "entry": {"in_position": False},
        "exit": {"in_position": False},
        "sizing": {"type": "fixed_qty", "qty": 1},
        "execution": {"fill_timing": "close"},
    }
    s.update(strategy)
    return {"strategy": s, "book_model": {"kind": "linear_impact", "coef": 0}}


def bar(t, o, h, lo, c, v=1e9):
    return {"time": t * 3_600_000, "open": o, "high": h, "low": lo, "close": c, "volume": v}


def run(spec_obj, data):
    text = Impact(json.dumps(spec_obj)).command(json.dumps({"cmd": "run", "data": data}))
    return text, json.loads(text)


def test_report_shape_and_an_open_position_closed_at_the_end():
    # Long 1 at 100 with 10 bps; the end close at 110 is a trade and a fee, not an equity point.
    data = {"candles": [bar(0, 100, 100, 100, 100), bar(1, 100, 110, 100, 110)], "capital": 1000}
    text, out = run(spec(costs={"taker_bps": 10}, symbol='B"T'), data)
    assert list(out) == ["report", "impact_stats"]
    report = out["report"]
    assert list(report) == REPORT_KEYS
    assert list(report["metrics"]) == METRIC_KEYS
    assert list(out["impact_stats"]) == ["avg_slippage_bps", "liquidity_consumed", "orders_partially_filled"]
    assert text.startswith('{"report":{"schema_version":1,"symbol":"B\\"T","timeframe":"1h","metrics":{')
    assert " " not in text
    [trade] = report["trades"]
    assert list(trade) == TRADE_KEYS
    assert trade["reason"] == "end" and trade["exit_price"] == 110.0 and trade["exit_time"] == 3_600_000
    assert trade["pnl"] == pytest.approx(10 - 0.1 - 0.11)
    assert [p["equity"] for p in report["equity"]] == pytest.approx([1000, 1000 - 0.1 + 10])
    assert report["fees_paid"] == pytest.approx(0.21)
    assert report["metrics"]["pnl"] == pytest.approx(10 - 0.1)  # the last equity point, before the end fee
    assert report["metrics"]["num_trades"] == 1 and report["metrics"]["win_rate"] == 100.0
    assert '"profit_factor":null' in text  # every trade won
    assert '"initial_capital":1000.0' in text
    assert out["impact_stats"] == {"avg_slippage_bps": 0.0, "liquidity_consumed": 100.0, "orders_partially_filled": 0}


def test_numbers_read_back_exactly():
    # Irregular prices give long decimal expansions; the report's text must round-trip them.
    candles = [bar(k, 100 + math.sin(k) * 7.3, 110 + k / 7, 90 - k / 3, 100 + math.cos(k * 1.7) * 5.1) for k in range(50)]
    s = spec(entry={"gt": [{"price": "close"}, 103]}, exit={"lt": [{"price": "close"}, 97]},
             sizing={"type": "fixed_fraction", "fraction": 0.37}, costs={"taker_bps": 3.3})
    text, out = run(s, {"candles": candles, "capital": 12345.678})
    assert out["report"]["metrics"]["num_trades"] > 2
    for point in out["report"]["equity"]:
        assert repr(point["equity"]) in text or str(point["equity"]) in text


@pytest.mark.parametrize(
    "data, error",
    [
        ({"candles": []}, "data: no candles"),
        ({"candles": [bar(0, 1, 1, 1, 1)], "books": []}, "data: books length must match candles"),
        ({"candles": [bar(0, 1, 1, 1, 1)], "trades": [[], []]}, "data: trades length must match candles"),
        ({"candles": [{**bar(0, 1, 1, 1, 1), "time": 2**64}]},
         "parse: invalid value: integer `18446744073709552000`, expected i64"),
    ],
)
def test_data_errors(data, error):
    _, out = run(spec(), data)
    assert out == {"ok": False, "error": error}


def test_unknown_indicator_fails_the_run():
    s = spec(indicators={"x": {"type": "NoSuchIndicator"}}, entry={"gt": ["x", 0]})
    _, out = run(s, {"candles": [bar(0, 1, 1, 1, 1)]})
    assert out == {"ok": False, "error": "backtest: unknown indicator type: NoSuchIndicator"}


def test_the_handle_keeps_nothing_of_a_run():
    handle = Impact(json.dumps(spec()))
    cmd = json.dumps({"cmd": "run", "data": {"candles": [bar(0, 100, 100, 100, 100), bar(1, 100, 105, 95, 101)]}})
    assert handle.command(cmd) == handle.command(cmd)


def test_decimal_texts_read_as_python_reads_them():
    # Capital goes straight to "initial_capital": whatever text we send must come back as float(text).
    import random

    rng = random.Random(11)
    texts = ["0.1", "1e-320", "2.2250738585072011e-308", "9007199254740993", "1.7976931348623157e308",
             "0.30000000000000004", "123456789012345678901234567890e-10"]
    for _ in range(1500):
        mantissa = str(rng.randrange(1, 10**rng.randint(1, 25)))
        point = rng.randint(0, len(mantissa))
        texts.append(f"{mantissa[:point] or '0'}.{mantissa[point:] or '0'}e{rng.randint(-330, 280)}")
    handle = Impact(json.dumps(spec()))
    candles = json.dumps([bar(0, 1, 1, 1, 1)])
    for text in texts:
        out = json.loads(handle.command(f'{{"cmd":"run","data":{{"capital":{text},"candles":{candles}}}}}'))
        assert out["report"]["initial_capital"] == float(text), text


def test_prices_near_the_largest_double():
    # Every price at 1.8e300 is booked as it is (rounding to 1e-8 once overflowed it to null).
    huge = [bar(k, 1.8e300, 1.8e300, 1.8e300, 1.8e300) for k in range(2)]
    _, out = run(spec(), {"candles": huge, "capital": 1e306})
    [trade] = out["report"]["trades"]
    assert (trade["entry_price"], trade["exit_price"], trade["qty"], trade["pnl"]) == (1.8e300, 1.8e300, 1.0, 0.0)

    # A book walk whose cost overflows buys nothing (it once entered at a price of 0).
    walk = {**spec(sizing={"type": "fixed_qty", "qty": 2}, risk={"max_leverage": 1e308}),
            "book_model": {"kind": "orderbook_walk"}}
    book = {"bids": [[1e307, 2]], "asks": [[1e308, 2]]}
    _, out = run(walk, {"candles": [bar(k, 100, 100, 100, 100) for k in range(2)], "books": [book, book],
                        "capital": 1e308})
    assert out["report"]["trades"] == []
    assert [p["equity"] for p in out["report"]["equity"]] == [1e308, 1e308]
