"""Market-profile members against the profile definition written again with NumPy: the histogram of the
last n candles over b bins, its point of control, value area, nodes, shape and single prints, compared
bar by bar over random candles, candles with skipped (invalid) bars, and a flat stretch.
"""

from __future__ import annotations

import numpy as np
import pytest
from series import random_walk, series

BARS = 300


def with_invalid(b):
    g = {k: v.copy() for k, v in b.items()}
    g["high"][[4, 60, 61, 150]] = g["low"][[4, 60, 61, 150]] - 1  # high < low: skipped
    g["volume"][[30, 31, 32]] = 0.0
    return g


def with_flat(b):
    g = {k: v.copy() for k, v in b.items()}
    for c in ("open", "high", "low", "close"):
        g[c][100:140] = 100.0
    return g


DATA = {"walk": random_walk(BARS, 3)}
DATA["invalid"] = with_invalid(DATA["walk"])
DATA["flat"] = with_flat(DATA["walk"])


def histogram(lo, hi, vol, bins, tpo):
    g, h = lo.min(), hi.max()
    w = (h - g) / bins if h - g > 0 else 0.0
    hist = np.zeros(bins)

    def idx(x):
        if w <= 0:
            return 0
        return int(min(max(np.floor((x - g) / w), 0), bins - 1))

    for l_, h_, v in zip(lo, hi, vol):
        a = idx(l_)
        z = max(a, idx(h_)) if h_ > l_ else a
        weight = 1.0 if tpo else v / (z - a + 1)
        if weight:
            hist[a:z + 1] += weight
    return g, h, w, hist


def value_area(hist, p):
    lo = hi = int(np.argmax(hist))
    s, total = hist[lo], hist.sum()
    while s < p * total:
        up, down = hi + 1 < len(hist), lo > 0
        if not up and not down:
            break
        if up and (not down or hist[hi + 1] >= hist[lo - 1]):
            hi += 1
            s += hist[hi]
        else:
            lo -= 1
            s += hist[lo]
    return lo, hi


def profile_values(name, lo, hi, vol, bins, p=0.7):
    tpo = name in ("TpoProfile", "SinglePrints")
    g, h, w, hist = histogram(lo, hi, vol, bins, tpo)
    centre = lambda i: g + (i + 0.5) * w  # noqa: E731
    poc = int(np.argmax(hist))
    if name in ("VolumeProfile", "TpoProfile"):
        return {"price_low": g, "price_high": h}
    if name == "ValueArea":
        a, z = value_area(hist, p)
        return {"poc": centre(poc), "vah": g + (z + 1) * w, "val": g + a * w}
    if name == "CompositeProfile":
        a, z = value_area(hist, p)
        return {"poc": centre(poc), "vah": centre(z), "val": centre(a)}
    if name == "HighLowVolumeNodes":
        pos = np.flatnonzero(hist > 0)
        lvn = pos[np.argmin(hist[pos])] if pos.size else poc
        return {"hvn": centre(poc), "lvn": centre(lvn)}
    if name == "ProfileShape":
        third = bins // 3
        return {"value": 1.0 if poc >= bins - third else -1.0 if poc < third else 0.0}
    if name == "SinglePrints":
        return {"value": float(np.count_nonzero(hist == 1.0))}
    raise AssertionError(name)


MEMBERS = [("VolumeProfile", (20, 12)), ("TpoProfile", (20, 12)), ("ValueArea", (20, 12, 0.7)),
           ("CompositeProfile", (15, 9, 0.6)), ("HighLowVolumeNodes", (20, 12)), ("ProfileShape", (20, 9)),
           ("SinglePrints", (10, 24))]


@pytest.mark.parametrize("name,params", MEMBERS, ids=[m[0] for m in MEMBERS])
@pytest.mark.parametrize("data", list(DATA))
def test_profile_member(name, params, data) -> None:
    b = DATA[data]
    ok = b["high"] >= b["low"]
    idx = np.flatnonzero(ok)
    n, bins = params[0], params[1]
    got = series(name, params, b)
    for col in got:
        assert np.all(np.isnan(got[col][~ok])), "an invalid candle gave a value"
    for k, t in enumerate(idx):
        w = idx[max(0, k - n + 1):k + 1]
        if len(w) < n:
            assert np.isnan(got["value"][t])
            continue
        want = profile_values(name, b["low"][w], b["high"][w], b["volume"][w], bins, *params[2:])
        for col, v in want.items():
            assert got[col][t] == pytest.approx(v, rel=1e-12, abs=1e-12), f"{col} at bar {t}"


def test_candle_volume_and_equivolume() -> None:
    b = DATA["invalid"]
    ok = b["high"] >= b["low"]
    idx = np.flatnonzero(ok)
    cv, ev = series("CandleVolume", (5,), b), series("Equivolume", (5,), b)
    for k, t in enumerate(idx[4:], start=4):
        mean = b["volume"][idx[k - 4:k + 1]].mean()
        width = b["volume"][t] / mean if mean > 0 else 0.0
        assert cv["body"][t] == pytest.approx(b["close"][t] - b["open"][t], rel=1e-12)
        assert cv["width"][t] == pytest.approx(width, rel=1e-12)
        assert ev["height"][t] == pytest.approx(b["high"][t] - b["low"][t], rel=1e-12)
        assert ev["width"][t] == pytest.approx(width, rel=1e-12)
