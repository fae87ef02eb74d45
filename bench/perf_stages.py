"""Where the time of one `run` command goes, from a sampling profile (perf, with DWARF call stacks).

On this shared machine two runs of the same command differ by several per cent, more than the bar
loop or the fills cost in all, so subtracting the times of two commands cannot isolate them. A
profile can: each sample is charged to every function on its stack, so the share of a stage is the
share of samples whose stack holds that stage's function, whatever else runs on the other core. The
shares are then applied to the command's CPU time measured without the profiler.

Stages of one command (the functions that mark them):
- parse text: the JSON text into a generic value (json::Document::parse), or, on the fast reader's
  path, the text straight into the records (json::fast_read_run_command), which does both at once;
- read records: the generic value into candles, books, prints... (json::read_value<RunData>);
- run: checks, indicator construction and the bar loop (run_backtest), of which the fills are the
  calls that size, fill and book an entry or a signal exit (Run::open_position, Run::exit_on_signal);
- report: metrics and the report text (compute_metrics, write_report);
- teardown: releasing the parsed value, the records and the run (the rest of Session::command);
- to str: the response copied into a Python str (the rest of the binding's command).
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

MARKS = {
    "command": "(anonymous namespace)::impact_command",
    "session": "impact::Session::command",
    "parse_text": "impact::json::Document::parse",
    "fast_read": "impact::json::fast_read_run_command",
    "read_records": "impact::json::read_value<impact::RunData>",
    "run": "impact::run_backtest",
    "open_position": "Run::open_position",
    "signal_exit": "Run::exit_on_signal",
    "metrics": "impact::compute_metrics",
    "write_report": "impact::write_report",
}


def available() -> str | None:
    """None when perf can profile here, else why not."""
    if shutil.which("perf") is None:
        return "perf is not installed"
    try:
        done = subprocess.run(["perf", "record", "-q", "-F", "99", "-g", "-o", "/dev/null", "true"],
                              capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as e:
        return f"perf does not run: {e}"
    return None if done.returncode == 0 else f"perf record fails: {done.stderr.strip()[:200]}"


def inclusive(command: list[str]) -> dict[str, float]:
    """Runs command under perf record; the inclusive sample share (per cent) of each mark, and the
    number of samples. Recording starts disabled: the command enables it around the part to profile
    by writing to the control FIFO named in TARVEL_PERF_CTL (see control())."""
    with tempfile.TemporaryDirectory(prefix="tarvel-perf-") as tmp:
        data, ctl, ack = Path(tmp) / "perf.data", Path(tmp) / "ctl", Path(tmp) / "ack"
        os.mkfifo(ctl)
        os.mkfifo(ack)
        subprocess.run(["perf", "record", "-q", "-F", "1999", "--call-graph", "dwarf,16384", "-D", "-1",
                        f"--control=fifo:{ctl},{ack}", "-o", str(data), "--", *command], check=True,
                       stdout=subprocess.DEVNULL, env={**os.environ, "TARVEL_PERF_CTL": f"{ctl},{ack}"})
        report = subprocess.run(["perf", "report", "-i", str(data), "--children", "--sort", "sym", "--stdio",
                                 "-g", "none", "--percent-limit", "0"], capture_output=True, text=True,
                                check=True).stdout
    out = {k: 0.0 for k in MARKS}
    out["samples"] = 0
    for line in report.splitlines():
        m = re.match(r"# Samples: ([\d.]+)([KM]?) of event", line)
        if m:
            out["samples"] = int(float(m.group(1)) * {"": 1, "K": 1e3, "M": 1e6}[m.group(2)])
        m = re.match(r"\s*([\d.]+)%\s+[\d.]+%\s+\[[.k]\]\s+(.*)$", line)
        if not m:
            continue
        sym = m.group(2)
        for key, mark in MARKS.items():
            if mark in sym and "[clone" not in sym:
                out[key] = max(out[key], float(m.group(1)))
    return out


class control:
    """In the profiled process: `with control():` records samples only inside the block (no-op when
    the process is not run by inclusive())."""

    def __init__(self) -> None:
        names = os.environ.get("TARVEL_PERF_CTL", "")
        self.paths = names.split(",") if names else None

    def _send(self, word: str) -> None:
        if not self.paths:
            return
        with open(self.paths[0], "w") as ctl:
            ctl.write(word + "\n")
        with open(self.paths[1]) as ack:
            ack.readline()

    def __enter__(self):
        self._send("enable")
        return self

    def __exit__(self, *exc):
        self._send("disable")
        return False


def stages(shares: dict[str, float]) -> dict[str, float]:
    """Fractions of the binding's command per stage (they add up to 1)."""
    total = shares["command"]
    if total <= 0:
        return {}
    fills = shares["open_position"] + shares["signal_exit"]
    report = shares["metrics"] + shares["write_report"]
    parse = shares["parse_text"] + shares.get("fast_read", 0.0)
    named = parse + shares["read_records"] + shares["run"] + report
    out = {
        "parse_text": parse,
        "read_records": shares["read_records"],
        "loop": max(shares["run"] - fills, 0.0),
        "fills": fills,
        "report": report,
        "teardown": max(shares["session"] - named, 0.0),
        "to_str": max(total - shares["session"], 0.0),
    }
    return {k: v / total for k, v in out.items()}
