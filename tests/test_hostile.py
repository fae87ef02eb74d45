"""Hostile inputs: nesting far past the limit, depth at the limit, lone surrogates, words JSON does not
have, numbers out of range, window lengths at the edge and over the memory budget, huge arrays and
huge texts, and threads around a handle.

Every case runs in a child interpreter: a crash or an abort fails the case instead of ending the run.
"""

import json
import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest
from specs import minimal_spec

SPEC = minimal_spec("T")
CANDLES = [[60_000 * i, 10, 11, 9, 10.5, 5] for i in range(6)]
RUN = json.dumps({"cmd": "run", "data": {"candles": CANDLES}})
BOOKS = [{"bids": [[9, 1]], "asks": [[11, 1]]}] * len(CANDLES)
RUN_BOOKS = json.dumps({"cmd": "run", "data": {"candles": CANDLES, "books": BOOKS}})
MAX_PERIOD = 16_777_216
U32_MAX, U64_MAX = 2**32 - 1, 2**64 - 1
# The child interpreter carries the sanitizer runtimes when this one does (scripts/test.sh).
SANITIZED = "libasan" in Path("/proc/self/maps").read_text()


def spec(**strategy) -> dict:
    s = json.loads(json.dumps(SPEC))
    s["strategy"].update(strategy)
    return s


def set_spec(s: dict) -> str:
    return json.dumps({"cmd": "set_spec", "spec": s})


def sma(*periods) -> dict:
    return {"indicators": {f"s{k:03}": {"type": "Sma", "params": [p]} for k, p in enumerate(periods)}}


def not_chain(count: int) -> dict:
    """A rule of `count` nested "not" nodes around a leaf: count + 1 object levels."""
    rule = {"in_position": False}
    for _ in range(count):
        rule = {"not": rule}
    return rule


def deep_data(levels: int) -> str:
    """A run command whose data holds an ignored key nested so that the text is `levels` deep."""
    arrays = levels - 2  # the command object and the data object
    return '{"cmd":"run","data":{"candles":' + json.dumps(CANDLES) + ',"deep":' + "[" * arrays + "]" * arrays + "}}"


def with_text(template: str, value: str) -> str:
    return template.replace("@", value)


CANDLE_WITH = '{"cmd":"run","data":{"candles":[[0,10,11,9,@,5]]}}'
BIG = "0," * 9_999_999 + "0"  # ten million elements

