"""The native module's surface: the Impact handle, its arguments, thread binding and commands.

Anything that could take the interpreter down (foreign threads, unencodable text) runs in a child
interpreter, so that a crash shows up as a failed test instead of a lost run.
"""

import inspect
import json
import shutil
import subprocess
import sys
import textwrap
import threading

import pytest

import tarvel_impact
from tarvel_impact import _tarvel_impact as native
from tarvel_impact._tarvel_impact import Impact
from specs import minimal_spec

VERSION_CMD = '{"cmd":"version"}'
VERSION_RESPONSE = '{"version":"0.2.0"}'

# The smallest specification that reads: no indicators, rules that need none.
SPEC = minimal_spec("TEST")
# Reads fine but breaks a cross-field rule, which only a run checks.
SPEC_BAD_CAP = {**SPEC, "participation_cap": 2}
CAP_ERROR = {"ok": False, "error": "bad spec: participation_cap must be in (0, 1]"}
DATA = {"candles": [{"time": 0, "open": 10, "high": 11, "low": 9, "close": 10.5, "volume": 5}]}
RUN_CMD = json.dumps({"cmd": "run", "data": DATA})
NO_SPEC_ERROR = {"ok": False, "error": "bad spec: no spec set"}


def run_child(code: str) -> str:
    """Runs `code` in a fresh interpreter and returns its standard output; any failure fails the test."""
    proc = subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, timeout=120
    )
    assert proc.returncode == 0, f"child exited with {proc.returncode}:\n{proc.stderr}"
    return proc.stdout


def ask(handle: Impact, cmd) -> dict:
    """Sends a command (a dict or a ready text) and decodes the response."""
    return json.loads(handle.command(cmd if isinstance(cmd, str) else json.dumps(cmd)))


# ------------------------------------------------------------------------------------ module surface


def test_module_attributes():
    assert native.__version__ == "0.2.0"
    assert native.__doc__ == "The native module (`tarvel_impact._tarvel_impact`)."
    assert tarvel_impact.__version__ == "0.2.0"
    assert tarvel_impact.Impact is Impact
    assert Impact.__name__ == "Impact"
    assert Impact.__module__ == "tarvel_impact._tarvel_impact"


def test_type_and_method_docs():
    assert Impact.__doc__ == (
        "A market-impact backtest driven by JSON commands.\n\n"
        "`unsendable`: the handle caches the last report, so it is bound to the thread\n"
        "that created it."
    )
    assert Impact.command.__doc__ == "Apply a command JSON and return the response JSON."
    assert Impact.version.__doc__ == "The library version."


@pytest.mark.parametrize(
    "obj, text_signature, parameters",
    [
        (Impact, "(spec_json)", ["spec_json"]),
        (Impact.command, "($self, cmd_json)", ["self", "cmd_json"]),
        (Impact.version, "()", []),
    ],
    ids=["Impact", "command", "version"],
)
def test_signatures(obj, text_signature, parameters):
    assert obj.__text_signature__ == text_signature
    assert list(inspect.signature(obj).parameters) == parameters


def test_version_is_static():
    assert Impact.version() == "0.2.0"
    assert Impact("").version() == "0.2.0"
    assert Impact(json.dumps(SPEC)).version() == "0.2.0"
    assert isinstance(inspect.getattr_static(Impact, "version"), staticmethod)


def test_type_survives_reimport():
    out = run_child(
        """
        import sys
        import tarvel_impact._tarvel_impact as first
        kept = first.Impact
        for name in ("tarvel_impact._tarvel_impact", "tarvel_impact"):
            del sys.modules[name]
        import tarvel_impact._tarvel_impact as second
        assert second is not first
        assert second.Impact is kept and second.__version__ == "0.2.0"
        print(second.Impact("").command('{"cmd":"version"}'))
        """
    )
    assert out.strip() == VERSION_RESPONSE


def test_only_the_init_function_is_exported():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    out = subprocess.run(
        [nm, "-D", "--defined-only", native.__file__], capture_output=True, text=True, check=True
    ).stdout
    assert [line.split()[-1] for line in out.splitlines() if line.strip()] == ["PyInit__tarvel_impact"]


# -------------------------------------------------------------------------------------- construction


@pytest.mark.parametrize(
    "text",
    ["", "   ", "\t\r\n ", "{}", " {} \n", "\u00a0\u2003{}\u3000\u2029", "\u0085\u000b\u000c"],
    ids=["empty", "blanks", "ascii-space", "braces", "braces-blanks", "unicode-space", "other-space"],
)
def test_construction_without_spec(text):
    handle = Impact(text)
    assert handle.command(VERSION_CMD) == VERSION_RESPONSE
    assert ask(handle, RUN_CMD) == NO_SPEC_ERROR


