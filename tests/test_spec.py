"""Reading a specification through the module: constructor messages and set_spec."""

import copy
import json

import pytest

from tarvel_impact._tarvel_impact import Impact
from specs import minimal_spec

# The smallest specification that reads.
SPEC = minimal_spec("X")
SPEC_TEXT = json.dumps(SPEC, separators=(",", ":"))
DATA = {"candles": [{"time": 0, "open": 10, "high": 11, "low": 9, "close": 10.5, "volume": 5}]}
RUN = json.dumps({"cmd": "run", "data": DATA})
WALK_BY_TYPE = SPEC_TEXT.replace('"kind":"linear_impact","coef":0.1', '"type":"orderbook_walk"')
NEGATIVE_VERSION = SPEC_TEXT.replace('"symbol"', '"spec_version":-1,"symbol"')


def spec_with(path: str, value) -> dict:
    """SPEC with the key at a dotted path set to `value`."""
    spec = copy.deepcopy(SPEC)
    *parents, last = path.split(".")
    node = spec
    for key in parents:
        node = node[key]
    node[last] = value
    return spec


def ask(handle: Impact, cmd) -> dict:
    return json.loads(handle.command(cmd if isinstance(cmd, str) else json.dumps(cmd)))


@pytest.mark.parametrize(
    "text, message",
    [
        ("{ }", "parse: missing field `strategy` at line 1 column 3"),
        ("[]", "parse: invalid length 0, expected struct ImpactSpec with 4 elements at line 1 column 2"),
        (SPEC_TEXT + " {}", f"parse: trailing characters at line 1 column {len(SPEC_TEXT) + 2}"),
        # Reported where the book model's object ends, just before the final brace.
        (WALK_BY_TYPE, f"parse: missing field `kind` at line 1 column {len(WALK_BY_TYPE) - 1}"),
        (
            NEGATIVE_VERSION,
            "parse: invalid value: integer `-1`, expected u32 at line 1 column "
            f"{NEGATIVE_VERSION.index('-1') + 2}",
        ),
        (
            SPEC_TEXT.replace('"coef":0.1', '"coef":0.1,"coef":0.2'),
            f"parse: duplicate field `coef` at line 1 column {SPEC_TEXT.index('0.1}') + 10}",
        ),
    ],
    ids=["blank-object", "empty-array", "second-value", "book-model-type", "negative-version", "duplicate"],
)
def test_constructor_messages(text, message):
    with pytest.raises(ValueError) as info:
        Impact(text)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "spec, error",
    [
        ({"book_model": SPEC["book_model"]}, "parse: missing field `strategy`"),
        (
            spec_with("strategy.sizing", {"type": "vol_target", "target_vol": 0.2}),
            "parse: missing field `lookback`",
        ),
        (spec_with("strategy.entry", "in_position"), 'parse: invalid type: string "in_position", '
                                                     "expected map with a single key"),
        (
            spec_with("strategy.exit", {"gt": [None, 1]}),
            "parse: data did not match any variant of untagged enum Operand",
        ),
        (spec_with("strategy.costs", {"slippage": None}),
         "parse: invalid type: null, expected internally tagged enum Slippage"),
        (spec_with("strategy.indicators", []), "parse: invalid type: sequence, expected a map"),
    ],
    ids=["no-strategy", "vol-target", "string-rule", "null-operand", "null-slippage", "indicator-array"],
)
def test_failed_set_spec_keeps_the_previous_spec(spec, error):
    handle = Impact(json.dumps(spec_with("participation_cap", 2)))
    assert ask(handle, {"cmd": "set_spec", "spec": spec}) == {"ok": False, "error": error}
    assert ask(handle, RUN) == {"ok": False, "error": "bad spec: participation_cap must be in (0, 1]"}


def test_repeated_keys_fail_in_the_constructor_and_keep_the_last_in_set_spec():
    text = SPEC_TEXT.replace('"coef":0.1', '"coef":-1,"coef":0.1')
    with pytest.raises(ValueError, match="^parse: duplicate field `coef` at line 1 column "):
        Impact(text)
    handle = Impact("")
    assert ask(handle, '{"cmd":"set_spec","spec":' + text + "}") == {"ok": True}
    last_bad = SPEC_TEXT.replace('"coef":0.1', '"coef":0.1,"coef":-1')
    assert ask(handle, '{"cmd":"set_spec","spec":' + last_bad + "}") == {"ok": True}
    assert ask(handle, RUN) == {"ok": False, "error": "bad spec: impact coef must be finite and >= 0"}


@pytest.mark.parametrize(
    "path, value, error",
    [
        ("strategy.spec_version", 2,
         "bad spec: invalid strategy spec: spec_version 2 is not supported; this build reads 1..=1"),
        ("strategy.execution", {"order_type": "limit"},
         "bad spec: invalid strategy spec: limit order_type requires execution.limit_offset_pct"),
        ("strategy.indicators", {"x": {"type": "Sma", "params": [3], "feed": "trade"}},
         "bad spec: invalid strategy spec: indicator 'x' (Sma) declares feed Trade but consumes Kline"),
        ("strategy.costs", {"slippage": {"type": "spread"}},
         "bad spec: impact runs override slippage; remove costs.slippage"),
        ("participation_cap", 0, "bad spec: participation_cap must be in (0, 1]"),
    ],
    ids=["version", "limit", "feed", "slippage", "cap"],
)
def test_cross_field_rules_fail_the_run_not_the_reading(path, value, error):
    handle = Impact(json.dumps(spec_with(path, value)))
    assert ask(handle, RUN) == {"ok": False, "error": error}