# id: (place, builder of the text or texts, outcome). Places: "constructor" (Impact(text)),
# "constructor+run" (a run on the handle built from the text), "commands" (the text, or each of a list
# of texts, sent to a handle that holds SPEC). An expected text ending in "..." is a prefix.
CASES = {
    # Nesting far past the limit stops at the 128th level, without recursion.
    "100000-arrays-constructor": ("constructor", lambda: "[" * 100_000 + "]" * 100_000,
                                  ["ValueError", "parse: recursion limit exceeded at line 1 column 128"]),
    "100000-objects-constructor": ("constructor", lambda: '{"a":' * 100_000 + "0" + "}" * 100_000,
                                   ["ValueError", "parse: recursion limit exceeded at line 1 column 636"]),
    "100000-arrays-command": ("commands", lambda: "[" * 100_000 + "]" * 100_000,
                              "parse: recursion limit exceeded at line 1 column 128"),
    "100000-unclosed-objects-command": ("commands", lambda: '{"a":' * 100_000,
                                        "parse: recursion limit exceeded at line 1 column 636"),
    # Depth 127 reads and runs; 128 is refused: in rules (constructor and set_spec) and in run data.
    "rule-depth-127-constructor": ("constructor+run", lambda: json.dumps(spec(entry=not_chain(124))), "report"),
    "rule-depth-128-constructor": ("constructor", lambda: json.dumps(spec(entry=not_chain(125))),
                                   ["ValueError", "parse: recursion limit exceeded at line 1 column ..."]),
    "rule-depth-127-set-spec": ("commands", lambda: [set_spec(spec(exit=not_chain(123))), RUN], ["ok", "report"]),
    "rule-depth-128-set-spec": ("commands", lambda: [set_spec(spec(exit=not_chain(124))), RUN],
                                ["parse: recursion limit exceeded at line 1 column ...", "report"]),
    "data-depth-127": ("commands", lambda: deep_data(127), "report"),
    "data-depth-128": ("commands", lambda: deep_data(128), "parse: recursion limit exceeded at line 1 column ..."),
    # Escaped lone surrogates are refused; a proper pair is text like any other.
    "lone-high-surrogate-command": ("commands", lambda: '{"cmd":"\\ud800"}',
                                    "parse: lone surrogate in hex escape at line 1 column ..."),
    "lone-low-surrogate-symbol": ("constructor", lambda: json.dumps(spec(symbol="x")).replace('"x"', '"\\udfff"'),
                                  ["ValueError", "parse: lone surrogate in hex escape at line 1 column ..."]),
    "reversed-pair-data-key": ("commands", lambda: '{"cmd":"run","data":{"\\udc00\\ud800":1,"candles":[]}}',
                               "parse: lone surrogate in hex escape at line 1 column ..."),
    "surrogate-pair-symbol": ("constructor+run", lambda: json.dumps(spec(symbol="\U0001F600")), "report"),
    # Words that JSON does not have.
    "NaN-close": ("commands", lambda: with_text(CANDLE_WITH, "NaN"), "parse: expected value at line 1 column ..."),
    "Infinity-coef": ("constructor", lambda: json.dumps(SPEC).replace("0.1", "Infinity"),
                      ["ValueError", "parse: expected value at line 1 column ..."]),
    "minus-Infinity-close": ("commands", lambda: with_text(CANDLE_WITH, "-Infinity"),
                             "parse: expected value at line 1 column ..."),
    # Numbers: overflow is refused, underflow reads as zero, -0 is a float (and no count).
    "1e400-close": ("commands", lambda: with_text(CANDLE_WITH, "1e400"),
                    "parse: number out of range at line 1 column ..."),
    "minus-1e400-coef": ("constructor", lambda: json.dumps(SPEC).replace("0.1", "-1e400"),
                         ["ValueError", "parse: number out of range at line 1 column ..."]),
    "1e-400-close": ("commands", lambda: with_text(CANDLE_WITH, "1e-400"), "report"),
    "minus-0-time": ("commands", lambda: CANDLE_WITH.replace("[0,", "[-0,").replace("@", "10"),
                     "parse: invalid type: floating point `-0.0`, expected i64"),
    "minus-0-coef": ("constructor+run", lambda: json.dumps(SPEC).replace("0.1", "-0"), "report"),
    "minus-0-period": ("commands", lambda: [set_spec(spec(**sma(-0.0))), RUN],
                       ["ok", "backtest: invalid parameters for indicator Sma: parameter #0 must be a positive integer, "
                              "got -0"]),
    # Window lengths: 0 and one past the longest window are refused, the longest window runs, and
    # many of the longest are refused before anything is allocated.
    "period-0": ("commands", lambda: [set_spec(spec(**sma(0))), RUN],
                 ["ok", "backtest: invalid parameters for indicator Sma: parameter #0 must be a positive integer, got 0"]),
    "period-16777216": ("commands", lambda: [set_spec(spec(**sma(MAX_PERIOD))), RUN], ["ok", "report"]),
    "period-16777217": ("commands", lambda: [set_spec(spec(**sma(MAX_PERIOD + 1))), RUN],
                        ["ok", "backtest: invalid parameters for indicator Sma: invalid period: ..."]),
    "period-1e300": ("commands", lambda: [set_spec(spec(**sma(1e300))), RUN],
                     ["ok", "backtest: invalid parameters for indicator Sma: invalid period: ..."]),
    "200-longest-windows": ("commands", lambda: [set_spec(spec(**sma(*[MAX_PERIOD] * 200))), RUN],
                            ["ok", "backtest: indicators would claim about 102400 MiB of window memory, over the "
                                   "budget of ..."]),
    # The largest counts the schema reads neither allocate nor loop by them.
    "largest-u32-counts": ("commands", lambda: [set_spec(spec(
        sizing={"type": "vol_target", "target_vol": 0.2, "lookback": U32_MAX}, warmup=U32_MAX,
        entry={"any": [{"rising": [{"price": "close"}, U32_MAX]},
                       {"gt": [{"prev": [{"price": "close"}, U32_MAX]}, 0]}]},
        exit={"bars_since_entry": {"ge": U32_MAX}}, execution={"latency_bars": U32_MAX})), RUN], ["ok", "report"]),
    "largest-u64-counts": ("commands", lambda: [
        set_spec(dict(spec(), book_model={"kind": "orderbook_walk", "levels": U64_MAX}, latency_ms=U64_MAX)),
        RUN_BOOKS], ["ok", "report"]),
    # Ten million elements: where a key is ignored, as the specification, as the candles.
    "1e7-array-ignored": ("commands", lambda: '{"cmd":"version","x":[' + BIG + "]}", "version"),
    "1e7-array-constructor": ("constructor", lambda: "[" + BIG + "]",
                              ["ValueError", "parse: invalid type: integer `0`, expected struct StrategySpec..."]),
    "1e7-array-candles": ("commands", lambda: '{"cmd":"run","data":{"candles":[' + BIG + "]}}",
                          "parse: invalid type: integer `0`, expected struct Candle"),
    # Several hundred megabytes in one command.
    "300MB-command": ("commands", lambda: '{"cmd":"version","pad":"' + "x" * 300_000_000 + '"}', "version"),
}