def test_construction_by_keyword():
    assert Impact(spec_json=" {} ").command(VERSION_CMD) == VERSION_RESPONSE
    assert ask(Impact(spec_json=json.dumps(SPEC_BAD_CAP)), RUN_CMD) == CAP_ERROR


@pytest.mark.parametrize(
    "text, fragment",
    [
        ("{ }", "missing field `strategy`"),
        ("[]", ""),
        (json.dumps(SPEC) + " {}", "trailing characters"),
        ("{", ""),
        ("not json", ""),
    ],
    ids=["blank-object", "empty-array", "second-value", "unterminated", "garbage"],
)
def test_unreadable_spec_raises_value_error(text, fragment):
    with pytest.raises(ValueError) as info:
        Impact(text)
    message = str(info.value)
    assert message.startswith("parse: ")
    assert fragment in message
    assert " at line " in message and " column " in message


@pytest.mark.parametrize(
    "args, kwargs, names_argument",
    [
        ((5,), {}, True),
        ((None,), {}, True),
        ((b"{}",), {}, True),
        ((), {"spec_json": 1.5}, True),
        ((), {}, True),
        (("", ""), {}, False),
        ((), {"spec": ""}, False),
    ],
    ids=["int", "none", "bytes", "keyword-float", "missing", "two-args", "wrong-keyword"],
)
def test_construction_type_errors(args, kwargs, names_argument):
    with pytest.raises(TypeError) as info:
        Impact(*args, **kwargs)
    if names_argument:
        assert "spec_json" in str(info.value)


def test_handles_are_not_made_behind_the_constructor():
    with pytest.raises(TypeError):
        object.__new__(Impact)


# -------------------------------------------------------------------------------- command arguments


@pytest.mark.parametrize(
    "args, kwargs",
    [((5,), {}), ((None,), {}), ((b"{}",), {}), ((), {"cmd_json": 5}), ((), {})],
    ids=["int", "none", "bytes", "keyword-int", "missing"],
)
def test_command_type_errors_name_the_argument(args, kwargs):
    handle = Impact("")
    with pytest.raises(TypeError, match="cmd_json"):
        handle.command(*args, **kwargs)
    # The handle is free again: a refused argument must not leave it borrowed.
    assert handle.command(VERSION_CMD) == VERSION_RESPONSE


def test_command_by_keyword():
    assert Impact("").command(cmd_json=VERSION_CMD) == VERSION_RESPONSE


def test_unencodable_text_raises_instead_of_crashing():
    out = run_child(
        r"""
        from tarvel_impact import Impact
        for text in ("\ud800", "{}\udfff", '{"cmd":"version"}\udc80'):
            try:
                Impact(text)
            except UnicodeEncodeError:
                print("ctor ok")
            handle = Impact("")
            try:
                handle.command(text)
            except UnicodeEncodeError:
                print("command ok")
            assert handle.command('{"cmd":"version"}') == '{"version":"0.2.0"}'
        """
    )
    assert out.split("\n").count("ctor ok") == 3
    assert out.split("\n").count("command ok") == 3


# -------------------------------------------------------------------------------------- thread binding


def test_unsendable_error_is_not_an_exception():
    assert native.ForeignThreadError is native.PanicException  # the former name stays
    assert native.ForeignThreadError.__name__ == "ForeignThreadError"
    assert issubclass(native.PanicException, BaseException)
    assert not issubclass(native.PanicException, Exception)
    assert native.PanicException.__bases__ == (BaseException,)


def test_command_from_another_thread_is_refused():
    handle = Impact("")
    caught = []

    def use_handle():
        try:
            handle.command(VERSION_CMD)
        except BaseException as exc:  # the error deliberately escapes `except Exception`
            caught.append(exc)

    worker = threading.Thread(target=use_handle)
    worker.start()
    worker.join()
    assert len(caught) == 1
    assert type(caught[0]) is native.PanicException
    assert "_tarvel_impact::PyImpact is unsendable, but sent to another thread" in str(caught[0])
    # Nothing was touched: the owner still has a working handle.
    assert handle.command(VERSION_CMD) == VERSION_RESPONSE
    assert ask(handle, RUN_CMD) == NO_SPEC_ERROR


def test_argument_checks_come_before_the_thread_check():
    handle = Impact("")
    caught = []

    def call_without_argument():
        try:
            handle.command()
        except BaseException as exc:
            caught.append(exc)

    worker = threading.Thread(target=call_without_argument)
    worker.start()
    worker.join()
    assert [type(exc) for exc in caught] == [TypeError]


