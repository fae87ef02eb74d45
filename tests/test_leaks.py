"""Ten thousand commands that succeed and fail in every way leave the process as they found it: the
same reference counts, the same number of Python memory blocks, about the same resident memory.

The commands run in a child interpreter. Under the sanitizer build (scripts/test.sh) the child also
runs with LeakSanitizer on, so that a native allocation lost on any path fails the test; the
interpreter's own allocations, which it keeps until exit on purpose, are suppressed by the
allocator functions they come from (Python objects are counted by the child itself).
"""

import json
import os
import subprocess
import sys
import textwrap
from pathlib import Path

SANITIZED = "libasan" in Path("/proc/self/maps").read_text()

SPEC = {
    "strategy": {
        "symbol": "T",
        "timeframe": "1m",
        "indicators": {"fast": {"type": "Sma", "params": [3]}, "slow": {"type": "Ema", "params": [2000]}},
        "entry": {"gt": [{"price": "close"}, "fast"]},
        "exit": {"lt": [{"price": "close"}, "fast"]},
        "sizing": {"type": "fixed_qty", "qty": 1},
        "warmup": 3,
    },
    "book_model": {"kind": "orderbook_walk"},
}
BARS = [[60_000 * i, 10 + i % 3, 12, 9, 10 + (i * 7) % 5, 5] for i in range(30)]
BOOKS = [{"bids": [[9.9, 2], [9.5, 5]], "asks": [[10.1, 1], [10.6, 4]]}] * 30
CHILD = textwrap.dedent(
    r"""
    import gc, json, resource, sys
    from tarvel_impact import Impact

    spec, bars, books = (json.loads(a) for a in sys.argv[1:4])
    SPEC = json.dumps(spec)
    RUN = json.dumps({"cmd": "run", "data": {"candles": bars, "books": books}})
    unknown = dict(spec["strategy"]["indicators"], x={"type": "NoSuchType"})
    bad_type = dict(spec, strategy=dict(spec["strategy"], indicators=unknown))
    COMMANDS = [
        RUN,                                                         # a report
        json.dumps({"cmd": "set_spec", "spec": spec}),               # {"ok":true}
        json.dumps({"cmd": "set_spec", "spec": {"strategy": {}}}),   # parse: missing field
        '{"cmd":"run","data":{"candles":[[0,1,2]]}}',               # parse: invalid length
        '{"cmd":"run","data":{"candles":[]}}',                       # data: no candles
        json.dumps({"cmd": "run", "data": {"candles": bars}}),       # data: walk without books
        '{"cmd":"version"}',
        '{"cmd":"nope"}',                                            # bad spec: unknown cmd
        '[' * 200,                                                   # parse: recursion limit
        '{"cmd":"run","data":{"candles":[[0,1e400,1,1,1]]}}',        # parse: number out of range
    ]
    handle = Impact(SPEC)
    other = Impact("")

    def step(i):
        k = i % 14
        if k < len(COMMANDS):
            handle.command(COMMANDS[k])
        elif k == 10:
            Impact(SPEC).command(RUN)                                # a handle built, run and dropped
        elif k == 11:
            try:
                Impact('{"strategy": 1}')                            # ValueError
            except ValueError:
                pass
        elif k == 12:
            other.command(json.dumps({"cmd": "set_spec", "spec": bad_type}))
            other.command(RUN)                                       # backtest: unknown type
        else:
            for arg in (5, "\ud800"):                                # TypeError, UnicodeEncodeError
                try:
                    handle.command(arg)
                except (TypeError, UnicodeEncodeError):
                    pass

    def measure():
        gc.collect()
        with open("/proc/self/statm") as f:
            rss = int(f.read().split()[1]) * resource.getpagesize()
        return {"blocks": sys.getallocatedblocks(), "rss": rss, "type_refs": sys.getrefcount(Impact),
                "run_refs": sys.getrefcount(RUN), "handle_refs": sys.getrefcount(handle)}

    for i in range(1400):  # every path once before counting, so that caches are warm
        step(i)
    before = measure()
    for i in range(10_000):
        step(i)
    after = measure()
    assert handle.command('{"cmd":"version"}') == '{"version":"0.2.0"}'
    print(json.dumps([before, after]))
    """
)
SUPPRESSIONS = """\
leak:_PyObject_Malloc
leak:_PyObject_Calloc
leak:_PyObject_Realloc
leak:_PyMem_RawMalloc
leak:_PyMem_RawCalloc
leak:_PyMem_RawRealloc
"""


