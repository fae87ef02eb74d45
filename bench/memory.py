"""What a run command adds to the resident set on top of its input, against the size of the data's binary records.

    python memory.py books|candles|heavy BARS [CACHE_DIR]
    python memory.py books-columns|candles-columns BARS [CACHE_DIR]

Builds the scenario's command text (books: 20-level books and 10 prints a bar, the orderbook_walk
specification; candles: the SMA crossover; heavy: 60 indicators with derivatives), writes it to CACHE_DIR
(default /tmp) once, then measures in a fresh process that holds only the interpreter, the package and the
text: its resident set with the text loaded, the high-water mark of one `command` call (reset just
before), and the response length. Prints one JSON line:
- input_mib: resident set before the command (interpreter + the command text);
- added_mib: high-water mark minus input_mib, what the run added at its worst;
- binary_mib: the records the data hold, at their in-memory size (48 bytes a candle, 16 a level, 32 a print,
  96 a derivatives observation);
- ratio: added_mib / binary_mib.
The -columns forms measure `backtest` over the same data as arrays (the column entry, no JSON text): the
input is then the arrays (loaded from an .npz file, the candles as a DataFrame) and the peak covers the
whole call, its checks and the report object included.
"""

from __future__ import annotations

import json
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

SIZES = {"candle": 48, "level": 16, "print": 32, "deriv": 96}


def build(which: str, n: int) -> tuple[str, str, int]:
    """The command text, the specification text and the binary size of the data in bytes."""
    import orjson

    import synth
    if which == "books":
        import engine_scenarios as e
        text, _ = e.books_data(n)
        spec = e.books_spec("orderbook_walk")
        binary = n * (SIZES["candle"] + 2 * e.BOOK_LEVELS * SIZES["level"] + e.BOOK_PRINTS * SIZES["print"])
    elif which == "heavy":
        import engine_scenarios as e
        text = orjson.dumps(e.heavy_command(n), option=orjson.OPT_SERIALIZE_NUMPY).decode()
        spec = e.heavy_spec()
        binary = n * (SIZES["candle"] + SIZES["deriv"])
    else:
        import crossover
        text = orjson.dumps(crossover.ours_command(synth.candles(n))).decode()
        spec = crossover.ours_spec()
        binary = n * SIZES["candle"]
    return text, json.dumps(spec), binary


def build_columns(which: str, n: int) -> tuple[dict, str, int]:
    """The data as the arrays `backtest` takes (flattened into one dict of arrays), the specification
    text and the binary size of the data in bytes."""
    import numpy as np

    import synth
    if which == "books":
        import engine_scenarios as e
        data = e.books_columns(n)
        spec = e.books_spec("orderbook_walk")
        binary = n * (SIZES["candle"] + 2 * e.BOOK_LEVELS * SIZES["level"] + e.BOOK_PRINTS * SIZES["print"])
    else:
        import crossover
        bars = synth.candles(n)
        data = {"candles": {k: bars[k] for k in ("time", "open", "high", "low", "close")}, "capital": crossover.CAPITAL}
        data["candles"]["volume"] = np.full(n, crossover.VOLUME)
        spec = crossover.ours_spec()
        binary = n * SIZES["candle"]
    flat = {}
    for group, value in data.items():
        if isinstance(value, float):
            flat[group] = np.array(value)
            continue
        for k, col in (value.items() if isinstance(value, dict) else value.to_dict("series").items()):
            flat[f"{group}.{k}"] = np.asarray(col)
    return flat, json.dumps(spec), binary


def measure_columns(npz_path: Path, spec_path: Path) -> dict:
    """Runs in the child: the arrays are loaded, the peak reset, one `backtest` over them."""
    import numpy as np
    import pandas as pd

    from common import peak, reset_peak
    from tarvel_impact import backtest
    data: dict = {}
    with np.load(npz_path) as z:
        for key in z.files:
            if "." not in key:
                data[key] = float(z[key])
                continue
            group, name = key.split(".", 1)
            data.setdefault(group, {})[name] = z[key]
    data["candles"] = pd.DataFrame(data["candles"])
    spec = json.loads(spec_path.read_text())
    before = reset_peak()
    report = backtest(spec, **data)
    trades = report.metrics["num_trades"]
    top = peak()
    return {"input_mib": before, "peak_mib": top, "response_mb": 0.0, "trades": trades}


def measure(text_path: Path, spec_path: Path) -> dict:
    """Runs in the child: the text is loaded, the peak reset, one command run."""
    from common import peak, reset_peak
    from tarvel_impact import Impact
    handle = Impact(spec_path.read_text())
    text = text_path.read_text()
    before = reset_peak()
    response = handle.command(text)
    top = peak()
    assert response.startswith('{"report"'), response[:200]
    return {"input_mib": before, "peak_mib": top, "response_mb": len(response) / 1e6}


def main() -> None:
    if sys.argv[1] in ("child", "child-columns"):
        run = measure if sys.argv[1] == "child" else measure_columns
        print(json.dumps(run(Path(sys.argv[2]), Path(sys.argv[3]))))
        return
    which, n = sys.argv[1], int(float(sys.argv[2]))
    cache = Path(sys.argv[3]) if len(sys.argv) > 3 else Path("/tmp")
    columns = which.endswith("-columns")
    data_ext = "npz" if columns else "json"
    text_path, spec_path, size_path = (cache / f"memory_{which}_{n}.{ext}" for ext in (data_ext, "spec", "size"))
    if not text_path.exists():
        if columns:
            import numpy as np
            arrays, spec, binary = build_columns(which.removesuffix("-columns"), n)
            np.savez(text_path, **arrays)
            del arrays
        else:
            text, spec, binary = build(which, n)
            text_path.write_text(text)
            del text
        spec_path.write_text(spec)
        size_path.write_text(str(binary))
    binary = int(size_path.read_text())
    out = subprocess.run([sys.executable, __file__, "child-columns" if columns else "child", str(text_path),
                          str(spec_path)], check=True, capture_output=True, text=True)
    res = json.loads(out.stdout)
    added = res["peak_mib"] - res["input_mib"]
    print(json.dumps({"scenario": which, "bars": n, "text_mb": text_path.stat().st_size / 1e6,
                      "input_mib": round(res["input_mib"], 1), "added_mib": round(added, 1),
                      "binary_mib": round(binary / 2**20, 1), "ratio": round(added / (binary / 2**20), 2),
                      "response_mb": round(res["response_mb"], 1)}))


if __name__ == "__main__":
    main()
