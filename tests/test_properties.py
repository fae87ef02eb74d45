"""Random valid specifications and data give a well-formed report or an error response, nothing else,
and every number in a report reads back as the value it was written from."""

import decimal
import json
import math

from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from tarvel_impact._tarvel_impact import Impact

finite = st.floats(min_value=-1e6, max_value=1e6, allow_nan=False)
positive = st.floats(min_value=1e-3, max_value=1e5, allow_nan=False)
pct = st.floats(min_value=0.01, max_value=50, allow_nan=False)

operand = st.one_of(
    finite,
    st.sampled_from(["fast", "slow", "fast.none"]),
    st.builds(lambda f: {"price": f}, st.sampled_from(["open", "high", "low", "close", "volume", "hlc3", "ohlc4"])),
    st.builds(lambda f, n: {"prev": [{"price": f}, n]}, st.sampled_from(["close", "open"]), st.integers(0, 5)),
)


def leaf():
    two = st.sampled_from(["gt", "lt", "ge", "le", "eq", "ne", "cross_above", "cross_below"])
    return st.one_of(
        st.builds(lambda k, a, b: {k: [a, b]}, two, operand, operand),
        st.builds(lambda x, lo, hi: {"between": [x, lo, hi]}, operand, operand, operand),
        st.builds(lambda k, x, n: {k: [x, n]}, st.sampled_from(["rising", "falling"]), operand, st.integers(0, 4)),
        st.builds(lambda b: {"in_position": b}, st.booleans()),
        st.builds(lambda c, n: {"bars_since_entry": {c: n}}, st.sampled_from(["gt", "lt", "ge", "le", "eq"]),
                  st.integers(0, 10)),
    )


rule = st.recursive(
    leaf(),
    lambda inner: st.one_of(
        st.builds(lambda xs: {"all": xs}, st.lists(inner, max_size=3)),
        st.builds(lambda xs: {"any": xs}, st.lists(inner, max_size=3)),
        st.builds(lambda x: {"not": x}, inner),
    ),
    max_leaves=6,
)

sizing = st.one_of(
    st.builds(lambda f: {"type": "fixed_fraction", "fraction": f}, st.floats(0, 3)),
    st.builds(lambda q: {"type": "fixed_qty", "qty": q}, positive),
    st.builds(lambda c: {"type": "fixed_cash", "cash": c}, positive),
    st.builds(lambda v, n: {"type": "vol_target", "target_vol": v, "lookback": n}, st.floats(0, 0.1), st.integers(0, 8)),
)

execution = st.one_of(
    st.builds(lambda n: {"fill_timing": "next_open", "latency_bars": n}, st.integers(0, 3)),
    st.just({"fill_timing": "close"}),
    st.builds(lambda o: {"order_type": "limit", "limit_offset_pct": o}, st.floats(-3, 3)),
    st.builds(lambda o: {"order_type": "stop", "stop_offset_pct": o}, st.floats(-3, 3)),
    st.builds(lambda s, o: {"order_type": "stop_limit", "stop_offset_pct": s, "limit_offset_pct": o},
              st.floats(-3, 3), st.floats(-3, 3)),
)

book_model = st.one_of(
    st.builds(lambda n: {"kind": "orderbook_walk", "levels": n}, st.integers(1, 5)),
    st.just({"kind": "orderbook_walk"}),
    st.builds(lambda c: {"kind": "linear_impact", "coef": c}, st.floats(0, 2)),
    st.builds(lambda c: {"kind": "square_root", "coef": c}, st.floats(0, 2)),
)

risk = st.fixed_dictionaries({}, optional={
    "stop_loss_pct": pct, "take_profit_pct": pct, "trailing_stop_pct": pct,
    "max_leverage": st.floats(0.5, 5), "liquidation": st.booleans()})

spec = st.builds(
    lambda fast, slow, entry, exit_, short, sz, ex, bm, rk, cap, lat, fees: {
        "strategy": {
            "symbol": "P", "timeframe": "1m",
            "indicators": {"fast": {"type": "Sma", "params": [fast]}, "slow": {"type": "Ema", "params": [slow]}},
            "entry": entry, "exit": exit_, **({"short_entry": short} if short else {}),
            "sizing": sz, "execution": ex, "risk": rk,
            "costs": {"maker_bps": fees[0], "taker_bps": fees[1], "funding": fees[2]},
        },
        "book_model": bm, "participation_cap": cap, "latency_ms": lat,
    },
    st.integers(1, 6), st.integers(1, 10), rule, rule, st.one_of(st.none(), rule), sizing, execution, book_model, risk,
    st.floats(0.05, 1), st.sampled_from([0, 1, 60000, 120001]),
    st.tuples(st.floats(-5, 20), st.floats(0, 20), st.booleans()),
)


