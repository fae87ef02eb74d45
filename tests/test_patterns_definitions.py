"""Pattern members that no outside library computes, checked against their definitions written again here.

Each definition below reads the valid candles in order (a candle with a NaN price is invalid and is
skipped by the recogniser, so the definitions see the sequence without it) and gives the signal of each
bar. They run over a random walk, the same walk with invalid bars, and a walk with a flat stretch, where
every member must give exactly 0.
"""

from __future__ import annotations

import functools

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


def level(a: float, b: float) -> bool:
    """Two prices within 0.03 of the larger magnitude (never less than the smallest normal double)."""
    return abs(a - b) <= 0.03 * max(abs(a), abs(b), 2.2250738585072014e-308)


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
            out.append((-1.0 if got[1] > 0 else 1.0) if level(pivots[-3][0], pivots[-1][0]) else 0.0)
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


def on_candles(name):
    """A candlestick recogniser's definition from its rule in CANDLE_RULES (below) on the valid candles."""
    return lambda o, h, l, c: recognise(*CANDLE_RULES[name], o, h, l, c)


CASES = [
    ("TdSetup", (2, 3), td_setup),
    ("TdSetup", (4, 6), td_setup),
    ("TdCountdown", (2, 3, 2, 4), td_countdown),
    ("TdCountdown", (4, 5, 1, 7), td_countdown),
    ("TdCombo", (2, 3, 2, 4), td_combo),
    ("TdCombo", (1, 4, 3, 5), td_combo),
    ("TdDWave", (2,), td_dwave),
    ("TdDWave", (3,), td_dwave),
    ("PivotReversal", (3, 2), pivot_reversal),
    ("PivotReversal", (1, 4), pivot_reversal),
    ("NewPriceLines", (3,), new_price_lines),
    ("NewPriceLines", (2,), new_price_lines),
    ("ThreeLineBreak", (3,), three_line_break),
    ("ThreeLineBreak", (1,), three_line_break),
    ("DoubleTopBottom", (), double_top_bottom),
    ("TdDifferential", (), td_differential),
    ("Tweezer", (), on_candles("Tweezer")),
    ("LongLine", (), on_candles("LongLine")),
]


def walk(kind: str) -> dict[str, np.ndarray]:
    bars = random_walk(N, seed=11)
    if kind == "flat":
        for k in ("open", "high", "low", "close"):
            bars[k][500:800] = 123.25
    if kind == "skipped":
        rng = np.random.default_rng(5)
        bad = rng.choice(np.arange(20, N), 60, replace=False)
        bars["close"][bad[:40]] = np.nan
        bars["high"][bad[40:]] = bars["low"][bad[40:]] * 0.99  # a high below the low: invalid as well
    return bars


@pytest.mark.parametrize("kind", ["random", "skipped", "flat"])
@pytest.mark.parametrize("name,params,definition", CASES, ids=[f"{c[0]}{list(c[1]) or ''}" for c in CASES])
def test_matches_definition(name, params, definition, kind) -> None:
    bars = walk(kind)
    got = series(name, params, bars)["value"]
    valid = ~np.isnan(bars["close"]) & (bars["high"] >= bars["low"])
    want = np.full(N, np.nan)
    want[valid] = definition(*(bars[k][valid] for k in ("open", "high", "low", "close")), *params)
    np.testing.assert_array_equal(got, want)
    if kind == "random":
        # both forms occur, so the comparison is not one of zeros
        assert np.count_nonzero(got == 1) > 0 and np.count_nonzero(got == -1) > 0
    if kind == "flat":
        # after the window has filled with the flat stretch nothing fires
        assert np.all(got[560:800] == 0)


# --- The candlestick recognisers -------------------------------------------------------------------
#
# Every recogniser below reads the last k valid candles; its definition is written over whole arrays:
# `Candles` holds the measures of every valid candle, and a k-candle rule gets k aligned views of them,
# oldest first, each position standing for one bar from the k-th valid candle on. Thresholds are
# fractions of the candle's own range (of the larger range when two candles' prices are compared).

DOJI, SMALL, LONG, SHAVEN, VERY_SHORT, EQUAL, NEAR = 0.1, 0.3, 0.6, 0.05, 0.1, 0.05, 0.2


class Candles:
    """The measures of candles given as arrays: range, body size and colour, body ends, shadows."""

    def __init__(self, o, h, l, c):
        self.o, self.h, self.l, self.c = o, h, l, c
        self.range = h - l
        self.size = np.abs(c - o)
        self.dir = np.sign(c - o)
        self.bull, self.bear = c > o, c < o
        self.top, self.bottom = np.maximum(o, c), np.minimum(o, c)
        self.upper, self.lower = h - self.top, self.bottom - l
        self.open_shadow = np.where(self.bull, self.lower, self.upper)
        self.close_shadow = np.where(self.bull, self.upper, self.lower)
        self.mid = (o + c) * 0.5
        has = self.range > 0
        self.doji = has & (self.size <= DOJI * self.range)
        self.small = has & (self.size <= SMALL * self.range)
        self.long = has & (self.size >= LONG * self.range)

    def __getitem__(self, s):
        return Candles(self.o[s], self.h[s], self.l[s], self.c[s])

    def shaven(self, shadow):
        return (self.range > 0) & (shadow <= SHAVEN * self.range)

    def short(self, shadow):
        return (self.range > 0) & (shadow <= VERY_SHORT * self.range)

    def holds(self, x):
        """x within the body, ends included."""
        return (x >= self.bottom) & (x <= self.top)


