"""Chart, top and bottom patterns against their definitions written again here.

The swing patterns run a 5 % swing tracker and keep its last c pivots: no value while it holds fewer than
c, 0 on a bar that confirms no pivot, and on a bar that confirms one the pattern's test on the c pivots
(price, kind +1 high / -1 low, index among the valid candles), oldest first. Their definitions below say
only that test; the tracker is the bands family's swing rule, written once there. DumplingTop,
FryPanBottom and RectangleRange read a window of candles.

A random walk forms these shapes too rarely to test them, so the bars are a random walk followed by
planted shapes: each member's pivots drawn from ratio ranges a little wider than its own, so that some
match and some miss by a little, along a zig-zag of candles with jittered wicks; the same shapes with a
ratio or a level pair exactly at the end of its range (integer prices, no wicks), and one unit beyond;
arches of small bodies and boxes of candles, some spoiled in one part. The comparison runs on those bars,
on the same bars with skipped (invalid) candles, and with a flat stretch, where every member gives
exactly 0.
"""

from __future__ import annotations

from collections.abc import Callable
from fractions import Fraction
from functools import cache

import numpy as np
import pytest
from numpy.lib.stride_tricks import sliding_window_view as windows
from series import random_walk, series
from test_patterns_definitions import double_top_bottom, level, swings

WALK = 600
ONE_FORM = {"DumplingTop", "FryPanBottom"}
Pivot = tuple[float, int, int]  # price, kind (+1 swing high, -1 swing low), index of the valid candle


# --- the pattern tests, as the definitions state them -----------------------------------------------


def ratio(num: float, den: float) -> float:
    """|num / den|; no ratio (infinite) when den is 0, which lies in no closed interval."""
    return abs(num / den) if den != 0 else np.inf


def within(r: float, band: tuple[float, float]) -> bool:
    return band[0] <= r <= band[1]


def ends(p: list[Pivot]) -> int:
    """+1 when the newest pivot is a swing low (the bullish form ends there), -1 when a swing high."""
    return 1 if p[-1][1] < 0 else -1


# |AB/XA|, |BC/AB|, |CD/BC|, |AD/XA| for X, A, B, C, D
HARMONIC = {
    "Gartley": ((0.55, 0.7), (0.382, 0.886), (1.13, 1.618), (0.74, 0.84)),
    "Bat": ((0.382, 0.5), (0.382, 0.886), (1.618, 2.618), (0.84, 0.93)),
    "Butterfly": ((0.74, 0.84), (0.382, 0.886), (1.618, 2.618), (1.27, 1.618)),
    "Crab": ((0.382, 0.618), (0.382, 0.886), (2.24, 3.618), (1.55, 1.65)),
    "Shark": ((1.13, 1.618), (1.618, 2.24), (0.382, 0.886), (0.886, 1.13)),
}


def harmonic(bands):
    def rule(p):
        x, a, b, c, d = (q[0] for q in p)
        got = (ratio(b - a, a - x), ratio(c - b, b - a), ratio(d - c, c - b), ratio(d - a, a - x))
        return ends(p) if all(within(r, w) for r, w in zip(got, bands)) else 0
    return rule


def cypher(p):
    x, a, b, c, d = (q[0] for q in p)
    ok = (within(ratio(b - a, a - x), (0.382, 0.618)) and within(ratio(c - x, a - x), (1.272, 1.414))
          and within(ratio(d - c, c - x), (0.74, 0.83)))
    return ends(p) if ok else 0


def abcd(p):
    a, b, c, d = (q[0] for q in p)
    ok = (within(ratio(c - b, b - a), (0.382, 0.886)) and within(ratio(d - c, c - b), (1.13, 2.618))
          and within(ratio(d - c, b - a), (0.9, 1.1)))
    return ends(p) if ok else 0


def three_drives(p):
    _, start, d1, c1, d2, c2, d3 = (q[0] for q in p)
    s = 1 if p[6][1] > 0 else -1  # drives up to a top, down to a bottom
    stepping = s * (d2 - d1) > 0 and s * (d3 - d2) > 0 and s * (c2 - c1) > 0
    retrace = (ratio(d1 - c1, d1 - start), ratio(d2 - c2, d2 - c1))
    extend = (ratio(d2 - c1, d1 - c1), ratio(d3 - c2, d2 - c2))
    ok = all(within(r, (0.618, 0.786)) for r in retrace) and all(within(r, (1.272, 1.618)) for r in extend)
    return -s if stepping and ok else 0


