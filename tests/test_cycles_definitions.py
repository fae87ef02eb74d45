"""Cycle and signal-processing filters against their published definitions written again with NumPy.

Each member runs through the `tarvel_series` tool over a random walk, over the same walk with skipped
bars (NaN closes, which must leave no trace), and over a walk with a flat stretch. The Hilbert members
are compared with TA-Lib in test_talib_reference.py.
"""

from __future__ import annotations

import math

import numpy as np
import pytest
from series import random_walk, series

BARS = 500


def with_gaps(b: dict[str, np.ndarray]) -> dict[str, np.ndarray]:
    g = {k: v.copy() for k, v in b.items()}
    g["close"][[3, 50, 51, 200, 333]] = np.nan
    return g


def with_flat(b: dict[str, np.ndarray]) -> dict[str, np.ndarray]:
    g = {k: v.copy() for k, v in b.items()}
    for c in ("open", "high", "low", "close"):
        g[c][150:260] = 100.0
    return g


DATA = {"walk": random_walk(BARS, 5)}
DATA["gaps"] = with_gaps(DATA["walk"])
DATA["flat"] = with_flat(DATA["walk"])


def super_smoother(x, period):
    a = math.exp(-math.sqrt(2) * math.pi / period)
    c2, c3 = 2 * a * math.cos(math.sqrt(2) * math.pi / period), -a * a
    c1 = 1 - c2 - c3
    y = np.empty(len(x))
    for t in range(len(x)):
        y[t] = x[t] if t < 2 else c1 * (x[t] + x[t - 1]) / 2 + c2 * y[t - 1] + c3 * y[t - 2]
    return y


def highpass(x, period):
    w = 1.414 * math.pi / period
    al = (math.cos(w) + math.sin(w) - 1) / math.cos(w)
    y = np.zeros(len(x))
    for t in range(2, len(x)):
        y[t] = (1 - al / 2) ** 2 * (x[t] - 2 * x[t - 1] + x[t - 2]) + 2 * (1 - al) * y[t - 1] - (1 - al) ** 2 * y[t - 2]
    return y


def bandpass(x, period, delta):
    beta = math.cos(2 * math.pi / period)
    gamma = 1 / math.cos(4 * math.pi * delta / period)
    al = gamma - math.sqrt(gamma * gamma - 1)
    y = np.zeros(len(x))
    for t in range(2, len(x)):
        y[t] = 0.5 * (1 - al) * (x[t] - x[t - 2]) + beta * (1 + al) * y[t - 1] - al * y[t - 2]
    return y


def itrend(x, period):
    a = 2 / (period + 1)
    p = np.concatenate(([x[0], x[0]], x))
    y = np.empty(len(x))
    for t in range(len(x)):
        x0, x1, x2 = p[t + 2], p[t + 1], p[t]
        if t < 6:
            y[t] = (x0 + 2 * x1 + x2) / 4
        else:
            y[t] = ((a - a * a / 4) * x0 + 0.5 * a * a * x1 - (a - 0.75 * a * a) * x2 + 2 * (1 - a) * y[t - 1]
                    - (1 - a) ** 2 * y[t - 2])
    return y


def cyber_cycle(x, period):
    a = 2 / (period + 1)
    p = np.concatenate(([x[0]] * 3, x))
    s = np.array([(p[t + 3] + 2 * p[t + 2] + 2 * p[t + 1] + p[t]) / 6 for t in range(len(x))])
    c = np.empty(len(x))
    for t in range(len(x)):
        if t < 6:
            c[t] = (p[t + 3] - 2 * p[t + 2] + p[t + 1]) / 4
        else:
            c[t] = (1 - a / 2) ** 2 * (s[t] - 2 * s[t - 1] + s[t - 2]) + 2 * (1 - a) * c[t - 1] - (1 - a) ** 2 * c[t - 2]
    return c


def center_of_gravity(x, n):
    y = np.full(len(x), np.nan)
    for t in range(n - 1, len(x)):
        w = x[t - n + 1:t + 1][::-1]
        if np.all(w == w[0]):
            y[t] = 0.0
        else:
            y[t] = -np.sum(np.arange(1, n + 1) * w) / np.sum(w) + (n + 1) / 2
    return y


