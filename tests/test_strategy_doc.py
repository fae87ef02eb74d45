"""The three complete strategies of docs/strategy.md run on the sample data, and every spec the page shows
passes the checks without a finding."""

from __future__ import annotations

import json
import re
from pathlib import Path

import pytest

from tarvel_impact import backtest, check, indicator_type
from tarvel_impact.sample import sample_data

DOC = Path(__file__).resolve().parent.parent / "docs" / "strategy.md"


def strategies() -> list[tuple[str, dict]]:
    text = DOC.read_text(encoding="utf-8")
    part = text[text.index("## Three complete strategies"):]
    found = re.findall(r"### (\d\. [^\n]+)\n\n```json\n(.*?)```", part, re.S)
    assert len(found) == 3
    return [(title, json.loads(body)) for title, body in found]


@pytest.fixture(scope="module")
def data() -> dict:
    return sample_data(bars=600)


@pytest.mark.parametrize("title, spec", strategies(), ids=lambda v: v if isinstance(v, str) else "")
def test_each_complete_strategy_runs(title, spec, data):
    assert check(spec, strict=True) == []
    missing = [d["type"] for d in spec["strategy"]["indicators"].values() if not indicator_type(d["type"]).built]
    if missing:
        pytest.skip(f"{', '.join(missing)} not built into this installation")
    report = backtest(spec, data["candles"], books=data["books"], trades=data["trades"], derivs=data["derivs"],
                      capital=1_000_000)
    assert report.warnings == ()
    assert set(report.metrics) >= {"pnl", "return_pct", "num_trades"}
    assert report.raw["report"]["symbol"] == spec["strategy"]["symbol"]


def test_every_rule_example_reads():
    text = DOC.read_text(encoding="utf-8")
    section = text[text.index("## The rule language"):text.index("## What happens on a bar")]
    block = re.search(r"```json\n(.*?)```", section, re.S).group(1)
    for line in block.strip().splitlines():
        assert check({"strategy": {"entry": json.loads(line)}}) == []