def triple_top_bottom(p):
    a, b, c = p[0][0], p[2][0], p[4][0]
    return ends(p) if level(a, b) and level(b, c) and level(a, c) else 0


def head_and_shoulders(p):
    s0, n1, head, n3, s4 = (q[0] for q in p)
    if not (level(s0, s4) and level(n1, n3)):
        return 0
    if s0 > head:  # the head below the left shoulder: an inverse head and shoulders
        return 1 if head < s4 and p[4][1] < 0 else 0
    return -1 if p[4][1] > 0 and head > s0 and head > s4 else 0


def cup_and_handle(p):
    (rim0, _, i0), (bottom, _, _), (rim, _, i2), (handle, _, i3) = p
    ok = level(rim0, rim) and abs(rim - handle) <= 0.5 * abs(rim - bottom) and i3 - i2 < i2 - i0
    return ends(p) if ok else 0


def flag_pennant(p):
    (p0, _, i0), (p1, _, i1), (p2, _, i2) = p
    return ends(p) if abs(p2 - p1) <= 0.5 * abs(p1 - p0) and i2 - i1 <= i1 - i0 else 0


def lines(p):
    """The two swing highs and the two swing lows of four pivots, older first."""
    return [q for q in p if q[1] > 0], [q for q in p if q[1] < 0]


def triangle(p):
    (h1, h2), (l1, l2) = ([q[0] for q in side] for side in lines(p))
    flat_top, flat_bottom = level(h1, h2), level(l1, l2)
    falling_top, rising_bottom = not flat_top and h2 < h1, not flat_bottom and l2 > l1
    if flat_top and rising_bottom:
        return 1  # ascending
    if falling_top and flat_bottom:
        return -1  # descending
    if falling_top and rising_bottom:  # symmetric: the move into it goes on
        return 1 if p[0][1] > 0 else -1
    return 0


def wedge(p):
    top, bottom = ((b[0] - a[0]) / (b[2] - a[2]) for a, b in lines(p))
    if 0 < top < bottom:
        return -1  # rising, the lows catching up with the highs
    if bottom < 0 and top < bottom:
        return 1  # falling, the highs coming down faster
    return 0


def rounded_turn(top: bool):
    """DumplingTop (top) and FryPanBottom, period n: n - 1 small-bodied candles whose body tops rise to
    one peak inside them and fall (body bottoms fall to one trough and rise), then a window away."""
    def arch(e):  # non-decreasing to a peak strictly inside and above both ends, non-increasing after it
        d = np.diff(e)
        return any(np.all(d[:k] >= 0) and np.all(d[k:] <= 0) and e[0] < e[k] > e[-1] for k in range(1, len(e) - 1))

    def definition(o, h, l, c, n):
        small = (h > l) & (np.abs(c - o) <= 0.3 * (h - l))
        body_end = np.maximum(o, c) if top else -np.minimum(o, c)  # a trough of bottoms: a peak of -bottom
        window = h[1:] < l[:-1] if top else l[1:] > h[:-1]  # window[i - 1]: candle i leaves candle i - 1
        out = [np.nan] * (n - 1)
        for i in range(n - 1, len(c)):
            run = slice(i - n + 1, i)
            out.append(float(window[i - 1] and np.all(small[run]) and arch(body_end[run])))
        return out
    return definition


def rectangle_range(o, h, l, c):
    """Four candles whose highs lie within a quarter of the four's span (highest high - lowest low) of
    each other and whose lows likewise, then a close beyond the highest high (+1) or the lowest low (-1).
    A span of 0 is no rectangle: the box is measured by its height."""
    highs, lows = windows(h[:-1], 4), windows(l[:-1], 4)  # the four candles before each from the fifth on
    top, bottom = highs.max(axis=1), lows.min(axis=1)
    span = top - bottom
    box = (span > 0) & (top - highs.min(axis=1) <= 0.25 * span) & (lows.max(axis=1) - bottom <= 0.25 * span)
    return [np.nan] * 4 + list(np.where(box, (c[4:] > top) * 1.0 - (c[4:] < bottom), 0.0))


