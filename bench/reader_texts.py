"""Writes the bench's run-command texts to files, for timing the JSON reader alone (reader_bench).

    python reader_texts.py DIR

Writes, the same texts the scenarios send:
  candles_100k.json, candles_1m.json   the crossover's command (crossover.py), 100,000 and 1,000,000 bars
  books_100k.json                      20-level books and 10 prints a bar (engine_scenarios.py books)
  heavy_1m.json                        candles and a derivatives observation a bar (engine_scenarios.py heavy)
"""

from __future__ import annotations

import sys
from pathlib import Path

import orjson

sys.path.insert(0, str(Path(__file__).resolve().parent))
import crossover  # noqa: E402
import engine_scenarios  # noqa: E402
import synth  # noqa: E402


def main() -> None:
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, n in (("candles_100k", 100_000), ("candles_1m", 1_000_000)):
        (out / f"{name}.json").write_text(orjson.dumps(crossover.ours_command(synth.candles(n))).decode())
    (out / "books_100k.json").write_text(engine_scenarios.books_data(100_000)[0])
    heavy = orjson.dumps(engine_scenarios.heavy_command(1_000_000), option=orjson.OPT_SERIALIZE_NUMPY).decode()
    (out / "heavy_1m.json").write_text(heavy)


if __name__ == "__main__":
    main()
