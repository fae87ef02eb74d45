"""Clock and memory helpers shared by the benchmark scenarios.

The machine is shared with builds and test runs, so the stage times are the process's CPU time (user +
system, time.process_time), which leaves out the time the scheduler gives to other processes; wall
times are kept beside them. Every tool measured is single-threaded. Peak memory is the kernel's
high-water mark of the resident set, reset before the timed work (Linux: writing 5 to clear_refs).
"""

from __future__ import annotations

import gc
import time

cpu = time.process_time
wall = time.perf_counter


def _status_kib(key: str) -> int:
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def reset_peak() -> float:
    """Resets the resident-set high-water mark; returns the current resident set in MiB."""
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
    except OSError:
        pass
    return _status_kib("VmRSS") / 1024


def peak() -> float:
    """The resident-set high-water mark in MiB."""
    return _status_kib("VmHWM") / 1024


def best_of(repeats: int, fn) -> tuple[float, float, object]:
    """Minimum CPU and wall seconds of fn() over the repeats, and its last result."""
    best_cpu = best_wall = float("inf")
    out = None
    for _ in range(repeats):
        out = None
        gc.collect()
        c0, w0 = cpu(), wall()
        out = fn()
        c1, w1 = cpu(), wall()
        best_cpu, best_wall = min(best_cpu, c1 - c0), min(best_wall, w1 - w0)
    return best_cpu, best_wall, out


class Clock:
    """Stage times: lap(name) closes the stage that began at the previous lap (or at creation)."""

    def __init__(self) -> None:
        self.cpu: dict[str, float] = {}
        self.wall: dict[str, float] = {}
        self._c, self._w = cpu(), wall()

    def lap(self, name: str) -> None:
        c, w = cpu(), wall()
        self.cpu[name], self.wall[name] = c - self._c, w - self._w
        self._c, self._w = cpu(), wall()


def run_command(handle, command: dict, dumps) -> tuple[Clock, dict, str, int]:
    """One run in three timed stages: serialise the command with `dumps` (dict -> str), the engine's
    `command`, decode the response with orjson. Returns the clock, the report, the text sent and the
    response's length; an engine error ends the benchmark."""
    import orjson

    clock = Clock()
    text = dumps(command)
    clock.lap("serialise")
    response = handle.command(text)
    clock.lap("engine")
    decoded = orjson.loads(response)
    clock.lap("decode")
    if "report" not in decoded:
        raise SystemExit(f"engine error: {response[:300]}")
    return clock, decoded["report"], text, len(response)


def measure(repeats: int, once) -> dict:
    """Runs once() -> (Clock, result dict) repeats times; per stage the minimum CPU and wall times,
    the result of the first run (every run must give the same), and the peak resident memory."""
    out: dict = {}
    for _ in range(repeats):
        gc.collect()
        before = reset_peak()
        clock, result = once()
        top = peak()
        if not out:
            out = {**result, "cpu": dict(clock.cpu), "wall": dict(clock.wall), "rss_before_mib": before,
                   "peak_mib": top}
            continue
        for k in clock.cpu:
            out["cpu"][k] = min(out["cpu"][k], clock.cpu[k])
            out["wall"][k] = min(out["wall"][k], clock.wall[k])
        out["peak_mib"] = max(out["peak_mib"], top)
    out["total_cpu"] = sum(out["cpu"].values())
    out["total_wall"] = sum(out["wall"].values())
    return out