def on_swings(rule: Callable[[list[Pivot]], int], capacity: int):
    """The member's signal per valid candle from its rule on the last `capacity` pivots."""
    def definition(o, h, l, c):
        out, held = [], []
        for got in swings(h, l):
            if got:
                held = (held + [got])[-capacity:]
            out.append(np.nan if len(held) < capacity else float(rule(held)) if got else 0.0)
        return out
    return definition


CASES = [
    *((name, (), on_swings(harmonic(bands), 5)) for name, bands in HARMONIC.items()),
    ("Cypher", (), on_swings(cypher, 5)),
    ("Abcd", (), on_swings(abcd, 4)),
    ("ThreeDrives", (), on_swings(three_drives, 7)),
    ("DoubleTopBottom", (), double_top_bottom),
    ("TripleTopBottom", (), on_swings(triple_top_bottom, 5)),
    ("HeadAndShoulders", (), on_swings(head_and_shoulders, 5)),
    ("CupAndHandle", (), on_swings(cup_and_handle, 4)),
    ("FlagPennant", (), on_swings(flag_pennant, 3)),
    ("Triangle", (), on_swings(triangle, 4)),
    ("Wedge", (), on_swings(wedge, 4)),
    ("DumplingTop", (5,), rounded_turn(top=True)),
    ("DumplingTop", (8,), rounded_turn(top=True)),
    ("FryPanBottom", (5,), rounded_turn(top=False)),
    ("FryPanBottom", (8,), rounded_turn(top=False)),
    ("RectangleRange", (), rectangle_range),
]


# --- planted shapes: pivot paths in units of the first leg, matches and near misses -------------------


def draw(rng, band: tuple[float, float], spread: float = 0.2) -> float:
    """A ratio from `band` widened by `spread` of its width on each side, half the time from close to
    one of its ends (so that the plants test the ends)."""
    lo, hi = band
    if rng.random() < 0.5:
        return rng.choice(band) + rng.uniform(-0.1, 0.1) * (hi - lo)
    return rng.uniform(lo - spread * (hi - lo), hi + spread * (hi - lo))


def harmonic_path(r1, r2, r3, r4):
    """X, A, B, C, D in units of XA from |AB/XA|, |BC/AB| and |AD/XA|, or |CD/BC| when r4 is None."""
    b = 1 - r1
    c = b + r1 * r2
    return [0, 1, b, c, c - r3 * r1 * r2 if r4 is None else 1 - r4]


def cypher_path(r1, r2, r3):  # |AB/XA|, |(C - X)/XA|, |CD/(C - X)|
    return [0, 1, 1 - r1, r2, r2 * (1 - r3)]


def abcd_path(r1, r2, r3):  # |BC/AB|, then |CD/BC| or, when r2 is None, |CD/AB|
    c = 1 - r1
    return [0, 1, c, c + (r3 if r2 is None else r2 * r1)]


def three_drives_path(a1, e1, a2, e2):  # each drive's retracement, then the next drive's extension
    c1 = 1 - a1
    d2 = c1 + e1 * a1
    c2 = d2 - a2 * (d2 - c1)
    return [Fraction(3, 5), 0, 1, c1, d2, c2, c2 + e2 * (d2 - c2)]


# name: (path, the bands of its arguments, the sets of arguments that fix a path, the rule)
RATIO = {
    **{n: (harmonic_path, bands, ((0, 1, 3), (0, 1, 2)), harmonic(bands)) for n, bands in HARMONIC.items()},
    "Cypher": (cypher_path, ((0.382, 0.618), (1.272, 1.414), (0.74, 0.83)), ((0, 1, 2),), cypher),
    "Abcd": (abcd_path, ((0.382, 0.886), (1.13, 2.618), (0.9, 1.1)), ((0, 2), (0, 1)), abcd),
    "ThreeDrives": (three_drives_path, ((0.618, 0.786), (1.272, 1.618)) * 2, ((0, 1, 2, 3),), three_drives),
}


def as_pivots(p) -> list[Pivot] | None:
    """The path as the pivots a swing tracker would confirm, or None when it does not zig-zag."""
    if any((p[j] - p[j - 1]) * (p[j + 1] - p[j]) >= 0 for j in range(1, len(p) - 1)):
        return None
    first = 1 if p[0] > p[1] else -1
    return [(float(x), first * (-1) ** j, j) for j, x in enumerate(p)]