def flex(x, n, reflex):
    f = super_smoother(x, n / 2)
    y = np.full(len(x), np.nan)
    ms = 0.0
    for t in range(n, len(x)):
        slope = (f[t - n] - f[t]) / n if reflex else 0.0
        s = sum(f[t] + k * slope - f[t - k] for k in range(1, n + 1)) / n
        ms = 0.04 * s * s + 0.96 * ms
        if ms > 0:
            y[t] = s / math.sqrt(ms)
    return y


def universal(x, period):
    wn = np.array([(x[t] - x[t - 2]) / 2 for t in range(2, len(x))])
    f = super_smoother(wn, period)
    y = np.full(len(x), np.nan)
    peak = 0.0
    for t, v in enumerate(f):
        peak = max(0.991 * peak, abs(v))
        y[t + 2] = v / peak if peak > 0 else 0.0
    return y


def even_better(x, duration, period):
    w = 2 * math.pi / duration
    al = (1 - math.sin(w)) / math.cos(w)
    hp = np.zeros(len(x))
    for t in range(1, len(x)):
        hp[t] = 0.5 * (1 + al) * (x[t] - x[t - 1]) + al * hp[t - 1]
    f = super_smoother(hp, period)
    y = np.full(len(x), np.nan)
    for t in range(2, len(x)):
        pw = (f[t] ** 2 + f[t - 1] ** 2 + f[t - 2] ** 2) / 3
        if pw > 0:
            y[t] = (f[t] + f[t - 1] + f[t - 2]) / 3 / math.sqrt(pw)
    return y


def stochastic(x, n):
    f = super_smoother(highpass(x, 48), 10)
    out = np.full(len(x), np.nan)
    stoc = []
    for t in range(n - 1, len(x)):
        w = f[t - n + 1:t + 1]
        if w.max() > w.min():
            stoc.append(((f[t] - w.min()) / (w.max() - w.min()), t))
    sm = super_smoother(np.array([s for s, _ in stoc]), 10)
    for v, (_, t) in zip(sm, stoc):
        out[t] = v
    return out


def laguerre(x, n):
    out = np.full(len(x), np.nan)
    L = [x[0]] * 4
    filt = x[0]
    diffs, ratios, alpha = [], [], 1.0
    for t in range(len(x)):
        diff = abs(x[t] - filt) if t > 0 else 0.0
        diffs.append(diff)
        w = diffs[-n:]
        if len(diffs) >= n and max(w) > min(w):
            ratios.append((diff - min(w)) / (max(w) - min(w)))
            alpha = float(np.median(ratios[-5:]))
        g = 1 - alpha
        p = L[:]
        L[0] = (1 - g) * x[t] + g * p[0]
        for k in range(1, 4):
            L[k] = -g * L[k - 1] + p[k - 1] + g * p[k]
        filt = (L[0] + 2 * L[1] + 2 * L[2] + L[3]) / 6
        if t >= n - 1:
            out[t] = filt
    return out


def periodogram(x, lo, hi):
    f = super_smoother(highpass(x, hi), lo)
    out = np.full(len(x), np.nan)
    R = np.zeros(hi - lo + 1)
    peak, dc = 0.0, np.nan
    for t in range(hi + 2, len(x)):
        corr = np.zeros(hi + 1)
        for lag in range(hi + 1):
            a = f[t - 2:t + 1][::-1]
            b = f[t - lag - 2:t - lag + 1][::-1]
            den = (3 * np.sum(a * a) - a.sum() ** 2) * (3 * np.sum(b * b) - b.sum() ** 2)
            corr[lag] = (3 * np.sum(a * b) - a.sum() * b.sum()) / math.sqrt(den) if den > 0 else 0.0
        peak *= 0.995
        for i, p in enumerate(range(lo, hi + 1)):
            k = np.arange(3, hi + 1)
            c = np.sum(corr[3:] * np.cos(2 * math.pi * k / p))
            s = np.sum(corr[3:] * np.sin(2 * math.pi * k / p))
            R[i] = 0.2 * (c * c + s * s) ** 2 + 0.8 * R[i]
            peak = max(peak, R[i])
        if peak > 0:
            pw = R / peak
            m = pw >= 0.5
            if m.any():
                dc = min(max(np.sum(np.arange(lo, hi + 1)[m] * pw[m]) / np.sum(pw[m]), lo), hi)
        out[t] = dc
    return out


