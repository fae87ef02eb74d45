"""Running one indicator type over bars through the test-only `tarvel_series` tool.

The tool is built with the C++ tests (in build/test unless TARVEL_SERIES_TOOL names it). Tests that compare
our values with another implementation (TA-Lib, or the definition written again with NumPy) use `series`
to get every output of a type as NumPy columns, NaN on the bars without a value.
"""

from __future__ import annotations

import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parent.parent
TOOL = Path(os.environ.get("TARVEL_SERIES_TOOL", ROOT / "build" / "test" / "tarvel-core" / "tarvel_series"))
COLUMNS = ("time", "open", "high", "low", "close", "volume")


def random_walk(n: int, seed: int = 20240611) -> dict[str, np.ndarray]:
    """Valid candles around a geometric random walk, with a volume per bar and one bar per minute."""
    rng = np.random.default_rng(seed)
    close = 100 * np.exp(np.cumsum(0.01 * rng.standard_normal(n)))
    open_ = np.concatenate(([100.0], close[:-1]))
    high = np.maximum(open_, close) * (1 + 0.005 * np.abs(rng.standard_normal(n)))
    low = np.minimum(open_, close) * (1 - 0.005 * np.abs(rng.standard_normal(n)))
    volume = rng.uniform(100, 1000, n)
    time = np.arange(n, dtype=np.int64) * 60_000
    return {"time": time, "open": open_, "high": high, "low": low, "close": close, "volume": volume}


def series(type_name: str, params: tuple[float, ...], bars: dict[str, np.ndarray]) -> dict[str, np.ndarray]:
    """Every column the tool prints ("value" and each named output) for every bar, NaN where there is none.

    `bars` holds the columns of COLUMNS and optionally "reference" (the reference close of pair types);
    a NaN in any column reaches the indicator as NaN. An optional "extra" holds one text per bar with the
    bar's book, prints, derivatives tick or cross-section in the tool's '|' sections ("bids:...|asks:...").
    """
    if not TOOL.is_file():
        pytest.skip(f"{TOOL} is not built (build with TARVEL_BUILD_TESTS=ON or set TARVEL_SERIES_TOOL)")
    names = COLUMNS + (("reference",) if "reference" in bars else ())
    columns = [np.asarray(bars[c]).tolist() for c in names]
    extra = bars.get("extra", [""] * len(columns[0]))
    lines = "".join(",".join(map(repr, bar)) + ("|" + more if more else "") + "\n" for bar, more in zip(zip(*columns), extra))
    done = subprocess.run([str(TOOL), type_name, *map(repr, params)], input=lines, capture_output=True,
                          text=True, check=False)
    assert done.returncode == 0, done.stderr
    header, *table = done.stdout.splitlines()
    assert len(table) == len(columns[0])
    heads = header.split(",")
    cells = [r.split(",") for r in table]
    return {h: np.array([float(r[k]) if r[k] else np.nan for r in cells]) for k, h in enumerate(heads)}