def outcome(response: str) -> str:
    """A response in a word: the report, the version, the acknowledgement, or the error message."""
    answer = json.loads(response)
    for word in ("report", "version"):
        if word in answer:
            return word
    return answer.get("error", "ok")


def child_main(case_id: str):
    """Runs one case in this (child) interpreter and prints its outcome as JSON."""
    from tarvel_impact import Impact

    place, build, _ = CASES[case_id]
    texts = build()
    try:
        if place == "constructor":
            Impact(texts)
            result = ["ok", "handle"]
        elif place == "constructor+run":
            result = outcome(Impact(texts).command(RUN))
        else:
            handle = Impact(json.dumps(SPEC))
            if isinstance(texts, str):
                result = outcome(handle.command(texts))
            else:
                result = [outcome(handle.command(text)) for text in texts]
            assert handle.command('{"cmd":"version"}') == '{"version":"0.2.0"}'  # still usable
    except Exception as exc:
        result = [type(exc).__name__, str(exc)]
    print(json.dumps(result))


def run_child(code: str, **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          timeout=600, **kwargs)


def matches(got, expected) -> bool:
    if isinstance(expected, list):
        return isinstance(got, list) and len(got) == len(expected) and all(map(matches, got, expected))
    return got == expected or (expected.endswith("...") and isinstance(got, str) and got.startswith(expected[:-3]))


@pytest.mark.parametrize("case_id", CASES)
def test_hostile_input(case_id):
    proc = run_child(
        f"""
        import sys
        sys.path.insert(0, {str(Path(__file__).parent)!r})
        import test_hostile
        test_hostile.child_main({case_id!r})
        """
    )
    assert proc.returncode == 0, f"child exited with {proc.returncode}:\n{proc.stderr[-4000:]}"
    got = json.loads(proc.stdout)
    expected = CASES[case_id][2]
    assert matches(got, expected), got


# ------------------------------------------------------------------------------------ out of memory


