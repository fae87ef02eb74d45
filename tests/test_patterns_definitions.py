"""Pattern members that no outside library computes, checked against their definitions written again here.

Each definition below reads the valid candles in order (a candle with a NaN price is invalid and is
skipped by the recogniser, so the definitions see the sequence without it) and gives the signal of each
bar. They run over a random walk, the same walk with invalid bars, and a walk with a flat stretch, where
every member must give exactly 0.
"""

from __future__ import annotations

import numpy as np
import pytest
from series import random_walk, series
from test_bands_definitions import swings as zig_zag

N = 1500


def td_setup(o, h, l, c, lookback=2, length=3):
    out, buy, sell = [], 0, 0
    for i in range(len(c)):
        if i < lookback:
            out.append(np.nan)
            continue
        buy = buy + 1 if c[i] < c[i - lookback] else 0
        sell = sell + 1 if c[i] > c[i - lookback] else 0
        out.append(1.0 if buy == length else -1.0 if sell == length else 0.0)
    return out


def td_countdown(o, h, l, c, setup_lookback=2, setup_length=3, cd_lookback=2, cd_length=4, combo=False):
    """DeMark's countdown after a setup: classic from the setup's last bar, combo from its first."""
    warm = max(setup_lookback, cd_lookback) + 1
    out = []
    buy = sell = 0
    state = {1: None, -1: None}  # direction -> [armed, count, last counted close] while counting
    for i in range(len(c)):
        signal = 0.0
        if i >= setup_lookback:
            buy = buy + 1 if c[i] < c[i - setup_lookback] else 0
            sell = sell + 1 if c[i] > c[i - setup_lookback] else 0
            for d, run in ((1, buy), (-1, sell)):
                st = state[d]
                if st is None or not st[0]:
                    if combo and run == 1:
                        st = [False, 0, None]
                    if combo and run == 0:
                        st = None
                if run == setup_length:
                    st = st if (combo and st is not None) or (st is not None and st[0]) else [True, 0, None]
                    st[0] = True
                    state[-d] = None
                state[d] = st
                if st is None:
                    continue
                if i >= cd_lookback:
                    beyond = c[i] <= l[i - cd_lookback] if d == 1 else c[i] >= h[i - cd_lookback]
                else:
                    beyond = False
                if beyond and combo:
                    prev = c[i - 1] if i > 0 else np.nan
                    beyond = (c[i] < prev if d == 1 else c[i] > prev) and (
                        st[1] == 0 or (c[i] < st[2] if d == 1 else c[i] > st[2]))
                if beyond:
                    st[1] += 1
                    st[2] = c[i]
                if st[0] and st[1] >= cd_length:
                    state[d] = None
                    signal = float(d)
        out.append(signal if i + 1 >= warm else np.nan)
    return out


def td_combo(o, h, l, c, *params):
    return td_countdown(o, h, l, c, *params, combo=True)


def td_dwave(o, h, l, c, n=2):
    out = []
    for i in range(len(c)):
        if i < 2 * n:
            out.append(np.nan)
            continue
        w = list(c[i - 2 * n:i + 1])
        mid = w.pop(n)
        out.append(1.0 if all(mid < x for x in w) else -1.0 if all(mid > x for x in w) else 0.0)
    return out


def pivot_reversal(o, h, l, c, left=3, right=2):
    out = []
    for i in range(len(c)):
        if i < left + right:
            out.append(np.nan)
            continue
        k = i - right
        others = [j for j in range(i - left - right, i + 1) if j != k]
        low = all(l[k] < l[j] for j in others)
        high = all(h[k] > h[j] for j in others)
        out.append(1.0 if low and not high else -1.0 if high and not low else 0.0)
    return out


def new_price_lines(o, h, l, c, n=3):
    out, up, down = [np.nan], 0, 0
    for i in range(1, len(c)):
        up = up + 1 if h[i] > h[i - 1] else 0
        down = down + 1 if l[i] < l[i - 1] else 0
        out.append(1.0 if up == n and down != n else -1.0 if down == n and up != n else 0.0)
    return out


def three_line_break(o, h, l, c, n=3):
    out, lines = [np.nan], []  # lines as (bottom, top, direction)
    base = c[0]
    for x in c[1:]:
        if not lines:
            drawn = 1 if x > base else -1 if x < base else 0
            if drawn:
                lines.append((min(base, x), max(base, x), drawn))
            out.append(float(drawn))
            continue
        bottom, top, d = lines[-1]
        recent = lines[-n:]
        if d > 0 and x > top:
            lines.append((top, x, 1))
        elif d < 0 and x < bottom:
            lines.append((x, bottom, -1))
        elif d > 0 and x < min(b for b, _, _ in recent):
            lines.append((x, bottom, -1))
        elif d < 0 and x > max(t for _, t, _ in recent):
            lines.append((top, x, 1))
        else:
            out.append(0.0)
            continue
        out.append(float(lines[-1][2]))
    return out


