"""Mistakes caught before a run: misspelt keys, unknown types, candles out of order or impossible, a
timeframe that does not match the data, an impact model without volume; engine positions translated into
the user's key paths; the `check` command."""

from __future__ import annotations

import copy
import json
import warnings

import pytest
from specs import minimal_spec

from tarvel_impact import ParseError, backtest
from tarvel_impact.__main__ import main
from tarvel_impact.checks import TarvelWarning, check, locate

HOUR = 3_600_000


def candles(n=6, step=HOUR, volume=True):
    rows = [{"time": k * step, "open": 100 + k, "high": 101 + k, "low": 99 + k, "close": 100 + k} for k in range(n)]
    if volume:
        for r in rows:
            r["volume"] = 1e9
    return rows


def spec(**changes):
    s = minimal_spec()
    s["strategy"]["timeframe"] = "1h"
    s["strategy"]["indicators"] = {"fast": {"type": "Sma", "params": [2]}}
    s["strategy"]["entry"] = {"all": [{"gt": ["fast", {"price": "close"}]}, {"not": {"in_position": True}}]}
    for path, value in changes.items():
        *keys, last = path.split("__")
        node = s
        for k in keys:
            node = node[k]
        node[last] = value
    return s


def swapped(rows, i, j):
    rows = copy.deepcopy(rows)
    rows[i]["time"], rows[j]["time"] = rows[j]["time"], rows[i]["time"]
    return rows


@pytest.mark.parametrize("the_spec, where, suggestion", [
    (spec(strategy__risk={"stoploss_pct": 2}), "strategy.risk.stoploss_pct", "stop_loss_pct"),
    (spec(strategy__execution={"fill_timing": "close", "latency_bar": 1}), "strategy.execution.latency_bar",
     "latency_bars"),
    (spec(strategy__sizing={"type": "fixed_qty", "qty": 1, "quantity": 2}), "strategy.sizing.quantity", None),
    (spec(book_model={"kind": "linear_impact", "coef": 0.1, "coeff": 1}), "book_model.coeff", "coef"),
    (spec(strategy__entry={"all": [{"gt": ["fast", {"prise": "close"}]}]}), "strategy.entry.all[0].gt[1].prise",
     "price"),
    (spec(strategy__exit={"not": {"cross_abov": ["fast", 1]}}), "strategy.exit.not.cross_abov", "cross_above"),
    (spec(strategy__indicators={"fast": {"type": "Sma", "param": [2]}}), "strategy.indicators.fast.param", "params"),
    ({**spec(), "latency": 5}, "latency", "latency_ms"),
])
def test_unknown_keys_anywhere_with_the_nearest_key(the_spec, where, suggestion):
    found = check(the_spec)
    assert [(f.level, f.where, f.code) for f in found] == [("warning", where, "unknown_key")]
    assert (f"did you mean {suggestion!r}" in found[0].message) == (suggestion is not None)
    # Strict makes it an error, in check() and in backtest().
    assert [f.level for f in check(the_spec, strict=True)] == ["error"]
    with pytest.raises(ValueError, match=where.replace("[", r"\[").replace(".", r"\.")):
        backtest(the_spec, candles(), strict=True)


def test_unknown_indicator_types_suggest_catalogue_names():
    found = check(spec(strategy__indicators={"fast": {"type": "Smaa", "params": [2]}}))
    assert [(f.where, f.code) for f in found] == [("strategy.indicators.fast.type", "unknown_type")]
    assert "did you mean 'Sma'" in found[0].message
    assert check(spec(strategy__indicators={"fast": {"type": "Bollinger", "params": [20, 2]}})) == []


def test_a_clean_run_warns_of_nothing_and_a_misspelt_key_warns_and_still_runs():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert backtest(spec(), candles()).warnings == ()
    with pytest.warns(TarvelWarning, match="stoploss_pct"):
        report = backtest(spec(strategy__risk={"stoploss_pct": 2}), candles())
    assert len(report.warnings) == 1 and "did you mean 'stop_loss_pct'" in report.warnings[0]


@pytest.mark.parametrize("rows, match", [
    (swapped(candles(), 2, 4), r"candles\.time: times go backwards at rows 3, 4"),
    ([*candles(3), candles(3)[2]], r"candles\.time: rows 3 repeat the time"),
])
def test_times_out_of_order_raise_naming_rows(rows, match):
    with pytest.raises(ValueError, match=match):
        backtest(spec(), rows)