def equal(x, y, a, b):
    return np.abs(x - y) <= EQUAL * np.maximum(a.range, b.range)


def near(x, y, a, b):
    return np.abs(x - y) <= NEAR * np.maximum(a.range, b.range)


def signal(up, down=False):
    """+1 where `up` holds, else -1 where `down` holds, else 0."""
    return np.where(up, 1.0, np.where(down, -1.0, 0.0))


def colour(holds, s):
    """The colour of candle s (+1 bullish, -1 bearish) where `holds`, else 0."""
    return np.where(holds, s.dir, 0.0)


def engulf(a, b):
    ok = (a.size > 0) & (a.size < b.size)
    return signal(ok & b.bull & a.bear & (b.c >= a.o) & (a.c >= b.o),
                  ok & b.bear & a.bull & (b.c <= a.o) & (a.c <= b.o))


def harami(a, b):
    return np.where(a.long & (b.top < a.top) & (b.bottom > a.bottom), -a.dir, 0.0)


def long_legs(a):
    return a.doji & (a.upper >= 0.3 * a.range) & (a.lower >= 0.3 * a.range)


def kick(a, b):
    both = (a.size > 0) & a.shaven(a.upper) & a.shaven(a.lower) & (b.size > 0) & b.shaven(b.upper) & b.shaven(b.lower)
    return both & ((a.bear & b.bull & (b.l > a.h)) | (a.bull & b.bear & (b.h < a.l)))


def star(a, b, c, middle):
    """A long first body, a `middle` candle whose body gaps away from it and a third candle of the other
    colour, not small, closing more than 0.3 of the first body back: +1 at a bottom, -1 at a top."""
    ok = a.long & middle & ~c.small & (c.range > 0)
    return signal(ok & a.bear & (b.top < a.bottom) & c.bull & (c.c > a.c + 0.3 * a.size),
                  ok & a.bull & (b.bottom > a.top) & c.bear & (c.c < a.c - 0.3 * a.size))


def three_methods(a, b, c, d, e):
    """Falling three methods (the rising form is the same over mirrored candles)."""
    rest = [(s.bull & s.small & (s.bottom >= a.l) & (s.top <= a.h)) for s in (b, c, d)]
    return signal(a.bear & a.long & e.bear & e.long & rest[0] & rest[1] & rest[2] & (c.c > b.c) & (d.c > c.c)
                  & (e.o < d.c) & (e.c < a.c))


def mirrored(rule):
    """The rule over candles turned upside down (o, h, l, c -> -o, -l, -h, -c)."""
    return lambda *w: rule(*(Candles(-s.o, -s.l, -s.h, -s.c) for s in w))


