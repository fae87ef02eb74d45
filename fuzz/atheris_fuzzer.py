"""Texts through the Python module under atheris: each input, decoded as UTF-8 with surrogateescape
(so the corpus files are the texts themselves), goes to the constructor, to a long-lived handle as a
command, and as the "data" of a run command. Only the binding's own exceptions may come out, and
every answer must be one JSON object of the documented shapes.

scripts/fuzz.sh runs it with FUZZ_TARGETS=atheris, against the module built in build/fuzz with
clang's coverage instrumentation and ASan.
"""

import json
import sys

import atheris

with atheris.instrument_imports():
    import _tarvel_impact

SPEC = json.dumps({
    "strategy": {
        "symbol": "X", "timeframe": "1m",
        "indicators": {"fast": {"type": "Sma", "params": [3]}, "band": {"type": "PercentB", "params": [6, 2]}},
        "entry": {"gt": [{"price": "close"}, "fast"]}, "exit": {"lt": ["band", 0.5]},
        "sizing": {"type": "fixed_fraction", "fraction": 0.5},
    },
    "book_model": {"kind": "square_root", "coef": 0.2},
})
LABELS = ("parse: ", "bad spec: ", "data: ", "backtest: ")
HANDLE = _tarvel_impact.Impact(SPEC)


def check(response: str):
    answer = json.loads(response)
    if "error" in answer:
        assert answer["ok"] is False and answer["error"].startswith(LABELS), response
        assert answer["error"].split(": ", 1)[1] != "internal error", response
    else:
        assert "report" in answer or answer in ({"ok": True}, {"version": "0.2.0"}), response


def test_one_input(data: bytes):
    text = data.decode("utf-8", "surrogateescape")
    try:
        _tarvel_impact.Impact(text)
    except (UnicodeEncodeError, MemoryError):  # the former is a ValueError too
        pass
    except ValueError as exc:
        assert str(exc).startswith("parse: "), exc
    for command in (text, '{"cmd":"run","data":' + text + "}"):
        try:
            check(HANDLE.command(command))
        except (UnicodeEncodeError, MemoryError):
            pass


if __name__ == "__main__":
    atheris.Setup(sys.argv, test_one_input)
    atheris.Fuzz()