def drawn(name: str):
    """Draws of a ratio pattern's path (from its first argument set) kept until they match its rule, or
    miss it when a match is not wanted: the ratio patterns rarely match a free draw."""
    path, bands, sets, rule = RATIO[name]

    def shape(rng, want: bool):
        while True:
            args = (draw(rng, w) if j in sets[0] else None for j, w in enumerate(bands))
            u = [float(x) for x in path(*args)]
            pivots = as_pivots(u)
            if pivots and (rule(pivots) != 0) == want:
                return u
    return shape


def edge_paths(rng) -> list[list[float]]:
    """For every ratio pattern, each argument exactly at each end of its band, the others in thousandths
    from theirs, redrawn until the pattern matches (ends that the other bands rule out are left out). The
    prices are integers (the first leg 10**12) so that a ratio at an end divides to exactly that end's
    double, which the pattern's closed intervals hold."""
    paths = []
    for path, bands, sets, rule in RATIO.values():
        for j, end in ((j, end) for j in range(len(bands)) for end in bands[j]):
            free = next(f for f in sets if j in f)
            for _ in range(400):
                args = [None] * len(bands)
                for i in free:
                    args[i] = Fraction(str(end)) if i == j else Fraction(round(1000 * rng.uniform(*bands[i])), 1000)
                sign = rng.choice([-1, 1])
                u = [sign * x for x in path(*args)]
                p = [float((x - min(u)) * 10**12 + 10**12 // 2) for x in u]
                pivots = as_pivots(p)
                if pivots and rule(pivots):
                    paths.append(p)
                    break
    return paths


# Level shapes whose pair of pivots differs by exactly the tolerance, 0.03 of the larger price (the
# second of the pair 0.97 of the first): (pivots in units of 100, the pair). Tops first, then bottoms.
LEVEL_EDGES = [
    ([1000, 600, 970], (0, 2)),  # double top
    ([1000, 600, 970, 610, 985], (0, 2)),  # triple top
    ([1000, 600, 1500, 610, 970], (0, 4)),  # head and shoulders
    ([1000, 600, 970, 850], (0, 2)),  # cup and handle
    ([1000, 600, 970, 750], (0, 2)),  # ascending triangle
    ([600, 1000, 582], (0, 2)),
    ([600, 1000, 582, 990, 591], (0, 2)),
    ([600, 1000, 400, 990, 582], (0, 4)),
    ([600, 1000, 582, 700], (0, 2)),
    ([1000, 600, 800, 582], (1, 3)),  # descending triangle
]


def level_edge_paths() -> list[list[float]]:
    """Each of LEVEL_EDGES as it is (level, just) and with its pair one unit further apart (not level)."""
    paths = []
    for shape, (i, j) in LEVEL_EDGES:
        p = [100.0 * x for x in shape]
        assert abs(p[i] - p[j]) == 0.03 * max(p[i], p[j])
        apart = p.copy()
        apart[j] -= 1
        paths += [p, apart]
    return paths


def jitter(rng, x: float, by: float = 0.06) -> float:
    return x + rng.uniform(-by, by)


# (plants, span, shape): the shape's pivots span prices from a base to (1 + span) times it, wide enough
# for the ratio shapes' shortest legs to confirm swings, and narrow for the level shapes so that their
# tops and bottoms have tolerances alike. A shape is drawn with the wish for a match, which only the ratio
# shapes heed.
SHAPES = [
    *((16, 2, drawn(name)) for name in RATIO),
    (8, 0.6, lambda rng, _: [1, 0, jitter(rng, 1)]),  # double top
    (8, 0.6, lambda rng, _: [1, 0, jitter(rng, 1), jitter(rng, 0), jitter(rng, 1)]),  # triple top
    (8, 0.6, lambda rng, _: [1, 0, 1.5, jitter(rng, 0), jitter(rng, 1)]),  # head and shoulders
    (8, 0.6, lambda rng, _: [1, 0, jitter(rng, 1), 1 - draw(rng, (0.2, 0.6))]),  # cup and handle
    (8, 0.6, lambda rng, _: [0, 1, 1 - draw(rng, (0.2, 0.6))]),  # flag
    (8, 0.6, lambda rng, _: [1, 0, jitter(rng, 1), draw(rng, (0.2, 0.6))]),  # ascending triangle
    (8, 0.6, lambda rng, _: [1, 0, draw(rng, (0.5, 0.8)), draw(rng, (0.2, 0.5))]),  # symmetric triangle
    (8, 0.6, lambda rng, _: [0, 1, draw(rng, (0.3, 0.7)), 1 + draw(rng, (0.1, 0.4))]),  # rising wedge
]


def joined(paths: list[list[float]], close: float) -> list[float]:
    """The paths' pivots one after the other from `close`, with filler pivots beyond both ends where a path
    would not go on alternating highs and lows with a leg long enough to confirm a swing."""
    out, rising = [], True  # rising: heading for a swing high
    for p in paths:
        first_high = p[0] > p[1]
        last = out[-1] if out else close
        while rising != first_high or not (p[0] > 1.1 * last if rising else p[0] < 0.9 * last):
            last = 1.3 * max(last, p[0]) if rising else 0.75 * min(last, p[0])
            out.append(last)
            rising = not rising
        out.extend(p)
        rising = (len(p) % 2 == 1) != first_high
    return out + [1.3 * out[-1] if rising else 0.75 * out[-1]]  # one more, to confirm the last


def zig_zag(rng, pivots: list[float], close: float, wick: float = 0.001) -> dict[str, np.ndarray]:
    """Candles along straight legs from `close` through the pivot prices, 2 to 4 bars a leg, each candle
    opening at the previous close, with wicks of about `wick` of the price (none: a pivot's candle then
    has the pivot's price as its high or low)."""
    closes = []
    for p in pivots:
        k = int(rng.integers(2, 5))
        closes.extend(close + (p - close) * np.arange(1, k + 1) / k)
        closes[-1] = close = p
    c = np.array(closes)
    o = np.concatenate(([c[0]], c[:-1]))
    w = wick * np.abs(rng.standard_normal((2, len(c))))
    return {"open": o, "high": np.maximum(o, c) * (1 + w[0]), "low": np.minimum(o, c) * (1 - w[1]), "close": c}


def planted(rng, close: float) -> dict[str, np.ndarray]:
    """Every shape planted its number of times in random order, half of them upside down and a quarter of
    the ratio shapes near misses, scaled to prices from a base of 40 to 100 up."""
    order = rng.permutation(np.repeat(np.arange(len(SHAPES)), [plants for plants, _, _ in SHAPES]))
    paths = []
    for n, k in enumerate(order):
        m = np.count_nonzero(order[:n] == k)  # a shape's m-th plant: each fourth pair a near miss
        _, span, shape = SHAPES[k]
        u = np.array(shape(rng, m % 8 < 6)) * (1.0 if m % 2 else -1.0)
        paths.append(rng.uniform(40, 100) * (1 + span * (u - u.min()) / np.ptp(u)))
    return zig_zag(rng, joined(paths, close), close)


def rounded_turns(rng, close: float, count: int = 80) -> dict[str, np.ndarray]:
    """Arches of 4 or 7 small-bodied candles, each followed by a candle that leaves with a window down,
    half of them turned upside down (a frying pan and a window up). Half the plants are spoiled in one
    part, just: a body a little too large, a step against the arch, the peak at an end, a window that
    closes to a touch; or keep a level step (a flat stretch of the arch is still an arch)."""
    rows = []
    for _ in range(count):
        m, start = int(rng.choice([4, 7])), close
        spoil = rng.choice(["", "", "", "", "", "body", "step", "end", "touch", "level"])
        peak = int(rng.choice([0, m - 1])) if spoil == "end" else int(rng.integers(1, m - 1))
        step = rng.uniform(0.0003, 0.002, m - 1) * np.where(np.arange(m - 1) < peak, 1, -1)
        step[rng.integers(m - 1)] *= -1 if spoil == "step" else 0 if spoil == "level" else 1
        tops = close * (1 + np.concatenate(([0], np.cumsum(step))))
        span, large = 0.004 * close, rng.integers(m) if spoil == "body" else -1
        for k, t in enumerate(tops):
            body = span * (rng.uniform(0.3, 0.34) if k == large else rng.uniform(0.02, 0.3))
            upper = rng.uniform(0, span - body)
            o, c = (t - body, t) if rng.random() < 0.5 else (t, t - body)
            rows.append((o, t + upper, t - body - (span - body - upper), c))
        high = rows[-1][2] - span * (0 if spoil == "touch" else rng.uniform(0.05, 1))  # a window down
        rows.append((high - 0.2 * span, high, high - span, high - 0.9 * span))
        if rng.random() < 0.5:  # upside down about the level the plant started from
            rows[-m - 1:] = [tuple(2 * start - x for x in (o, lo, h, c)) for o, h, lo, c in rows[-m - 1:]]
        close = rows[-1][3]
    return dict(zip(("open", "high", "low", "close"), map(np.array, zip(*rows))))


def rectangles(rng, close: float, count: int = 60) -> dict[str, np.ndarray]:
    """Four candles in a box of height 2 % with highs and lows up to 0.3 of the height inside it (so that
    some lie outside the quarter), then a candle closing up to 0.3 of the height beyond the box or 0.2
    inside it, now and then exactly on its edge."""
    rows = []
    for _ in range(count):
        top, span = close * 1.01, close * 0.02
        highs, lows = top - span * rng.uniform(0, 0.3, 4), top - span + span * rng.uniform(0, 0.3, 4)
        highs[rng.integers(4)], lows[rng.integers(4)] = top, top - span
        for hi, lo in zip(highs, lows):
            o, c = rng.uniform(lo, hi, 2)
            rows.append((o, hi, lo, c))
        up = rng.random() < 0.5
        edge = top if up else top - span
        last = edge if rng.random() < 0.1 else edge + (1 if up else -1) * span * rng.uniform(-0.2, 0.3)
        o = rng.uniform(top - span, top)
        rows.append((o, max(o, last) + 0.001 * close, min(o, last) - 0.001 * close, last))
        close = last
    return dict(zip(("open", "high", "low", "close"), map(np.array, zip(*rows))))


@cache
def bars(kind: str) -> dict[str, np.ndarray]:
    walk = random_walk(WALK, seed=11)
    rng = np.random.default_rng(23)
    shapes = planted(rng, walk["close"][-1])
    exact = edge_paths(rng) + level_edge_paths()
    edges = zig_zag(rng, joined(exact, shapes["close"][-1]), shapes["close"][-1], wick=0)
    turns = rounded_turns(rng, edges["close"][-1])
    boxes = rectangles(rng, turns["close"][-1])
    parts = (walk, shapes, edges, turns, boxes)
    b = {k: np.concatenate([part[k] for part in parts]) for k in ("open", "high", "low", "close")}
    n = len(b["close"])
    b["time"] = np.arange(n, dtype=np.int64) * 60_000
    b["volume"] = np.full(n, 500.0)
    if kind == "flat":
        for k in ("open", "high", "low", "close"):
            b[k][200:450] = 123.25
    if kind == "skipped":
        skip = np.random.default_rng(5).choice(np.arange(20, n), n // 30, replace=False)
        b["close"][skip[::2]] = np.nan
        b["high"][skip[1::2]] = b["low"][skip[1::2]] * 0.99  # high below low: invalid as well
    return b


def valid(b: dict[str, np.ndarray]) -> np.ndarray:
    return np.isfinite(b["close"]) & (b["high"] >= b["low"])


@pytest.mark.parametrize("kind", ["random", "skipped", "flat"])
@pytest.mark.parametrize("name,params,definition", CASES, ids=[f"{c[0]}{list(c[1]) or ''}" for c in CASES])
def test_matches_definition(name, params, definition, kind) -> None:
    b = bars(kind)
    got = series(name, params, b)["value"]
    ok = valid(b)
    want = np.full(len(ok), np.nan)
    want[ok] = definition(*(b[k][ok] for k in ("open", "high", "low", "close")), *params)
    np.testing.assert_array_equal(got, want)
    # every form fires a few times, so the comparison is not one of zeros
    for form in (1,) if name in ONE_FORM else (1, -1):
        assert np.count_nonzero(got == form) >= 3, (form, np.count_nonzero(got == form))
    if kind == "flat":
        # no pivot is confirmed inside the flat stretch (the first flat bar may still end a leg), and
        # candles without a range have no small body
        assert np.all(got[201:450] == 0)