@pytest.mark.parametrize("change, rows_text", [
    ({"high": 90}, "rows 2"),      # high below low
    ({"close": 200}, "rows 2"),    # close above high
    ({"low": -1}, "rows 2"),       # a price at or below zero
])
def test_impossible_candles_warn_with_count_and_rows(change, rows_text):
    rows = candles()
    rows[2].update(change)
    with pytest.warns(TarvelWarning, match=f"1 candles have .*{rows_text}"):
        backtest(spec(), rows)


def test_a_timeframe_that_does_not_match_the_spacing_warns():
    with pytest.warns(TarvelWarning, match=r"strategy\.timeframe: '1d' is 86400000 ms, but the candles are mostly "
                                           r"3600000 ms apart"):
        backtest(spec(strategy__timeframe="1d"), candles())


def test_an_impact_model_without_volume_raises_after_the_engine_has_its_say():
    with pytest.raises(ValueError, match=r"book_model\.kind: 'linear_impact' without order books .* no volume column"):
        backtest(spec(), candles(volume=False))
    # With books the model measures against them; with volume it measures against that.
    book = {"bids": [[99, 5]], "asks": [[101, 5]]}
    backtest(spec(), candles(volume=False), books=[book] * 6)
    backtest(spec(), candles())
    # The engine's own refusal comes first.
    with pytest.raises(Exception, match="no candles"):
        backtest(spec(), [])


@pytest.mark.parametrize("text, line, column, path", [
    ('{"a":{"b":[1,{"c":"x"}]}}', 1, 20, "a.b[1].c"),
    ('{"a":{"b":[1,{"c":"x"}]}}', 1, 22, "a.b[1]"),
    ('{"a":{"b":[1,{"c":"x"}]}}', 1, 12, "a.b[0]"),
    ('{"a":\n {"k":1}}', 2, 8, "a"),
    ('{"é":{"k":1}}', 1, 13, "é"),       # columns count bytes
    ('[1,2]', 1, 99, None),
])
def test_locate_names_the_value_that_ends_at_a_position(text, line, column, path):
    assert locate(text, line, column) == path


def test_engine_errors_in_texts_we_wrote_name_the_users_keys():
    bad = spec(book_model={"kind": "linear_impact"})
    with pytest.raises(ParseError) as caught:
        backtest(bad, candles())
    assert caught.value.message == "book_model: missing field `coef`"
    assert "at line 1 column" in caught.value.response  # the engine's own text stays reachable
    bad = spec(strategy__sizing={"type": "fixed_qty", "qty": "one"})
    with pytest.raises(ParseError, match=r"strategy\.sizing\.qty: invalid type"):
        backtest(bad, candles())
    # A text the user wrote keeps the engine's position, which points into that text.
    with pytest.raises(ParseError, match="at line 1 column"):
        backtest(json.dumps(spec(book_model={"kind": "linear_impact"})), candles())


def test_check_command_prints_findings_and_exits_1_on_errors(tmp_path, capsys):
    good, bad = tmp_path / "good.json", tmp_path / "bad.json"
    good.write_text(json.dumps(spec()))
    bad.write_text(json.dumps(spec(strategy__risk={"stoploss_pct": 2})))
    data = tmp_path / "data.json"
    data.write_text(json.dumps({"candles": swapped(candles(), 0, 1)}))
    clean = tmp_path / "clean.json"
    clean.write_text(json.dumps({"candles": candles()}))

    assert main(["check", str(good), str(clean)]) == 0
    assert capsys.readouterr().out.strip() == "0 error(s), 0 warning(s)"
    assert main(["check", str(bad)]) == 0
    assert "warning: strategy.risk.stoploss_pct" in capsys.readouterr().out
    assert main(["check", "--strict", str(bad)]) == 1
    capsys.readouterr()
    assert main(["check", str(good), str(data)]) == 1
    out = capsys.readouterr().out.splitlines()
    assert out[0].startswith("error: candles.time: times go backwards at rows 1") and out[-1] == "1 error(s), 0 warning(s)"
    (tmp_path / "broken.json").write_text('{"strategy":')
    assert main(["check", str(tmp_path / "broken.json")]) == 1
    assert "error:" in capsys.readouterr().out


@pytest.mark.parametrize("values", [[5, 5, 5, 1, 9], [1, 5, 5, 5, 9, 9], [3, 1, 2], [7], [2, 2, 1, 1], [4, 4, 9, 9, 9]])
def test_the_typical_spacing_is_the_middle_of_the_sorted_steps(values):
    import numpy as np

    from tarvel_impact.checks import _middle

    steps = np.array(values, dtype=np.int64)
    assert _middle(np, steps) == int(np.sort(steps)[len(values) // 2])