CANDLE_RULES = {
    # one candle
    "Doji": (1, lambda a: signal(a.doji)),
    "DragonflyDoji": (1, lambda a: signal(a.doji & a.short(a.upper) & ~a.short(a.lower))),
    "GravestoneDoji": (1, lambda a: signal(a.doji & a.short(a.lower) & ~a.short(a.upper))),
    "LongLeggedDoji": (1, lambda a: signal(long_legs(a))),
    "Hammer": (1, lambda a: signal((a.range > 0) & (a.size > 0) & (a.upper <= a.size) & (2 * a.size <= a.lower))),
    "HangingMan": (1, lambda a: signal((a.size > 0) & (a.lower >= 2 * a.size) & a.short(a.upper))),
    "InvertedHammer": (1, lambda a: signal((a.range > 0) & (a.size > 0) & (a.lower <= a.size)
                                           & (2 * a.size <= a.upper))),
    "ShootingStar": (1, lambda a: signal((a.size > 0) & (a.upper >= 2 * a.size) & a.short(a.lower))),
    "Takuri": (1, lambda a: signal(a.short(a.upper) & (a.lower >= 3 * a.size))),
    "Marubozu": (1, lambda a: colour((a.size > 0) & a.shaven(a.upper) & a.shaven(a.lower), a)),
    "ClosingMarubozu": (1, lambda a: colour(a.long & a.shaven(a.close_shadow) & ~a.shaven(a.open_shadow), a)),
    "OpeningMarubozu": (1, lambda a: colour(a.long & a.shaven(a.open_shadow) & ~a.shaven(a.close_shadow), a)),
    "SpinningTop": (1, lambda a: colour((a.size > 0) & a.small & (a.upper > a.size) & (a.lower > a.size), a)),
    "HighWave": (1, lambda a: colour((a.size > 0) & a.small & (a.upper >= 2 * a.size) & (a.lower >= 2 * a.size), a)),
    "RickshawMan": (1, lambda a: signal(long_legs(a) & (a.bottom <= (a.l + a.h) * 0.5 + 0.1 * a.range)
                                        & (a.top >= (a.l + a.h) * 0.5 - 0.1 * a.range))),
    "BeltHold": (1, lambda a: colour(a.long & a.shaven(a.open_shadow), a)),
    # two candles
    "Engulfing": (2, engulf),
    "Harami": (2, harami),
    "HaramiCross": (2, lambda a, b: np.where(b.doji, harami(a, b), 0.0)),
    "DojiStar": (2, lambda a, b: signal(a.long & b.doji & a.bear & (b.top < a.bottom),
                                        a.long & b.doji & a.bull & (b.bottom > a.top))),
    "Counterattack": (2, lambda a, b: colour(a.long & b.long & (a.dir == -b.dir) & equal(a.c, b.c, a, b), b)),
    "HomingPigeon": (2, lambda a, b: signal(a.bear & a.long & b.bear & (b.top < a.top) & (b.bottom > a.bottom))),
    "InNeck": (2, lambda a, b: signal(a.bear & a.long & b.bull & (b.o < a.l) & (b.c >= a.c)
                                      & (b.c <= a.c + EQUAL * a.range))),
    "OnNeck": (2, lambda a, b: signal(a.bear & a.long & b.bull & (b.o < a.l) & (np.abs(b.c - a.l) <= EQUAL * a.range))),
    "Thrusting": (2, lambda a, b: signal(a.bear & a.long & b.bull & (b.o < a.l) & (b.c > a.c + EQUAL * a.range)
                                         & (b.c <= a.mid))),
    "Kicking": (2, lambda a, b: colour(kick(a, b), b)),
    "KickingByLength": (2, lambda a, b: np.where(kick(a, b), np.where(b.size > a.size, b.dir, a.dir), 0.0)),
    "MatchingLow": (2, lambda a, b: signal(a.bear & b.bear & equal(a.c, b.c, a, b))),
    "PiercingDarkCloud": (2, lambda a, b: signal(a.long & a.bear & b.bull & (b.o < a.l) & (b.c > a.mid) & (b.c < a.o),
                                                 a.long & a.bull & b.bear & (b.o > a.h) & (b.c < a.mid) & (b.c > a.o))),
    "SeparatingLines": (2, lambda a, b: colour((a.dir != 0) & (a.dir == -b.dir) & equal(a.o, b.o, a, b) & b.long
                                               & b.shaven(b.open_shadow), b)),
    "Tweezer": (2, lambda a, b: signal(a.bear & b.bull & equal(a.l, b.l, a, b),
                                       a.bull & b.bear & equal(a.h, b.h, a, b))),
    # three candles
    "AbandonedBaby": (3, lambda a, b, c: star(a, b, c, b.doji) * ((a.bear & (b.h < a.l) & (c.l > b.h))
                                                                  | (a.bull & (b.l > a.h) & (c.h < b.l)))),
    "AdvanceBlock": (3, lambda a, b, c: signal(a.bull & b.bull & c.bull & a.long & (b.c > a.c) & (c.c > b.c)
                                               & a.holds(b.o) & b.holds(c.o)
                                               & (((b.size < a.size) & (c.size < b.size))
                                                  | ((b.upper > b.size) & (c.upper > c.size))))),
    "DownsideGapThreeMethods": (3, lambda a, b, c: signal(a.bear & b.bear & c.bull & (b.top < a.bottom) & (c.o > b.c)
                                                          & (c.o < b.o) & (c.c > a.c) & (c.c < a.o))),
    "UpsideGapThreeMethods": (3, lambda a, b, c: signal(a.bull & b.bull & c.bear & (b.bottom > a.top) & (c.o < b.c)
                                                        & (c.o > b.o) & (c.c < a.c) & (c.c > a.o))),
    "EveningDojiStar": (3, lambda a, b, c: np.maximum(-star(a, b, c, b.doji), 0.0)),
    "MorningDojiStar": (3, lambda a, b, c: np.maximum(star(a, b, c, b.doji), 0.0)),
    "MorningEveningStar": (3, lambda a, b, c: star(a, b, c, b.small)),
    "GapSideBySideWhite": (3, lambda a, b, c: np.where(
        b.bull & c.bull & near(b.size, c.size, b, c) & equal(b.o, c.o, b, c),
        signal((b.bottom > a.top) & (c.bottom > a.top), (b.top < a.bottom) & (c.top < a.bottom)), 0.0)),
    "Hikkake": (3, lambda a, b, c: np.where((b.h < a.h) & (b.l > a.l),
                                            signal((c.h < b.h) & (c.l < b.l), (c.h > b.h) & (c.l > b.l)), 0.0)),
    "IdenticalThreeCrows": (3, lambda a, b, c: signal(a.bear & b.bear & c.bear & a.short(a.lower) & b.short(b.lower)
                                                      & c.short(c.lower) & (b.c < a.c) & (c.c < b.c)
                                                      & equal(b.o, a.c, a, b) & equal(c.o, b.c, b, c))),
    "StalledPattern": (3, lambda a, b, c: signal(a.bull & b.bull & c.bull & (b.c > a.c) & (c.c > b.c) & a.long & b.long
                                                 & a.holds(b.o) & b.short(b.upper) & c.small
                                                 & (c.o >= b.c - c.size - NEAR * b.range))),
    "StickSandwich": (3, lambda a, b, c: signal(a.bear & b.bull & c.bear & (b.l > a.c) & equal(a.c, c.c, a, c))),
    # the colour of the candle before the gap does not matter, only the gap
    "TasukiGap": (3, lambda a, b, c: np.where(near(b.size, c.size, b, c), signal(
        b.bull & c.bear & (b.bottom > a.top) & (c.o < b.c) & (c.o > b.o) & (c.c < b.o) & (c.c > a.top),
        b.bear & c.bull & (b.top < a.bottom) & (c.o > b.c) & (c.o < b.o) & (c.c > b.o) & (c.c < a.bottom)), 0.0)),
    "ThreeInside": (3, lambda a, b, c: signal((harami(a, b) == 1) & c.bull & (c.c > a.o),
                                              (harami(a, b) == -1) & c.bear & (c.c < a.o))),
    "ThreeOutside": (3, lambda a, b, c: signal((engulf(a, b) == 1) & (c.c > b.c), (engulf(a, b) == -1) & (c.c < b.c))),
    "ThreeSoldiersOrCrows": (3, lambda a, b, c: np.where(
        a.long & b.long & c.long & (b.dir == a.dir) & (c.dir == a.dir) & a.holds(b.o) & b.holds(c.o)
        & a.short(a.close_shadow) & b.short(b.close_shadow) & c.short(c.close_shadow),
        signal(a.bull & (b.c > a.c) & (c.c > b.c), a.bear & (b.c < a.c) & (c.c < b.c)), 0.0)),
    "ThreeStarsInSouth": (3, lambda a, b, c: signal(a.bear & b.bear & c.bear & ~a.small & (a.lower >= 0.5 * a.size)
                                                    & (b.size < a.size) & (b.o > a.c) & (b.o <= a.h) & (b.l > a.l)
                                                    & (b.l < a.c) & ~b.short(b.lower)
                                                    & c.short(c.upper) & c.short(c.lower) & (c.size < b.size)
                                                    & (c.h <= b.h) & (c.l >= b.l))),
    "TowerTopBottom": (3, lambda a, b, c: np.where(
        a.long & b.small & c.long & (b.h <= a.h) & (b.l >= a.l) & (c.size >= 0.5 * a.size),
        signal(a.bear & c.bull & (c.c > a.mid), a.bull & c.bear & (c.c < a.mid)), 0.0)),
    "Tristar": (3, lambda a, b, c: np.where(a.doji & b.doji & c.doji,
                                            signal((b.top < a.bottom) & (b.top < c.bottom),
                                                   (b.bottom > a.top) & (b.bottom > c.top)), 0.0)),
    "TwoCrows": (3, lambda a, b, c: signal(a.bull & a.long & b.bear & (b.bottom > a.top) & c.bear & (c.o < b.o)
                                           & (c.o > b.c) & (c.c > a.o) & (c.c < a.c))),
    "UniqueThreeRiver": (3, lambda a, b, c: signal(a.bear & a.long & b.bear & c.bull & (b.c > a.c) & (b.o <= a.o)
                                                   & (b.l < a.l) & c.small & (c.o > b.l) & (c.c < b.c))),
    "UpsideGapTwoCrows": (3, lambda a, b, c: signal(a.bull & a.long & b.bear & b.small & (b.bottom > a.top) & c.bear
                                                    & (c.o > b.o) & (c.c < b.c) & (c.c > a.c))),
    # four candles
    "ConcealingBabySwallow": (4, lambda a, b, c, d: signal(
        a.bear & a.short(a.upper) & a.short(a.lower) & b.bear & b.short(b.upper) & b.short(b.lower)
        & c.bear & d.bear & (c.top < b.bottom) & (c.h > b.c) & (d.o > c.h) & (d.c < c.l))),
    # Chesler's modified hikkake: the bar before the inside bar closes near its low (high)
    "HikkakeModified": (4, lambda a, b, c, d: np.where(
        (b.h < a.h) & (b.l > a.l) & (c.h < b.h) & (c.l > b.l),
        signal((d.h < c.h) & (d.l < c.l) & (b.c <= b.l + NEAR * b.range),
               (d.h > c.h) & (d.l > c.l) & (b.c >= b.h - NEAR * b.range)), 0.0)),
    "ThreeLineStrike": (4, lambda a, b, c, d: np.where(
        (a.dir != 0) & (b.dir == a.dir) & (c.dir == a.dir) & (d.dir == -a.dir) & a.holds(b.o) & b.holds(c.o),
        signal(a.bull & (b.c > a.c) & (c.c > b.c) & (d.o > c.c) & (d.c < a.o),
               a.bear & (b.c < a.c) & (c.c < b.c) & (d.o < c.c) & (d.c > a.o)), 0.0)),
    # five candles
    "Breakaway": (5, lambda a, b, c, d, e: np.where(
        a.long & (b.dir == a.dir) & (d.dir == a.dir),
        signal(a.bear & e.bull & (b.top < a.bottom) & (c.h < b.h) & (c.l < b.l) & (d.h < c.h) & (d.l < c.l)
               & (e.c > b.o) & (e.c < a.c),
               a.bull & e.bear & (b.bottom > a.top) & (c.h > b.h) & (c.l > b.l) & (d.h > c.h) & (d.l > c.l)
               & (e.c < b.o) & (e.c > a.c)), 0.0)),
    "FallingThreeMethods": (5, three_methods),
    "RisingThreeMethods": (5, mirrored(three_methods)),
    "LadderBottom": (5, lambda a, b, c, d, e: signal(
        a.bear & b.bear & c.bear & d.bear & e.bull & (b.o < a.o) & (c.o < b.o) & (b.c < a.c) & (c.c < b.c)
        & ~d.short(d.upper) & (e.o > d.o) & (e.c > d.h))),
    # the three small bodies fall (each top below the one before), reach into the first body and stay
    # above its close less half of it
    "MatHold": (5, lambda a, b, c, d, e: signal(
        a.bull & a.long & b.bear & (b.bottom > a.top) & e.bull & b.small & c.small & d.small
        & (b.bottom >= a.c - 0.5 * a.size) & (c.bottom >= a.c - 0.5 * a.size) & (d.bottom >= a.c - 0.5 * a.size)
        & (c.bottom < a.c) & (d.bottom < a.c) & (c.top < b.top) & (d.top < c.top)
        & (e.o > d.c) & (e.c > np.maximum(np.maximum(b.h, c.h), d.h)))),
    "LongLine": (5, lambda a, b, c, d, e: colour(
        e.long & (e.size > (a.size + b.size + c.size + d.size + e.size) / 5), e)),
    "ShortLine": (5, lambda a, b, c, d, e: colour(
        (e.size > 0) & (e.size < (a.size + b.size + c.size + d.size + e.size) / 5) & (e.upper <= e.size)
        & (e.lower <= e.size), e)),
    # DeMark's bar patterns
    "TdCamouflage": (2, lambda a, b: signal((b.c < a.c) & (b.c > b.o) & (b.l < a.l),
                                            (b.c > a.c) & (b.c < b.o) & (b.h > a.h))),
    "TdClop": (2, lambda a, b: signal((b.o < a.bottom) & (b.h > a.top), (b.o > a.top) & (b.l < a.bottom))),
    "TdClopwin": (2, lambda a, b: np.where(a.holds(b.o) & a.holds(b.c), np.sign(b.c - a.c), 0.0)),
    "TdOpen": (2, lambda a, b: signal((b.o < a.l) & (b.h > a.l), (b.o > a.h) & (b.l < a.h))),
    "TdPropulsion": (2, lambda a, b: np.where((b.o >= a.l) & (b.o <= a.h), signal(b.c > a.h, b.c < a.l), 0.0)),
    "TdTrap": (3, lambda a, b, c: np.where((b.h < a.h) & (b.l > a.l) & (c.o >= b.l) & (c.o <= b.h),
                                           signal((c.h > b.h) & (c.l >= b.l), (c.l < b.l) & (c.h <= b.h)), 0.0)),
}