@st.composite
def data(draw):
    n = draw(st.integers(1, 40))
    price = draw(st.floats(1, 1000))
    candles, books, derivs = [], [], []
    for k in range(n):
        o = price
        c = max(0.01, o * (1 + draw(st.floats(-0.1, 0.1))))
        h = max(o, c) * (1 + draw(st.floats(0, 0.05)))
        lo = min(o, c) * (1 - draw(st.floats(0, 0.05)))
        candles.append({"time": k * 60000, "open": o, "high": h, "low": lo, "close": c,
                        "volume": draw(st.floats(0, 100))})
        levels = draw(st.integers(0, 3))
        books.append({"bids": [{"price": c * (1 - 0.001 * (i + 1)), "size": draw(st.floats(0, 5))} for i in range(levels)],
                      "asks": [{"price": c * (1 + 0.001 * (i + 1)), "size": draw(st.floats(0, 5))} for i in range(levels)]})
        derivs.append({"funding_rate": draw(st.floats(-0.01, 0.01)), "mark_price": c, "index_price": c,
                       "futures_price": c, "open_interest": 1, "long_size": 1, "short_size": 1,
                       "taker_buy_volume": 1, "taker_sell_volume": 1, "long_liquidation": 0, "short_liquidation": 0})
        price = c
    out = {"candles": candles, "capital": draw(st.floats(1, 1e6)), "derivs": derivs}
    if draw(st.booleans()):
        out["books"] = books
    return out


class Token(str):
    """A float of the report, kept as the text it was written as."""


def numbers(value):
    if isinstance(value, dict):
        for v in value.values():
            yield from numbers(v)
    elif isinstance(value, list):
        for v in value:
            yield from numbers(v)
    elif isinstance(value, Token):
        yield value


def report_text(x: float) -> str:
    """How the report writes x: Python's shortest round-trip digits in the report's own layout."""
    sign = "-" if math.copysign(1.0, x) < 0 else ""
    if x == 0:
        return sign + "0.0"
    t = decimal.Decimal(repr(abs(x))).as_tuple()
    digits = "".join(map(str, t.digits))
    m = len(digits) + t.exponent - 1
    digits = digits.rstrip("0")
    if -5 <= m <= -1:
        return sign + "0." + "0" * (-m - 1) + digits
    if 0 <= m <= 15:
        if len(digits) > m + 1:
            return sign + digits[: m + 1] + "." + digits[m + 1 :]
        return sign + digits + "0" * (m + 1 - len(digits)) + ".0"
    return sign + digits[0] + ("." + digits[1:] if len(digits) > 1 else "") + "e" + str(m)


def test_report_layout_of_the_reference_formatter():
    cases = {0.00012: "0.00012", 100000.0: "100000.0", 1e16: "1e16", 1.5e-7: "1.5e-7", -0.0: "-0.0", 2.5: "2.5",
             123456789012345.6: "123456789012345.6", 1e15: "1000000000000000.0", 1e-5: "0.00001", -3e300: "-3e300"}
    for x, text in cases.items():
        assert report_text(x) == text


@settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
@given(spec, data())
def test_reports_are_well_formed_and_exact(spec_obj, data_obj):
    text = Impact(json.dumps(spec_obj)).command(json.dumps({"cmd": "run", "data": data_obj}))
    out = json.loads(text, parse_float=Token)
    if "report" not in out:
        assert out["ok"] is False and out["error"].startswith(("bad spec: ", "data: ")), out
        assert spec_obj["book_model"]["kind"] == "orderbook_walk" and "books" not in data_obj, out
        return
    report = out["report"]
    assert len(report["equity"]) == len(data_obj["candles"])
    assert report["metrics"]["num_trades"] == len(report["trades"])
    for t in report["trades"]:
        assert t["reason"] in {"signal", "stop_loss", "trailing_stop", "take_profit", "liquidation", "end"}
        assert t["entry_time"] <= t["exit_time"]
    # Each float's text is its shortest round-trip form in the report's layout.
    for token in numbers(out):
        assert token == report_text(float(token))