def swings(h, l, f=0.05):
    """Per bar: the pivot (price, kind, index) confirmed on it, or None (the zig-zag rule, written once
    for the bands family's definitions)."""
    out = [None] * len(h)
    for bar, (index, price, kind) in zig_zag(h, l, f):
        out[bar] = (price, kind, index)
    return out


def double_top_bottom(o, h, l, c):
    out, pivots = [], []
    for got in swings(h, l):
        if got:
            pivots.append(got)
        if len(pivots) < 3:
            out.append(np.nan)
        elif not got:
            out.append(0.0)
        else:
            a, b = pivots[-3][0], pivots[-1][0]
            level = abs(a - b) <= 0.03 * max(abs(a), abs(b))
            out.append((-1.0 if got[1] > 0 else 1.0) if level else 0.0)
    return out


def td_differential(o, h, l, c):
    out = [np.nan, np.nan]
    for i in range(2, len(c)):
        buy = [c[j] - min(l[j], c[j - 1]) for j in (i - 1, i)]
        sell = [max(h[j], c[j - 1]) - c[j] for j in (i - 1, i)]
        if c[i] < c[i - 1] < c[i - 2] and buy[1] > buy[0] and sell[1] < sell[0]:
            out.append(1.0)
        elif c[i] > c[i - 1] > c[i - 2] and sell[1] > sell[0] and buy[1] < buy[0]:
            out.append(-1.0)
        else:
            out.append(0.0)
    return out


def tweezer(o, h, l, c):
    out = [np.nan]
    for i in range(1, len(c)):
        tol = 0.05 * max(h[i] - l[i], h[i - 1] - l[i - 1])
        if c[i - 1] < o[i - 1] and c[i] > o[i] and abs(l[i] - l[i - 1]) <= tol:
            out.append(1.0)
        elif c[i - 1] > o[i - 1] and c[i] < o[i] and abs(h[i] - h[i - 1]) <= tol:
            out.append(-1.0)
        else:
            out.append(0.0)
    return out


def long_line(o, h, l, c):
    out = [np.nan] * 4
    size = np.abs(c - o)
    for i in range(4, len(c)):
        long_body = h[i] > l[i] and size[i] >= 0.6 * (h[i] - l[i])
        out.append(float(np.sign(c[i] - o[i])) if size[i] > size[i - 4:i + 1].mean() and long_body else 0.0)
    return out


CASES = [
    ("TdSetup", (2, 3), td_setup),
    ("TdCountdown", (2, 3, 2, 4), td_countdown),
    ("TdCombo", (2, 3, 2, 4), td_combo),
    ("TdDWave", (2,), td_dwave),
    ("PivotReversal", (3, 2), pivot_reversal),
    ("NewPriceLines", (3,), new_price_lines),
    ("ThreeLineBreak", (3,), three_line_break),
    ("DoubleTopBottom", (), double_top_bottom),
    ("TdDifferential", (), td_differential),
    ("Tweezer", (), tweezer),
    ("LongLine", (), long_line),
]


def walk(kind: str) -> dict[str, np.ndarray]:
    bars = random_walk(N, seed=11)
    if kind == "flat":
        for k in ("open", "high", "low", "close"):
            bars[k][500:800] = 123.25
    if kind == "skipped":
        rng = np.random.default_rng(5)
        bad = rng.choice(np.arange(20, N), 60, replace=False)
        bars["close"][bad] = np.nan
    return bars


@pytest.mark.parametrize("kind", ["random", "skipped", "flat"])
@pytest.mark.parametrize("name,params,definition", CASES, ids=[c[0] for c in CASES])
def test_matches_definition(name, params, definition, kind) -> None:
    bars = walk(kind)
    got = series(name, params, bars)["value"]
    valid = ~np.isnan(bars["close"])
    want = np.full(N, np.nan)
    want[valid] = definition(*(bars[k][valid] for k in ("open", "high", "low", "close")), *params)
    np.testing.assert_array_equal(got, want)
    if kind == "random":
        # both forms occur, so the comparison is not one of zeros
        assert np.count_nonzero(got == 1) > 0 and np.count_nonzero(got == -1) > 0
    if kind == "flat":
        # after the window has filled with the flat stretch nothing fires
        assert np.all(got[560:800] == 0)