def k(o, c, h=None, l=None):
    """One template candle in units above the price it starts from; shadows of 0.1 unless given."""
    return (o, max(o, c) + 0.1 if h is None else h, min(o, c) - 0.1 if l is None else l, c)


def flip(template):
    return [(-o, -l, -h, -c) for o, h, l, c in template]


# Shapes that random candles rarely form, planted with jitter into the candles the recognisers are
# compared on (jitter and the candles around them also make near misses). Two-form patterns are
# planted in both forms (the template and its mirror image), one-form patterns as they are.
BEAR_LONG = k(2, 0)
TEMPLATES = {
    "Harami": [BEAR_LONG, k(0.8, 1.2)],
    "HaramiCross": [BEAR_LONG, k(1.0, 1.02, 1.5, 0.5)],
    "DojiStar": [BEAR_LONG, k(-0.3, -0.32, 0, -0.6)],
    "Counterattack": [BEAR_LONG, k(-2, 0.02)],
    "HomingPigeon": [BEAR_LONG, k(1.5, 0.5)],
    "InNeck": [k(2, 0.1, 2.1, 0), k(-0.5, 0.15)],
    "OnNeck": [k(2, 0.1, 2.1, 0), k(-0.5, 0.02)],
    "Thrusting": [k(2, 0.1, 2.1, 0), k(-0.5, 0.8)],
    "Kicking": [k(1, 0, 1, 0), k(1.2, 2.2, 2.2, 1.2)],
    "KickingByLength": [k(2, 0, 2, 0), k(2.2, 3.2, 3.2, 2.2)],
    "MatchingLow": [k(2, 1), k(1.8, 1.02)],
    "PiercingDarkCloud": [BEAR_LONG, k(-0.3, 1.3)],
    "SeparatingLines": [k(1, 0), k(1.02, 2.5, 2.6, 1.0)],
    "AbandonedBaby": [BEAR_LONG, k(-0.5, -0.5, -0.3, -0.7), k(-0.1, 1.2, 1.3, -0.2)],
    "AdvanceBlock": [k(0, 2), k(1.5, 2.8, 3.3, 1.4), k(2.6, 3.2, 3.8, 2.5)],
    "DownsideGapThreeMethods": [k(3, 2), k(1.8, 1), k(1.4, 2.5)],
    "UpsideGapThreeMethods": flip([k(3, 2), k(1.8, 1), k(1.4, 2.5)]),
    "EveningDojiStar": flip([BEAR_LONG, k(-0.3, -0.31, -0.1, -0.5), k(-0.1, 1.1, 1.2, -0.2)]),
    "MorningDojiStar": [BEAR_LONG, k(-0.3, -0.31, -0.1, -0.5), k(-0.1, 1.1, 1.2, -0.2)],
    "MorningEveningStar": [BEAR_LONG, k(-0.3, -0.5, -0.2, -0.9), k(-0.1, 1.2)],
    "GapSideBySideWhite": [k(0, 1), k(1.3, 2.0), k(1.31, 2.05)],
    "GapSideBySideWhite, down": [k(3, 2), k(1, 1.6), k(1.02, 1.62)],
    "Hikkake": [k(0, 1, 2, -1), k(0.2, 0.8, 1.5, -0.5), k(0.5, 0.3, 1.2, -0.8)],
    "IdenticalThreeCrows": [k(3, 2, 3.1, 1.98), k(2.01, 1, 2.1, 0.98), k(1, 0, 1.05, -0.02)],
    "StalledPattern": [k(0, 2), k(1.8, 3.6, 3.65, 1.7), k(3.55, 3.7, 4.0, 3.4)],
    "StickSandwich": [k(2, 1), k(1.2, 2.2, 2.3, 1.1), k(2.3, 1.01)],
    "TasukiGap": [k(0, 1), k(1.3, 2.3), k(2.0, 1.15)],
    "TasukiGap, after a bearish candle": [k(1, 0), k(1.3, 2.3), k(2.0, 1.15)],
    "ThreeInside": [BEAR_LONG, k(0.8, 1.2), k(1.1, 2.3)],
    "ThreeOutside": [k(1, 0.2), k(0.1, 1.2), k(1.2, 1.6)],
    "ThreeSoldiersOrCrows": [k(0, 1, 1.05, -0.1), k(0.8, 1.9, 1.95, 0.7), k(1.7, 2.8, 2.85, 1.6)],
    "ThreeStarsInSouth": [k(3, 2, 3.05, 1.2), k(2.4, 1.9, 2.5, 1.5), k(1.95, 1.75, 1.955, 1.745)],
    "ThreeStarsInSouth, near miss: the second above the first close": [k(3, 2, 3.05, 1.2), k(2.4, 2.15, 2.5, 2.02),
                                                                       k(2.3, 2.1, 2.305, 2.095)],
    "ThreeStarsInSouth, near miss: the second without a lower shadow": [k(3, 2, 3.05, 1.2), k(2.4, 1.9, 2.5, 1.88),
                                                                        k(2.1, 1.95, 2.105, 1.945)],
    "TowerTopBottom": [BEAR_LONG, k(0.3, 0.4, 0.8, -0.05), k(0.3, 1.5, 1.6, 0.25)],
    "Tristar": [k(1, 1.01, 1.3, 0.7), k(0.5, 0.5, 0.7, 0.2), k(0.9, 0.91, 1.2, 0.6)],
    "TwoCrows": [k(0, 2), k(2.6, 2.2), k(2.4, 1.0)],
    "UniqueThreeRiver": [k(3, 1, 3.1, 0.9), k(2.5, 1.5, 2.6, 0.5), k(0.8, 1.0, 1.4, 0.6)],
    "UpsideGapTwoCrows": [k(0, 2), k(2.6, 2.45, 2.95, 2.2), k(2.7, 2.1)],
    "ConcealingBabySwallow": [k(4, 3, 4.02, 2.98), k(3, 2, 3.02, 1.98), k(1.8, 1.4, 2.3, 1.3), k(2.5, 1.0)],
    "HikkakeModified": [k(0, 1, 2, -1), k(0.8, -0.3, 1.5, -0.4), k(0.2, 0.4, 1.2, -0.2), k(0.5, 0.0, 1.0, -0.5)],
    "ThreeLineStrike": [k(0, 1), k(0.8, 1.8), k(1.6, 2.6), k(2.8, -0.2)],
    "Breakaway": [k(5, 3), k(2.7, 2.2, 2.8, 2.1), k(2.2, 1.8, 2.4, 1.7), k(1.9, 1.4, 2.0, 1.3), k(1.4, 2.9)],
    "FallingThreeMethods": [k(3, 0), k(0.3, 0.5, 1.0, 0), k(0.5, 0.7, 1.2, 0.2), k(0.7, 0.9, 1.4, 0.4),
                            k(0.8, -0.6, 0.85, -0.7)],
    "RisingThreeMethods": flip([k(3, 0), k(0.3, 0.5, 1.0, 0), k(0.5, 0.7, 1.2, 0.2), k(0.7, 0.9, 1.4, 0.4),
                                k(0.8, -0.6, 0.85, -0.7)]),
    "LadderBottom": [k(5, 4), k(4.5, 3.5), k(4, 3), k(3.2, 2.8, 3.6, 2.7), k(3.3, 3.9)],
    "MatHold": [k(0, 2), k(2.6, 2.45, 2.95, 2.2), k(2.15, 1.9, 2.5, 1.3), k(2.0, 1.8, 2.3, 1.4), k(1.9, 3.1)],
    "MatHold, near miss: the fourth top above the third": [k(0, 2), k(2.6, 2.45, 2.95, 2.2), k(2.2, 1.9, 2.5, 1.4),
                                                          k(2.35, 2.1, 2.45, 1.8), k(2.2, 3.1)],
    "MatHold, near miss: above the first body": [k(0, 2), k(2.6, 2.45, 2.95, 2.2), k(2.35, 2.1, 2.5, 1.6),
                                                k(2.2, 2.05, 2.4, 1.6), k(2.1, 3.1)],
}