def test_ten_thousand_commands_leave_no_trace(tmp_path):
    env = dict(os.environ)
    if SANITIZED:
        (tmp_path / "lsan.supp").write_text(SUPPRESSIONS)
        env["ASAN_OPTIONS"] = "detect_leaks=1"
        env["LSAN_OPTIONS"] = f"suppressions={tmp_path / 'lsan.supp'}"
    proc = subprocess.run(
        [sys.executable, "-c", CHILD, json.dumps(SPEC), json.dumps(BARS), json.dumps(BOOKS)],
        capture_output=True, text=True, timeout=900, env=env,
    )
    assert proc.returncode == 0, f"child exited with {proc.returncode}:\n{proc.stderr[-6000:]}"
    before, after = json.loads(proc.stdout)
    for refs in ("type_refs", "run_refs", "handle_refs"):
        assert after[refs] == before[refs], (refs, before, after)
    # One object kept per command would be ten thousand blocks.
    assert after["blocks"] - before["blocks"] < 500, (before, after)
    if not SANITIZED:  # ASan holds freed memory in quarantine: its resident size says nothing here
        # Each run claims a 2000-bar window and writes a report: a lost one would be megabytes.
        assert after["rss"] - before["rss"] < 8 << 20, (before, after)


COLUMN_CHILD = textwrap.dedent(
    r"""
    import gc, json, resource, sys
    from array import array
    from tarvel_impact import _columns

    spec = sys.argv[1]
    n = 30
    time = array("q", [60_000 * i for i in range(n)])
    price = array("d", [10.0 + i % 3 for i in range(n)])
    offsets = array("q", [2 * i for i in range(n + 1)])
    levels = array("d", [9.9, 9.5] * n)
    sizes = array("d", [2.0, 5.0] * n)
    books = (offsets, levels, sizes, offsets, array("d", [10.1, 10.6] * n), sizes)
    bad_offsets = (array("q", [0, 3] + [2] * (n - 1)), levels, sizes, offsets, levels, sizes)
    flags = array("B", [1, 0] * n)
    cross = (offsets, levels, sizes, flags, flags, flags, flags)
    held = [time, price, offsets, levels, sizes, flags]

    def step(i):
        k = i % 9
        if k == 0:                                            # a result, every column read, the text
            r = _columns.run(spec, 1000.0, time, price, price, price, price, price, books=books)
            (r.metrics, r.values, r.equity, r.equity_time, r.drawdown, r.trades, r.fills, r.report_text())
        elif k == 1:                                          # data: walk without books
            _columns.run(spec, 1000.0, time, price, price, price, price, price)
        elif k == 2:                                          # ValueError: offsets out of order
            try:
                _columns.run(spec, 1000.0, time, price, price, price, price, price, books=bad_offsets)
            except ValueError:
                pass
        elif k == 3:                                          # TypeError: a float time column
            try:
                _columns.run(spec, 1000.0, price, price, price, price, price, price)
            except TypeError:
                pass
        elif k == 4:                                          # ValueError: the specification does not read
            try:
                _columns.run('{"strategy": 1}', 1000.0, time, price, price, price, price, price)
            except ValueError:
                pass
        elif k == 5:                                          # a result dropped unread
            _columns.run(spec, 1000.0, time, price, price, price, price, None, books=books)
        elif k == 6:                                          # one indicator fed books and outputs
            _columns.Stream("Microprice", ()).feed(time, price, price, price, price, books=books)
            _columns.Stream("LiquidationFeatures", ()).feed(time, price, price, price, price,
                                                           derivs=(price,) * 11 + (None,))
        elif k == 7:                                          # ValueError: offsets out of order
            try:
                _columns.Stream("Microprice", ()).feed(time, price, price, price, price, books=bad_offsets)
            except ValueError:
                pass
        else:                                                 # cross-sections
            _columns.Stream("AdvanceDecline", ()).feed(time, price, price, price, price, cross_section=cross)

    def measure():
        gc.collect()
        with open("/proc/self/statm") as f:
            rss = int(f.read().split()[1]) * resource.getpagesize()
        return {"blocks": sys.getallocatedblocks(), "rss": rss, "refs": [sys.getrefcount(h) for h in held]}

    for i in range(600):
        step(i)
    before = measure()
    for i in range(6000):
        step(i)
    after = measure()
    price.append(1.0)  # every buffer was released: the array can grow
    print(json.dumps([before, after]))
    """
)