def emd(x, n, fraction):
    bp = bandpass(x, n, 0.5)
    peak = valley = 0.0
    peaks, valleys = np.zeros(len(x)), np.zeros(len(x))
    for t in range(len(x)):
        if t >= 2:
            if bp[t - 1] > bp[t] and bp[t - 1] > bp[t - 2]:
                peak = bp[t - 1]
            if bp[t - 1] < bp[t] and bp[t - 1] < bp[t - 2]:
                valley = bp[t - 1]
        peaks[t], valleys[t] = peak, valley
    out = np.full(len(x), np.nan)
    for t in range(max(50, 2 * n) - 1, len(x)):
        mean = bp[t - 2 * n + 1:t + 1].mean()
        out[t] = 1.0 if mean > fraction * peaks[t - 49:t + 1].mean() else -1.0 if mean < fraction * valleys[t - 49:t + 1].mean() else 0.0
    return out


MEMBERS = [
    ("SuperSmoother", (10,), lambda x: super_smoother(x, 10)),
    ("HighpassFilter", (20,), lambda x: highpass(x, 20)),
    ("Decycler", (20,), lambda x: x - highpass(x, 20)),
    ("DecyclerOscillator", (10, 30), lambda x: highpass(x, 30) - highpass(x, 10)),
    ("RoofingFilter", (10, 48), lambda x: super_smoother(highpass(x, 48), 10)),
    ("BandpassFilter", (20, 0.3), lambda x: bandpass(x, 20, 0.3)),
    ("InstantaneousTrendline", (20,), lambda x: itrend(x, 20)),
    ("CyberneticCycle", (20,), lambda x: cyber_cycle(x, 20)),
    ("CenterOfGravity", (10,), lambda x: center_of_gravity(x, 10)),
    ("Reflex", (20,), lambda x: flex(x, 20, True)),
    ("Trendflex", (20,), lambda x: flex(x, 20, False)),
    ("UniversalOscillator", (20,), lambda x: universal(x, 20)),
    ("EvenBetterSinewave", (40, 10), lambda x: even_better(x, 40, 10)),
    ("EhlersStochastic", (20,), lambda x: stochastic(x, 20)),
    ("AdaptiveLaguerreFilter", (13,), lambda x: laguerre(x, 13)),
    ("AutocorrelationPeriodogram", (10, 30), lambda x: periodogram(x, 10, 30)),
    ("EmpiricalModeDecomposition", (20, 0.1), lambda x: emd(x, 20, 0.1)),
]


@pytest.mark.parametrize("name,params,f", MEMBERS, ids=[m[0] for m in MEMBERS])
@pytest.mark.parametrize("data", list(DATA))
def test_member_follows_its_definition(name, params, f, data) -> None:
    b = DATA[data]
    keep = ~np.isnan(b["close"])
    want = np.full(len(keep), np.nan)
    want[keep] = f(b["close"][keep])
    ours = series(name, params, b)["value"]
    differ = np.flatnonzero(np.isnan(ours) != np.isnan(want))
    assert differ.size == 0, f"a value on one side only at bars {differ[:8]}: ours {ours[differ[:3]]}, want {want[differ[:3]]}"
    m = ~np.isnan(want)
    err = np.abs(ours[m] - want[m]) / np.maximum(np.abs(want[m]), 1.0)
    worst = int(np.argmax(err))
    assert err[worst] <= 1e-9, f"bar {np.flatnonzero(m)[worst]}: ours {ours[m][worst]!r}, want {want[m][worst]!r}"


def test_flat_stretch_settles_exactly() -> None:
    b = DATA["flat"]
    # A constant window has a centre of gravity of exactly 0; the recursive filters are not claimed to be
    # exact there (their memory of the walk decays), but they settle on the constant.
    assert np.all(series("CenterOfGravity", (10,), b)["value"][160:260] == 0)
    assert np.all(np.abs(series("Decycler", (10,), b)["value"][240:260] - 100) < 1e-9)
    assert np.all(np.abs(series("SuperSmoother", (10,), b)["value"][240:260] - 100) < 1e-9)