@pytest.mark.skipif(SANITIZED, reason="ASan reserves more address space than the limit allows")
@pytest.mark.parametrize("place", ["command", "constructor"])
def test_out_of_memory_is_an_answer_or_memory_error(place):
    # The address space is capped a little above what the text itself needs, so that the copy the
    # parser makes cannot be had: the caller must get an error, not a dead process.
    proc = run_child(
        f"""
        import json, resource
        from tarvel_impact import Impact
        size = 600_000_000
        text = '{{"cmd":"version","pad":"' + "x" * size + '"}}'
        if {place!r} == "constructor":
            text = text.replace('"cmd":"version"', '"strategy":{{}}')
        with open("/proc/self/statm") as f:
            mapped = int(f.read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (mapped + size // 2, resource.RLIM_INFINITY))
        try:
            if {place!r} == "command":
                print(json.dumps(json.loads(Impact("").command(text))))
            else:
                Impact(text)
                print(json.dumps("constructed"))
        except MemoryError:
            print(json.dumps("MemoryError"))
        """
    )
    assert proc.returncode == 0, f"child exited with {proc.returncode}:\n{proc.stderr[-4000:]}"
    got = json.loads(proc.stdout)
    assert got in ("MemoryError", {"ok": False, "error": "parse: out of memory"}), got


# ------------------------------------------------------------------------------------------ threads

SMA_SPEC = json.dumps(spec(**sma(3)))


def test_handles_of_their_own_on_many_threads():
    # Each thread builds, runs and drops its own handles; the lock makes commands take turns, and
    # every thread sees the answer a lone thread sees.
    proc = run_child(
        f"""
        import json, threading
        from tarvel_impact import Impact
        spec = {SMA_SPEC!r}
        expected = Impact(spec).command({RUN!r})
        answers, errors = [], []

        def work():
            try:
                for _ in range(25):
                    handle = Impact(spec)
                    answers.append(handle.command({RUN!r}) == expected)
                    answers.append(handle.command('{{"cmd":"set_spec","spec":{{}}}}').startswith('{{"ok":false'))
            except BaseException as exc:
                errors.append(repr(exc))

        threads = [threading.Thread(target=work) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        print(json.dumps([len(answers), all(answers), errors]))
        """
    )
    assert proc.returncode == 0, f"child exited with {proc.returncode}:\n{proc.stderr[-4000:]}"
    assert json.loads(proc.stdout) == [400, True, []]


def test_foreign_threads_hammering_a_handle_its_owner_uses():
    # Calls from other threads are refused every time, whatever the owner is doing between its own
    # calls, and they never disturb the owner's answers.
    proc = run_child(
        f"""
        import json, threading
        from tarvel_impact import Impact
        from tarvel_impact._tarvel_impact import PanicException
        handle = Impact({SMA_SPEC!r})
        expected = handle.command({RUN!r})
        refused, other, stop = [], [], threading.Event()

        def hammer():
            while not stop.is_set():
                try:
                    handle.command('{{"cmd":"version"}}')
                    other.append("accepted")
                except PanicException:
                    refused.append(1)
                except BaseException as exc:
                    other.append(repr(exc))

        threads = [threading.Thread(target=hammer) for _ in range(4)]
        for t in threads:
            t.start()
        owner_ok = all(handle.command({RUN!r}) == expected for _ in range(200))
        while len(refused) < 100 and not other:
            owner_ok &= handle.command('{{"cmd":"version"}}') == '{{"version":"0.2.0"}}'
        stop.set()
        for t in threads:
            t.join()
        print(json.dumps([owner_ok, other]))
        """
    )
    assert proc.returncode == 0, f"child exited with {proc.returncode}:\n{proc.stderr[-4000:]}"
    assert json.loads(proc.stdout) == [True, []]


@pytest.mark.skipif(not hasattr(os, "fork"), reason="needs fork")
def test_a_forked_child_keeps_using_the_handle():
    # The forking thread continues in the child, so the handle is still its own there.
    proc = run_child(
        f"""
        import json, os
        from tarvel_impact import Impact
        handle = Impact({SMA_SPEC!r})
        expected = handle.command({RUN!r})
        pid = os.fork()
        if pid == 0:
            os._exit(0 if handle.command({RUN!r}) == expected else 3)
        _, status = os.waitpid(pid, 0)
        print(json.dumps([os.waitstatus_to_exitcode(status), handle.command({RUN!r}) == expected]))
        """
    )
    assert proc.returncode == 0, f"child exited with {proc.returncode}:\n{proc.stderr[-4000:]}"
    assert json.loads(proc.stdout) == [0, True]