# Shapes on the edge of a rule, planted exactly (no jitter, a unit of 1 or 2 and prices on the fine
# tick, so that a tie in the template is a tie in the prices): each puts one comparison of its pattern
# exactly on its limit (the name says which) with every other condition met, where an "at or beyond"
# fires and a "beyond" does not. `edges` finds the ties of one price with another in every template;
# these are the ties it cannot make (a midpoint, a multiple of a body, a whole body moved, a member
# without a template).
TIES = {
    "Engulfing, closing at the first open": [k(1, 0), k(-0.5, 1)],
    "Engulfing, opening at the first close": [k(1, 0), k(0, 1.5)],
    "Thrusting, closing at the first body's midpoint": [k(2, 0.125, 2.125, 0), k(-0.5, 1.0625)],
    "InNeck, closing at the first close": [k(2, 0.125, 2.125, 0), k(-0.5, 0.125)],
    "PiercingDarkCloud, opening at the first low": [k(2, 0, 2.125, -0.125), k(-0.125, 1.5)],
    "PiercingDarkCloud, closing at the first body's midpoint": [k(2, 0, 2.125, -0.125), k(-0.5, 1)],
    "Kicking, the second low at the first high": [k(1, 0, 1, 0), k(1, 2, 2, 1)],
    "DojiStar, the doji's top at the first bottom": [BEAR_LONG, k(0, 0, 0.2, -0.3)],
    "Hammer, shadows at their limits": [k(0, 0.25, 0.5, -0.5)],
    "InvertedHammer, shadows at their limits": flip([k(0, 0.25, 0.5, -0.5)]),
    "Takuri, the lower shadow three bodies": [k(0, 0.25, 0.25, -0.75)],
    "HighWave, shadows two bodies": [k(0, 0.125, 0.375, -0.25)],
    "ThreeSoldiersOrCrows, opening at the closes": [k(0, 1, 1.05, -0.1), k(1, 2, 2.05, 0.9), k(2, 3, 3.05, 1.9)],
    "ThreeSoldiersOrCrows, opening at the opens": [k(0, 1, 1.05, -0.1), k(0, 2, 2.05, -0.05), k(0, 3, 3.05, -0.05)],
    "AdvanceBlock, opening at the closes": [k(0, 2), k(2, 2.8, 3.3, 1.9), k(2.8, 3.2, 3.8, 2.7)],
    "StalledPattern, opening at the first open": [k(0, 2), k(0, 3.6, 3.65, -0.1), k(3.55, 3.7, 4.0, 3.4)],
    "ThreeLineStrike, opening at the closes": [k(0, 1), k(1, 2), k(2, 3), k(3.2, -0.2)],
    "UniqueThreeRiver, opening at the first open": [k(3, 1, 3.1, 0.9), k(3, 1.5, 3.05, 0.5), k(0.8, 1.0, 1.4, 0.6)],
    "TowerTopBottom, the pause at the first extremes, half the first body": [
        k(2, 0, 2.125, -0.125), k(0.3, 0.4, 2.125, -0.125), k(0.25, 1.25, 1.3125, 0.1875)],
    "Tristar, the middle body touching the first": [k(1, 1.01, 1.3, 0.7), k(0.99, 1, 1.2, 0.8), k(1.2, 1.21, 1.5, 0.9)],
    "TasukiGap, closing at the second open": [k(0, 1), k(1.3, 2.3), k(2.2, 1.3)],
    "ThreeStarsInSouth, opening at the first high, the third on the second low": [
        k(3, 2, 3.0625, 1.25), k(3.0625, 2.5, 3.0625, 1.5), k(1.8125, 1.53125, 1.84375, 1.5)],
}