def test_column_runs_leave_no_trace(tmp_path):
    env = dict(os.environ)
    if SANITIZED:
        (tmp_path / "lsan.supp").write_text(SUPPRESSIONS)
        env["ASAN_OPTIONS"] = "detect_leaks=1"
        env["LSAN_OPTIONS"] = f"suppressions={tmp_path / 'lsan.supp'}"
    proc = subprocess.run([sys.executable, "-c", COLUMN_CHILD, json.dumps(SPEC)], capture_output=True, text=True,
                          timeout=900, env=env)
    assert proc.returncode == 0, f"child exited with {proc.returncode}:\n{proc.stderr[-6000:]}"
    before, after = json.loads(proc.stdout)
    assert after["refs"] == before["refs"], (before, after)
    assert after["blocks"] - before["blocks"] < 300, (before, after)
    if not SANITIZED:
        assert after["rss"] - before["rss"] < 8 << 20, (before, after)


PEAK_CHILD = textwrap.dedent(
    r"""
    import json, sys
    import numpy as np
    from tarvel_impact import Impact, backtest

    n, which = int(sys.argv[1]), sys.argv[2]
    spec = {
        "strategy": {
            "symbol": "T", "timeframe": "1m",
            "indicators": {"fast": {"type": "Sma", "params": [20]}, "slow": {"type": "Sma", "params": [80]}},
            "entry": {"cross_above": ["fast", "slow"]}, "exit": {"cross_below": ["fast", "slow"]},
            "sizing": {"type": "fixed_fraction", "fraction": 0.9},
        },
        "book_model": {"kind": "linear_impact", "coef": 0},
    }
    rng = np.random.default_rng(5)
    close = np.round(100 * np.exp(np.cumsum(2e-4 * rng.standard_normal(n))), 2)
    cols = {"time": np.arange(n, dtype=np.int64) * 60_000, "open": close, "high": close + 0.01,
            "low": close - 0.01, "close": close, "volume": np.full(n, 1e6)}

    def status(key):
        for line in open("/proc/self/status"):
            if line.startswith(key + ":"):
                return int(line.split()[1]) / 1024

    def added(run):
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
        before = status("VmRSS")
        result = run()
        return status("VmHWM") - before, result

    # The path once on a few bars first: the code it touches is then resident before the peak is reset.
    small = {k: v[:500] for k, v in cols.items()}
    if which == "json":
        def command(c):
            rows = [list(row) for row in zip(*(c[k].tolist() for k in c))]
            return json.dumps({"cmd": "run", "data": {"capital": 100000, "candles": rows}})

        handle = Impact(json.dumps(spec))
        assert handle.command(command(small)).startswith('{"report"')
        text = command(cols)
        grew, response = added(lambda: handle.command(text))
        assert response.startswith('{"report"'), response[:200]
    else:
        backtest(spec, small)
        grew, report = added(lambda: backtest(spec, cols))
        assert report.metrics["num_trades"] > 0
    print(json.dumps({"added": grew, "binary": n * 48 / 2**20}))
    """
)


def test_long_run_adds_at_most_one_and_a_half_times_its_records():
    # A run's peak, on top of its input, stays within 1.5 times its candles' binary records on
    # both paths (1.1 to 1.35 times here): the report text and its str, the equity curve, the records
    # and the heap the caller's checks left behind never pile up.
    if SANITIZED:
        return  # the sanitizer's quarantine keeps freed memory resident
    for which in ("json", "columns"):
        done = subprocess.run([sys.executable, "-c", PEAK_CHILD, "600000", which], check=True, timeout=600,
                              capture_output=True, text=True)
        res = json.loads(done.stdout)
        assert res["added"] <= 1.5 * res["binary"], (which, res)
