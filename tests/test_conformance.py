"""The JSON parsing test suite through the Python module: every file as the constructor's text, as a
whole command and as the value of "data" in a run command.

y_ texts parse (then fail only our schema), n_ texts are refused by the parser, i_ texts do what
docs/json_conformance.md records. Bytes that are not UTF-8 are decoded with surrogateescape; the module
must refuse the lone surrogates with UnicodeEncodeError. All files run in one child interpreter, so
that a crash fails these tests instead of ending the run.
"""

import json
import os
import re
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
# The suite lives in the team's shared folder beside the checkout.
SUITE = Path(os.environ.get("TARVEL_JSON_TEST_SUITE", ROOT.parent / "shared" / "data" / "jsontestsuite")) / "test_parsing"
TABLE = ROOT / "docs" / "json_conformance.md"
FILES = sorted(p.name for p in SUITE.glob("*.json")) if SUITE.is_dir() else []

# How the parser's own messages begin; a text that parses must never be answered with one of them.
SYNTAX = ("EOF while parsing", "expected value", "key must be a string", "expected `:`", "expected `,`",
          "invalid escape", "lone surrogate in hex escape", "control character", "invalid unicode code point",
          "number out of range", "invalid number", "trailing characters", "recursion limit exceeded",
          "invalid JSON", "input too large")
PLACE = re.compile(r" at line \d+ column \d+$")

CHILD = textwrap.dedent(
    r"""
    import json, sys
    from pathlib import Path
    from tarvel_impact import Impact

    def error(response):
        return json.loads(response).get("error")

    def construct(text):
        handle = Impact(text)
        no_spec = error(handle.command('{"cmd":"run","data":{"candles":[]}}')) == "bad spec: no spec set"
        return "no spec" if no_spec else "spec"

    def outcome(call):
        try:
            return ["ok", call()]
        except Exception as exc:
            return [type(exc).__name__, str(exc)]

    results = {}
    for path in sorted(Path(sys.argv[1]).glob("*.json")):
        text = path.read_bytes().decode("utf-8", "surrogateescape")
        handle = Impact("")
        results[path.name] = {
            "constructor": outcome(lambda: construct(text)),
            "command": outcome(lambda: error(handle.command(text))),
            "data": outcome(lambda: error(handle.command('{"cmd":"run","data":' + text + "}"))),
        }
        assert handle.command('{"cmd":"version"}') == '{"version":"0.2.0"}'
    print(json.dumps(results))
    """
)


@pytest.fixture(scope="module")
def results():
    proc = subprocess.run([sys.executable, "-c", CHILD, str(SUITE)], capture_output=True, text=True, timeout=300)
    assert proc.returncode == 0, f"child exited with {proc.returncode}:\n{proc.stderr[-4000:]}"
    return json.loads(proc.stdout)


def documented_verdicts() -> dict:
    """The i_ table: file name to what a Python caller sees as a command."""
    rows = {}
    for line in TABLE.read_text(encoding="utf-8").splitlines():
        if line.startswith("| i_"):
            cells = [cell.strip() for cell in line.strip("|").split("|")]
            rows[cells[0]] = cells[2]
    return rows


def is_utf8(name: str) -> bool:
    try:
        (SUITE / name).read_bytes().decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def is_syntax(message: str) -> bool:
    return message.startswith("parse: ") and message[len("parse: "):].startswith(SYNTAX)


def check_accepted(result: dict):
    """A text that parses: our schema may refuse it, the parser may not."""
    kind, value = result["constructor"]
    assert kind == "ok" or (kind == "ValueError" and value.startswith("parse: ") and not is_syntax(value)), result
    assert result["command"] == ["ok", "parse: missing cmd"], result
    kind, value = result["data"]
    assert kind == "ok" and (value == "bad spec: no spec set" or (value.startswith("parse: ") and not is_syntax(value))), result
    assert not PLACE.search(value), result  # the data value was parsed already: no place


def check_refused(result: dict, blank: bool):
    """A text the parser refuses, with its message and place, wherever it stands."""
    kind, value = result["constructor"]
    if blank:
        assert result["constructor"] == ["ok", "no spec"], result  # trims to nothing: no specification
    else:
        assert kind == "ValueError" and is_syntax(value) and PLACE.search(value), result
    for place in ("command", "data"):
        kind, value = result[place]
        assert kind == "ok" and is_syntax(value) and PLACE.search(value), result


def check_not_utf8(result: dict):
    for place in ("constructor", "command", "data"):
        assert result[place][0] == "UnicodeEncodeError", result


@pytest.mark.skipif(not FILES, reason=f"no JSON test suite at {SUITE}")
@pytest.mark.parametrize("name", FILES)
def test_suite_file(results, name):
    result = results[name]
    blank = (SUITE / name).read_bytes().strip() == b""
    if not is_utf8(name):
        assert not name.startswith("y_"), "a y_ file that is not UTF-8"
        check_not_utf8(result)
        if name.startswith("i_"):
            assert documented_verdicts()[name] == "UnicodeEncodeError"
    elif name.startswith("y_"):
        check_accepted(result)
    elif name.startswith("n_"):
        check_refused(result, blank)
    else:
        verdict = documented_verdicts()[name]
        if verdict == "accepted":
            check_accepted(result)
        else:
            check_refused(result, blank)
            assert "refused: " + PLACE.sub("", result["command"][1][len("parse: "):]) == verdict


@pytest.mark.skipif(not FILES, reason=f"no JSON test suite at {SUITE}")
def test_table_lists_every_i_file():
    assert sorted(documented_verdicts()) == [name for name in FILES if name.startswith("i_")]