ONE_FORM = {
    "AdvanceBlock", "DownsideGapThreeMethods", "UpsideGapThreeMethods", "EveningDojiStar", "MorningDojiStar",
    "HomingPigeon", "InNeck", "OnNeck", "Thrusting", "MatchingLow", "IdenticalThreeCrows", "StalledPattern",
    "StickSandwich", "ThreeStarsInSouth", "TwoCrows", "UniqueThreeRiver", "UpsideGapTwoCrows",
    "ConcealingBabySwallow", "FallingThreeMethods", "RisingThreeMethods", "LadderBottom", "MatHold", "Doji",
    "DragonflyDoji", "GravestoneDoji", "LongLeggedDoji", "Hammer", "HangingMan", "InvertedHammer", "ShootingStar",
    "Takuri", "RickshawMan"}


# Ticks that are powers of two keep prices, their differences and midpoints exact, so that ties (equal
# prices, a close on a body's midpoint) are ties for both sides and an "at or beyond" can be told from
# a "beyond".
FINE, COARSE = 1 / 256, 1 / 4


def on_tick(x: float, tick: float) -> float:
    return round(x / tick) * tick


def edges(name, template):
    """Copies of the template with one price moved onto another where that tie decides the pattern:
    its definition gives another value a hair to one side (the candle's high and low are widened where
    the moved price passes them)."""
    candles, rule = CANDLE_RULES[name]
    x = np.array(template, dtype=float).reshape(-1)
    pairs = [(i, j) for i in range(x.size) for j in range(x.size) if 0 < abs(x[i] - x[j]) <= 1]

    def moved(by):
        v = np.repeat(x[None], len(pairs), axis=0)
        for row, (i, j) in enumerate(pairs):
            v[row, j] = x[i] + by
        v = v.reshape(len(pairs), candles, 4)
        v[..., 1], v[..., 2] = v.max(axis=2), v.min(axis=2)
        return v

    def value(v):
        return rule(*(Candles(*(v[:, q, col] for col in range(4))) for q in range(candles)))

    tie = value(moved(0.0))
    decides = (tie != value(moved(1e-6))) | (tie != value(moved(-1e-6)))
    return [[tuple(candle) for candle in v] for v in moved(0.0)[decides]]