def test_drop_on_another_thread_is_reported():
    out = run_child(
        f"""
        import json, sys, threading
        from tarvel_impact import Impact

        reports = []
        sys.unraisablehook = lambda report: reports.append(report)
        box = [Impact(""), Impact({json.dumps(json.dumps(SPEC))})]
        worker = threading.Thread(target=box.clear)  # the last references die on the worker
        worker.start()
        worker.join()
        print(json.dumps([[r.exc_type.__name__, str(r.exc_value)] for r in reports]))
        """
    )
    message = "_tarvel_impact::PyImpact is unsendable, but is being dropped on another thread"
    assert json.loads(out) == [["RuntimeError", message]] * 2


def test_drop_on_the_owner_thread_is_silent(monkeypatch):
    reports = []
    monkeypatch.setattr(sys, "unraisablehook", reports.append)
    for text in ("", json.dumps(SPEC)):
        handle = Impact(text)
        del handle
    assert reports == []


# ---------------------------------------------------------------------------------------- commands


@pytest.mark.parametrize(
    "cmd, response",
    [
        (VERSION_CMD, {"version": "0.2.0"}),
        ('{"cmd":"VERSION"}', {"ok": False, "error": "bad spec: unknown cmd: VERSION"}),
        ('{"cmd":"a\\"b"}', {"ok": False, "error": 'bad spec: unknown cmd: a"b'}),
        ("[]", {"ok": False, "error": "parse: missing cmd"}),
        ("5", {"ok": False, "error": "parse: missing cmd"}),
        ('{"command":"version"}', {"ok": False, "error": "parse: missing cmd"}),
        ('{"cmd":5}', {"ok": False, "error": "parse: missing cmd"}),
        ('{"cmd":"run"}', {"ok": False, "error": "parse: missing data"}),
        ('{"cmd":"set_spec"}', {"ok": False, "error": "parse: missing spec"}),
        (RUN_CMD, NO_SPEC_ERROR),
    ],
    ids=["version", "case", "quote", "array", "number", "no-cmd", "cmd-number", "no-data", "no-spec",
         "run-no-spec"],
)
def test_command_responses(cmd, response):
    assert ask(Impact(""), cmd) == response


def test_long_response_arrives_whole():
    # A report of some 13 MB, past the size decoded at once: it reaches Python piece by piece.
    n = 120_000
    symbol = "\u00c9TH-\u20ac-\U0001d11e"
    candles = [[i * 60_000, 10 + i % 7, 12 + i % 7, 9 + i % 7, 11 + i % 7, 1e9] for i in range(n)]
    handle = Impact(json.dumps(minimal_spec(symbol)))
    text = handle.command(json.dumps({"cmd": "run", "data": {"candles": candles}}))
    assert len(text.encode()) > 8 << 20
    report = json.loads(text)["report"]
    assert report["symbol"] == symbol
    assert [p["time"] for p in report["equity"]] == [c[0] for c in candles]
    assert len(report["trades"]) == report["metrics"]["num_trades"] > n // 3
    assert text.endswith("}}") and text.count(symbol) == 1


def test_command_text_beyond_ascii_gets_no_lasting_copy():
    # The interpreter would keep a UTF-8 copy of such a str for as long as it lives (its size shows it).
    text = '{"cmd":"version","note":"d\u00e9j\u00e0 \u20ac"}'
    size = sys.getsizeof(text)
    assert Impact("").command(text) == VERSION_RESPONSE
    assert sys.getsizeof(text) == size


def test_quote_in_unknown_command_is_escaped():
    text = Impact("").command('{"cmd":"a\\"b"}')
    assert text == '{"ok":false,"error":"bad spec: unknown cmd: a\\"b"}'


def test_unreadable_command_text_is_an_error_response():
    response = ask(Impact(""), "")
    assert response["ok"] is False
    assert response["error"].startswith("parse: ")
    assert " at line 1 column " in response["error"]


def test_set_spec_replaces_only_on_success():
    handle = Impact("")
    assert ask(handle, {"cmd": "set_spec", "spec": SPEC_BAD_CAP}) == {"ok": True}
    assert ask(handle, RUN_CMD) == CAP_ERROR
    failed = ask(handle, {"cmd": "set_spec", "spec": {"book_model": SPEC["book_model"]}})
    assert failed["ok"] is False
    assert failed["error"].startswith("parse: ") and "`strategy`" in failed["error"]
    assert ask(handle, RUN_CMD) == CAP_ERROR