def candle_walk(n: int, seed: int, plants: int = 6) -> dict[str, np.ndarray]:
    """Gapping random candles on a coarse tick (dojis, small and long bodies, shaven and long shadows,
    many exact ties of prices) with shapes planted on the fine tick: every template `plants` times in
    each of its forms with jitter, its edges once each and every tie `plants` times, exactly."""
    rng = np.random.default_rng(seed)

    def forms(templates):
        return [*templates.values(), *(flip(t) for name, t in templates.items() if name.split(",")[0] not in ONE_FORM)]

    shapes, ties = forms(TEMPLATES), forms(TIES)
    jobs = [(t, "jitter") for t in shapes for _ in range(plants)] + [(t, "exact") for t in ties for _ in range(plants)]
    for name, template in TEMPLATES.items():
        base = name.split(",")[0]
        for form in forms({name: template}):
            jobs += [(t, "exact") for t in edges(base, form)]
    order = rng.permutation(len(jobs))
    before = np.bincount(rng.integers(0, n, len(jobs)), minlength=n)  # how many shapes go before each bar
    rows, price, queue = [], 100.0, iter(order)
    for i in range(n):
        for _ in range(before[i]):
            shape, how = jobs[next(queue)]
            if how == "jitter":
                unit, jitter = rng.uniform(0.4, 1.5), rng.choice([0.002, 0.01, 0.04])
            else:
                unit, jitter = rng.choice([1.0, 2.0]), 0.0
            for o, h, l, c in shape:
                o, h, l, c = (on_tick(price + unit * (x + rng.normal(0, jitter)), FINE) for x in (o, h, l, c))
                rows.append((o, max(h, o, c), min(l, o, c), c))
            price = rows[-1][3]
        gap = rng.choice([0.0, rng.normal(0, 0.6)], p=[0.6, 0.4])
        body = rng.choice([0.0, 0.15, 0.6, 1.5]) * rng.normal() - 0.02 * (price - 100)
        o = on_tick(price + gap, COARSE)
        c = on_tick(o + body, COARSE)
        up, down = (on_tick(rng.choice([0.0, 0.3, 1.0]) * rng.exponential(), COARSE) for _ in range(2))
        rows.append((o, max(o, c) + up, min(o, c) - down, c))
        price = c
    o, h, l, c = (np.array(col) for col in zip(*rows))
    m = len(c)
    return {"time": np.arange(m, dtype=np.int64) * 60_000, "open": o, "high": h, "low": l, "close": c,
            "volume": np.full(m, 500.0)}


@functools.lru_cache(maxsize=1)
def candle_bars() -> dict[str, np.ndarray]:
    """The planted candle walk: its middle third with invalid candles (missing closes, and highs below
    lows), then a flat stretch of FLAT candles at one price."""
    bars = candle_walk(800, seed=7)
    m = len(bars["close"])
    rng = np.random.default_rng(9)
    bad = rng.choice(np.arange(m // 3, 2 * m // 3), 80, replace=False)
    bars["close"][bad[:50]] = np.nan
    bars["high"][bad[50:]], bars["low"][bad[50:]] = bars["low"][bad[50:]] - 0.5, bars["high"][bad[50:]]
    for col in ("open", "high", "low", "close"):
        bars[col][2 * m // 3:2 * m // 3 + FLAT] = 123.25
    return bars


FLAT = 200


def recognise(candles: int, rule, o, h, l, c) -> np.ndarray:
    out = np.full(len(c), np.nan)
    if len(c) >= candles:
        every = Candles(o, h, l, c)
        out[candles - 1:] = rule(*(every[j:len(c) - candles + 1 + j] for j in range(candles)))
    return out


@pytest.mark.parametrize("name", CANDLE_RULES)
def test_candlestick_matches_definition(name) -> None:
    candles, rule = CANDLE_RULES[name]
    definition = functools.partial(recognise, candles, rule)
    bars = candle_bars()
    got = series(name, (), bars)["value"]
    o, h, l, c = (bars[col] for col in ("open", "high", "low", "close"))
    valid = np.isfinite(c) & (l <= np.minimum(o, c)) & (h >= np.maximum(o, c))
    want = np.full(len(c), np.nan)
    want[valid] = definition(o[valid], h[valid], l[valid], c[valid])
    wrong = np.flatnonzero(~((got == want) | (np.isnan(got) & np.isnan(want))))
    first = wrong[:5]
    assert wrong.size == 0, f"{wrong.size} bars differ, first at {first}: got {got[first]}, want {want[first]}"
    # the pattern fires, in each of its forms, so the comparison is not one of zeros
    assert np.count_nonzero(got == 1) >= 3
    assert np.count_nonzero(got == -1) == 0 if name in ONE_FORM else np.count_nonzero(got == -1) >= 3
    # candles without range match nothing once the window lies inside the flat stretch
    flat = 2 * len(c) // 3
    assert np.all(got[flat + candles - 1:flat + FLAT] == 0)
