"""Bands, channels, stops and price levels against their definitions written again with NumPy.

Each row runs one type through the `tarvel_series` tool over three kinds of bars: a random walk, the same
walk with skipped bars (a NaN close makes the candle invalid, so neither candle nor close members may
change state) and whole sessions without bars, and a walk with a flat stretch, where a constant window
must give exactly the value the definition gives (zero width, equal bands). The reference sees only the
usable bars."""

from __future__ import annotations

from collections.abc import Callable

import numpy as np
import pytest

from series import random_walk, series

BARS = 700
NaN = np.nan


def walk(kind: str) -> dict[str, np.ndarray]:
    b = random_walk(BARS, seed=11)
    b["time"] = np.arange(BARS, dtype=np.int64) * 600_000  # ten-minute bars: about five days
    if kind == "flat":
        for c in ("open", "high", "low", "close"):
            b[c][300:420] = 126.93
    if kind == "gaps":
        rng = np.random.default_rng(5)
        b["close"][rng.choice(BARS, 40, replace=False)] = NaN
        # and sessions without bars: a weekend, a missing day, a night
        for at, jump in ((150, 2 * 86_400_000 + 7 * 3_600_000), (400, 86_400_000), (550, 13 * 3_600_000)):
            b["time"][at:] += jump
    return b


def usable(b: dict[str, np.ndarray]) -> np.ndarray:
    return np.isfinite(b["close"])


# --- the shared pieces, as the definitions state them -----------------------------------------------


def wilder_atr(h, l, c, n):
    tr = np.empty(len(c))
    tr[0] = h[0] - l[0]
    tr[1:] = np.maximum(h[1:] - l[1:], np.maximum(np.abs(h[1:] - c[:-1]), np.abs(l[1:] - c[:-1])))
    out = np.full(len(c), NaN)
    if len(c) >= n:
        out[n - 1] = tr[:n].mean()
        for i in range(n, len(c)):
            out[i] = (out[i - 1] * (n - 1) + tr[i]) / n
    return out


def ema(x, n):
    out = np.full(len(x), NaN)
    a = 2 / (n + 1)
    out[n - 1] = x[:n].mean()
    for i in range(n, len(x)):
        out[i] = a * x[i] + (1 - a) * out[i - 1]
    return out


def rolling(x, n, f):
    out = np.full(len(x), NaN)
    for i in range(n - 1, len(x)):
        out[i] = f(x[i - n + 1 : i + 1])
    return out


def safe_mid(a, b):
    return (a + b) * 0.5


def flat_mean(w):
    """The mean, exactly the value itself over a constant window."""
    return w[0] if np.all(w == w[0]) else w.mean()


# --- references: each takes the usable bars and returns the outputs in catalogue order ----------------


def bollinger(b, n, k):
    m, sd = rolling(b["close"], n, np.mean), rolling(b["close"], n, np.std)
    return [m + k * sd, m, m - k * sd, sd]


def double_bollinger(b, n, ki, ko):
    u, m, l, sd = bollinger(b, n, ko)
    return [u, m + ki * sd, m, m - ki * sd, l]


def envelope(b, n, p):
    m = rolling(b["close"], n, np.mean)
    return [(1 + p) * m, m, (1 - p) * m]


def acceleration(b, n, f):
    h, l = b["high"], b["low"]
    r = np.where(h + l != 0, (h - l) / (h + l), 0)
    return [rolling(h * (1 + f * r), n, np.mean), rolling(b["close"], n, np.mean), rolling(l * (1 - f * r), n, np.mean)]


def keltner(b, a, n, k):
    m, atr = ema(b["close"], a), wilder_atr(b["high"], b["low"], b["close"], n)
    m = np.where(np.isnan(atr), NaN, m)  # nothing until both are seeded
    return [m + k * atr, m, m - k * atr]


def donchian(b, n):
    hh, ll = rolling(b["high"], n, np.max), rolling(b["low"], n, np.min)
    return [hh, safe_mid(hh, ll), ll]


def chandelier(b, n, k):
    atr = wilder_atr(b["high"], b["low"], b["close"], n)
    return [rolling(b["high"], n, np.max) - k * atr, rolling(b["low"], n, np.min) + k * atr]


def supertrend(b, n, k):
    atr = wilder_atr(b["high"], b["low"], b["close"], n)
    c = b["close"]
    val, dirs = np.full(len(c), NaN), np.full(len(c), NaN)
    fu = fl = d = None
    for i in range(len(c)):
        if np.isnan(atr[i]):
            continue
        hl2 = safe_mid(b["high"][i], b["low"][i])
        bu, bl = hl2 + k * atr[i], hl2 - k * atr[i]
        if fu is None:
            fu, fl, d = bu, bl, 1
        else:
            fu = bu if (bu < fu or c[i - 1] > fu) else fu
            fl = bl if (bl > fl or c[i - 1] < fl) else fl
            d = (-1 if c[i] <= fu else 1) if d < 0 else (1 if c[i] >= fl else -1)
        val[i], dirs[i] = (fl if d > 0 else fu), d
    return [val, dirs]


def classic(b):
    h, l, c = b["high"], b["low"], b["close"]
    pp = (c + (l + h)) / 3
    return [pp, 2 * pp - l, pp + (h - l), 2 * (pp - l) + h, 2 * pp - h, pp - (h - l), l - 2 * (h - pp)]


def demark(b):
    h, l, c, o = b["high"], b["low"], b["close"], b["open"]
    x = np.where(o > c, 2 * l + h + c, np.where(o < c, 2 * h + l + c, h + l + 2 * c))
    return [0.25 * x, 0.5 * x - l, 0.5 * x - h]


def cpr(b):
    h, l, c = b["high"], b["low"], b["close"]
    p = (c + (h + l)) / 3
    bc0 = safe_mid(h, l)
    tc0 = 2 * p - bc0
    return [p, np.maximum(tc0, bc0), np.minimum(tc0, bc0)]


def swings(h, l, f):
    """(bar, confirmed pivot (index, price, kind)) for every confirmation."""
    out, d = [], 0
    for i in range(len(h)):
        if d == 0:
            d, ext, at = 1, h[i], i
        elif d > 0:
            if h[i] > ext:
                ext, at = h[i], i
            elif l[i] <= (1 - f) * ext:
                out.append((i, (at, ext, 1)))
                d, ext, at = -1, l[i], i
        else:
            if l[i] < ext:
                ext, at = l[i], i
            elif h[i] >= (1 + f) * ext:
                out.append((i, (at, ext, -1)))
                d, ext, at = 1, h[i], i
    return out


def zigzag(b, f):
    s, d = np.full(len(b["close"]), NaN), np.full(len(b["close"]), NaN)
    for i, (_, price, kind) in swings(b["high"], b["low"], f):
        s[i], d[i] = price, -kind
    return [s, d]


def fib_retracement(b):
    n = len(b["close"])
    out = [np.full(n, NaN) for _ in range(7)]
    pivots = []
    confirmed = dict(swings(b["high"], b["low"], 0.05))
    for i in range(n):
        if i in confirmed:
            pivots.append(confirmed[i])
        if len(pivots) >= 2:
            pa, pb = pivots[-2][1], pivots[-1][1]
            for j, r in enumerate((0, 0.236, 0.382, 0.5, 0.618, 0.786, 1)):
                out[j][i] = pb + r * (pa - pb)
    return out


def pivots_by_bar(b, capacity):
    """For each bar, the last `capacity` pivots confirmed so far (5 % swings)."""
    confirmed, held, out = dict(swings(b["high"], b["low"], 0.05)), [], []
    for i in range(len(b["close"])):
        if i in confirmed:
            held = (held + [confirmed[i]])[-capacity:]
        out.append(held)
    return out


def auto_fib(b):
    out = [np.full(len(b["close"]), NaN) for _ in range(7)]
    for i, held in enumerate(pivots_by_bar(b, 6)):
        if len(held) < 2:
            continue
        moves = [abs(held[k][1] - held[k - 1][1]) for k in range(1, len(held))]
        k = max(range(len(moves)), key=lambda j: (moves[j], j)) + 1  # the later leg on ties
        pa, pb = held[k - 1][1], held[k][1]
        for j, r in enumerate((0, 0.236, 0.382, 0.5, 0.618, 0.786, 1)):
            out[j][i] = pb + r * (pa - pb)
    return out


def fib_confluence(b):
    price, strength = np.full(len(b["close"]), NaN), np.full(len(b["close"]), NaN)
    for i, held in enumerate(pivots_by_bar(b, 6)):
        if len(held) < 3:
            continue
        v = [held[k][1] + r * (held[k - 1][1] - held[k][1]) for k in range(1, len(held)) for r in (0.382, 0.5, 0.618)]
        clusters = [[w for w in v if abs(w - x) <= 0.03 * max(abs(w), abs(x), 2.2250738585072014e-308)] for x in v]
        best = max(range(len(clusters)), key=lambda j: (len(clusters[j]), j))
        price[i], strength[i] = np.mean(clusters[best]), len(clusters[best])
    return [price, strength]


def fib_channel(b):
    out = [np.full(len(b["close"]), NaN) for _ in range(4)]
    for i, held in enumerate(pivots_by_bar(b, 3)):
        if len(held) < 3:
            continue
        (ia, pa, _), (ib, pb, _), (ic, pc, _) = held
        s = (pc - pa) / (ic - ia)
        base, t = pa + s * (i - ia), pb - (pa + s * (ib - ia))
        for j, r in enumerate((0, 0.618, 1, 1.618)):
            out[j][i] = base + r * t
    return out


def murrey(b, n):
    hh, ll = rolling(b["high"], n, np.max), rolling(b["low"], n, np.min)
    step = (hh - ll) * 0.125
    return [ll + k * step for k in range(8, -1, -1)]


def percentage_stop(b, p):
    c = b["close"]
    out = np.empty(len(c))
    long, stop = True, None
    for i, x in enumerate(c):
        d = abs(x) * p / 100
        if stop is None:
            stop = x - d
        elif long:
            long, stop = (False, x + d) if x < stop else (True, max(stop, x - d))
        else:
            long, stop = (True, x - d) if x > stop else (False, min(stop, x + d))
        out[i] = stop
    return [out]


def renko_stop(b, brick):
    out = np.empty(len(b["close"]))
    anchor, long = None, True
    for i, x in enumerate(b["close"]):
        if anchor is None:
            anchor = x
        elif long:
            if x < anchor - brick:
                long, anchor = False, x
            elif (k := np.floor((x - anchor) / brick)) >= 1:
                anchor += k * brick
        else:
            if x > anchor + brick:
                long, anchor = True, x
            elif (k := np.floor((anchor - x) / brick)) >= 1:
                anchor -= k * brick
        out[i] = anchor - brick if long else anchor + brick
    return [out]


def atr_stop(b, n, k):
    atr, c = wilder_atr(b["high"], b["low"], b["close"], n), b["close"]
    out = np.full(len(c), NaN)
    s = None
    for i in range(len(c)):
        if np.isnan(atr[i]):
            continue
        d = k * atr[i]
        if s is None:
            s = c[i] - d
        elif c[i] > s and c[i - 1] > s:
            s = max(s, c[i] - d)
        elif c[i] < s and c[i - 1] < s:
            s = min(s, c[i] + d)
        else:
            s = c[i] - d if c[i] > s else c[i] + d
        out[i] = s
    return [out]


def starc(b, a, n, k):
    m, atr = rolling(b["close"], a, np.mean), wilder_atr(b["high"], b["low"], b["close"], n)
    m = np.where(np.isnan(atr), NaN, m)
    return [m + k * atr, m, m - k * atr]


def quartiles(b, n):
    c = b["close"]
    return [rolling(c, n, lambda w: np.quantile(w, 0.75)), rolling(c, n, np.median), rolling(c, n, lambda w: np.quantile(w, 0.25))]


def median_channel(b, n, k):
    med = rolling(b["close"], n, np.median)
    mad = rolling(b["close"], n, lambda w: np.median(np.abs(w - np.median(w))))
    return [med + k * mad, med, med - k * mad]


def regression(b, n, k, dof):
    def end_and_dev(w):
        x = np.arange(n)
        slope, icept = np.polyfit(x, w, 1)
        fit = icept + slope * x
        return fit[-1], np.sqrt(np.sum((w - fit) ** 2) / (n - dof))

    c = b["close"]
    mid, dev = rolling(c, n, lambda w: end_and_dev(w)[0]), rolling(c, n, lambda w: end_and_dev(w)[1])
    return [mid + k * dev, mid, mid - k * dev]


def donchian_stop(b, n):
    lo, hi = rolling(b["low"], n, np.min), rolling(b["high"], n, np.max)
    return [np.concatenate(([NaN], lo[:-1])), np.concatenate(([NaN], hi[:-1]))]


def chande_kroll(b, p, x, q):
    atr = wilder_atr(b["high"], b["low"], b["close"], p)
    first_long = rolling(b["high"], p, np.max) - x * atr
    first_short = rolling(b["low"], p, np.min) + x * atr
    return [rolling(first_long, q, np.max), rolling(first_short, q, np.min)]


def session_high_low(b, offset):
    day = (b["time"] // 1000 + 60 * offset) // 86400
    hi, lo = np.empty(len(day)), np.empty(len(day))
    for i in range(len(day)):
        same = day[: i + 1] == day[i]
        hi[i], lo[i] = b["high"][: i + 1][same].max(), b["low"][: i + 1][same].min()
    return [hi, lo]


def vwap_bands(b, k):
    day = b["time"] // 86_400_000
    tp = (b["high"] + b["low"] + b["close"]) / 3
    u, m, l, s = (np.empty(len(tp)) for _ in range(4))
    for i in range(len(tp)):
        same = day[: i + 1] == day[i]
        p, v = tp[: i + 1][same], b["volume"][: i + 1][same]
        vw = np.sum(p * v) / np.sum(v)
        sd = np.sqrt(max(np.sum(v * (p - vw) ** 2) / np.sum(v), 0))
        u[i], m[i], l[i], s[i] = vw + k * sd, vw, vw - k * sd, sd
    return [u, m, l, s]


def fractal_chaos(b, n):
    h, l = b["high"], b["low"]
    up, dn = np.full(len(h), NaN), np.full(len(h), NaN)
    cu = cd = NaN
    for i in range(2 * n, len(h)):
        j = i - n
        others = np.r_[j - n : j, j + 1 : j + n + 1]
        if np.all(h[j] > h[others]):
            cu = h[j]
        if np.all(l[j] < l[others]):
            cd = l[j]
        if not np.isnan(cu) and not np.isnan(cd):
            up[i], dn[i] = cu, cd
    return [up, dn]


def bomar(b, n, cov):
    def w(win):
        m = win.mean()
        return np.quantile(np.abs(win - m) / abs(m), cov)

    m, width = rolling(b["close"], n, np.mean), rolling(b["close"], n, w)
    return [m * (1 + width), m, m * (1 - width)]


def projection(b, n):
    def band(win, pick):
        x = np.arange(n)
        slope = np.polyfit(x, win, 1)[0]
        return pick(win + slope * (n - 1 - x))

    up, lo = rolling(b["high"], n, lambda w: band(w, np.max)), rolling(b["low"], n, lambda w: band(w, np.min))
    return [up, safe_mid(up, lo), lo]


def nrtr(b, p):
    c = b["close"]
    f = p / 100
    val, d = np.empty(len(c)), np.empty(len(c))
    long, ext, stop = True, c[0], c[0] * (1 - f)
    for i, x in enumerate(c):
        if i > 0:
            if long:
                ext = max(ext, x)
                if x < stop:
                    long, ext, stop = False, x, x * (1 + f)
                else:
                    stop = max(stop, ext * (1 - f))
            else:
                ext = min(ext, x)
                if x > stop:
                    long, ext, stop = True, x, x * (1 - f)
                else:
                    stop = min(stop, ext * (1 + f))
        val[i], d[i] = stop, 1 if long else -1
    return [val, d]


def hilo(b, n):
    mh, ml = rolling(b["high"], n, flat_mean), rolling(b["low"], n, flat_mean)
    out = np.full(len(mh), NaN)
    up = True
    for i in range(n, len(mh)):
        if b["close"][i] > mh[i - 1]:
            up = True
        elif b["close"][i] < ml[i - 1]:
            up = False
        out[i] = ml[i - 1] if up else mh[i - 1]
    return [out]


def td_risk(b, lookback, length):
    h, l, c = b["high"], b["low"], b["close"]
    tr = np.r_[h[0] - l[0], np.maximum(h[1:] - l[1:], np.maximum(np.abs(h[1:] - c[:-1]), np.abs(l[1:] - c[:-1])))]
    buy, sell = np.full(len(h), NaN), np.full(len(h), NaN)
    nb = ns = 0
    rb = rs = NaN
    for i in range(lookback, len(h)):
        nb = nb + 1 if c[i] < c[i - lookback] else 0
        ns = ns + 1 if c[i] > c[i - lookback] else 0
        if nb == length:
            j = max(range(i - length + 1, i + 1), key=lambda k: (-l[k], k))  # the newest lowest low
            rb, nb = l[j] - tr[j], 0
        if ns == length:
            j = max(range(i - length + 1, i + 1), key=lambda k: (h[k], k))
            rs, ns = h[j] + tr[j], 0
        if not np.isnan(rb) and not np.isnan(rs):
            buy[i], sell[i] = rb, rs
    return [buy, sell]


def opening_range(b, minutes):
    day = b["time"] // 86_400_000
    hi, lo, br = (np.empty(len(day)) for _ in range(3))
    for i in range(len(day)):
        same = np.flatnonzero(day[: i + 1] == day[i])
        first = b["time"][same[0]]
        opening = same[b["time"][same] - first < minutes * 60_000]
        hi[i], lo[i] = b["high"][opening].max(), b["low"][opening].min()
        c = b["close"][i]
        br[i] = c - hi[i] if c > hi[i] else c - lo[i] if c < lo[i] else 0
    return [hi, lo, br]


def flip(close, below, above, ratchet=True):
    """The stop and reverse: below while long, above while short; NaN candidates give no value."""
    val, d = np.full(len(close), NaN), np.full(len(close), NaN)
    long, stop = True, None
    for i, x in enumerate(close):
        if np.isnan(below[i]):
            continue
        if stop is None:
            stop = below[i]
        elif long:
            long, stop = (False, above[i]) if x < stop else (True, max(stop, below[i]) if ratchet else below[i])
        else:
            long, stop = (True, below[i]) if x > stop else (False, min(stop, above[i]) if ratchet else above[i])
        val[i], d[i] = stop, 1 if long else -1
    return val, d


def extreme_close_stop(close, dist):
    """Trails dist[i] from the best close of the side; the other side starts dist[i] from the close."""
    val, d = np.full(len(close), NaN), np.full(len(close), NaN)
    long, stop, ext = True, None, None
    for i, x in enumerate(close):
        if np.isnan(dist[i]):
            continue
        if stop is None:
            ext = x
            stop = x - dist[i]
        elif long:
            ext = max(ext, x)
            if x < stop:
                long, ext, stop = False, x, x + dist[i]
            else:
                stop = max(stop, ext - dist[i])
        else:
            ext = min(ext, x)
            if x > stop:
                long, ext, stop = True, x, x - dist[i]
            else:
                stop = min(stop, ext + dist[i])
        val[i], d[i] = stop, 1 if long else -1
    return val, d


def volty(b, n, k):
    return [extreme_close_stop(b["close"], k * wilder_atr(b["high"], b["low"], b["close"], n))[0]]


def yoyo(b, n, k):
    d = k * wilder_atr(b["high"], b["low"], b["close"], n)
    return [flip(b["close"], b["close"] - d, b["close"] + d, ratchet=False)[0]]


def kase(b, n, k):
    h, l = b["high"], b["low"]
    r = np.r_[NaN, np.maximum(h[1:], h[:-1]) - np.minimum(l[1:], l[:-1])]
    dist = np.r_[NaN, rolling(r[1:], n, np.mean) + k * rolling(r[1:], n, np.std)]
    return list(extreme_close_stop(b["close"], dist))


def safe_zone(b, n, k):
    h, l = b["high"], b["low"]
    down = np.r_[NaN, np.maximum(l[:-1] - l[1:], 0)]
    up = np.r_[NaN, np.maximum(h[1:] - h[:-1], 0)]

    def avg(w):
        return w.sum() / np.count_nonzero(w) if np.count_nonzero(w) else 0.0

    below = np.r_[NaN, l[:-1] - k * np.r_[rolling(down[1:], n, avg)]]
    above = np.r_[NaN, h[:-1] + k * np.r_[rolling(up[1:], n, avg)]]
    return list(flip(b["close"], below, above))


def ttm(b, n):
    mids = rolling(safe_mid(b["high"], b["low"]), n, flat_mean)
    out = np.full(len(mids), NaN)
    t = 1
    for i in range(n, len(mids)):
        c = b["close"][i]
        t = 1 if c > mids[i - 1] else -1 if c < mids[i - 1] else t
        out[i] = t
    return [out]


def session_range(b, offset):
    local = b["time"] // 1000 + 60 * offset
    day, bucket = local // 86400, (local % 86400) // 3600 // 8
    out = [np.empty(len(day)) for _ in range(3)]
    for i in range(len(day)):
        for k in range(3):
            sel = (day[: i + 1] == day[i]) & (bucket[: i + 1] == k)
            out[k][i] = b["high"][: i + 1][sel].max() - b["low"][: i + 1][sel].min() if sel.any() else 0.0
    return out


def initial_balance(b, minutes):
    return opening_range(b, minutes)[:2]


def fib_levels(capacity, needs, levels):
    """The Fibonacci members: levels(held pivots, bar index) once `needs` pivots are held."""

    def reference(b):
        out = None
        for i, held in enumerate(pivots_by_bar(b, capacity)):
            if len(held) < needs:
                continue
            row = levels(held, i)
            if out is None:
                out = [np.full(len(b["close"]), NaN) for _ in row]
            for j, v in enumerate(row):
                out[j][i] = v
        return out

    return reference


def _golden_pocket(held, i):
    pa, pb = held[-2][1], held[-1][1]
    a, b = pb + 0.618 * (pa - pb), pb + 0.65 * (pa - pb)
    return [min(a, b), safe_mid(min(a, b), max(a, b)), max(a, b)]


def _fib_extension(held, i):
    pa, pb = held[-2][1], held[-1][1]
    return [pa + r * (pb - pa) for r in (1.272, 1.414, 1.618, 2, 2.618)]


def _fib_projection(held, i):
    (_, pa, _), (_, pb, _), (_, pc, _) = held
    return [pc + r * (pb - pa) for r in (0.618, 1, 1.618, 2.618)]


def _fib_fan(held, i):
    (ia, pa, _), (ib, pb, _) = held[-2:]
    u = (i - ia) / (ib - ia)
    return [pa + r * (pb - pa) * u for r in (0.618, 0.5, 0.382)]


def _fib_arcs(held, i):
    (ia, pa, _), (ib, pb, _) = held[-2:]
    u = (i - ib) / (ib - ia)
    w = np.sqrt(max(1 - u * u, 0))
    return [pb + r * (pa - pb) * w for r in (0.382, 0.5, 0.618)]


def _fib_time_zones(held, i):
    e = i - held[-1][0]
    zones = [1, 2]
    while zones[-1] <= e:
        zones.append(zones[-1] + zones[-2])
    return [1.0 if e in zones else 0.0, next(z for z in zones if z > e) - e]


def camarilla(b):
    h, l, c = b["high"], b["low"], b["close"]
    r = (h - l) * 1.1
    up, down = [c + r / 12, c + r / 6, c + 0.25 * r, c + 0.5 * r], [c - r / 12, c - r / 6, c - 0.25 * r, c - 0.5 * r]
    return [(l + h + c) / 3, *up, *down]


def woodie(b):
    h, l, c = b["high"], b["low"], b["close"]
    pp = (2 * c + (l + h)) * 0.25
    return [pp, 2 * pp - l, h - l + pp, 2 * pp - h, pp - (h - l)]


def fibonacci_pivots(b):
    h, l, c = b["high"], b["low"], b["close"]
    pp, r = (c + (l + h)) / 3, h - l
    return [pp, pp + 0.382 * r, pp + 0.618 * r, pp + r, pp - 0.382 * r, pp - 0.618 * r, pp - r]


def td_range_projection(b):
    pp, high, low = demark(b)
    return [high, low]


def atr_bands(b, n, k):
    atr, c = wilder_atr(b["high"], b["low"], b["close"], n), b["close"]
    return [c + k * atr, np.where(np.isnan(atr), NaN, c), c - k * atr]


def time_based_stop(b, n):
    return [np.minimum(np.arange(1, len(b["close"]) + 1) / n, 1.0)]


def hurst(b, n, k):
    m = rolling(safe_mid(b["high"], b["low"]), n, flat_mean)
    return [m + np.abs(m) * k / 100, m, m - np.abs(m) * k / 100]


def td_moving_average(b, n1, n2):
    m1, m2 = rolling(b["close"], n1, flat_mean), rolling(b["close"], n2, flat_mean)
    return [np.where(np.isnan(m2), NaN, m1), m2]


def modified_ma_stop(b, n):
    c = b["close"]
    mma = np.full(len(c), NaN)
    mma[n - 1] = c[:n].mean()
    for i in range(n, len(c)):
        mma[i] = (mma[i - 1] * (n - 1) + c[i]) / n
    return [mma, np.where(np.isnan(mma), NaN, np.where(c >= mma, 1.0, -1.0))]


def step_stop(b, step):
    c = b["close"]
    below = np.floor((c - step) / step) * step  # the highest multiple of step at or under close - step
    above = np.ceil((c + step) / step) * step
    return [flip(c, below, above)[0]]


def atr_ratchet(b, n, k, step):
    atr = wilder_atr(b["high"], b["low"], b["close"], n)
    ll, hh = rolling(b["low"], n, np.min), rolling(b["high"], n, np.max)
    val, d = np.full(len(atr), NaN), np.full(len(atr), NaN)
    long, stop, age = True, None, 0  # age: bars the side has lasted before this one
    for i in range(len(atr)):
        if np.isnan(atr[i]):
            continue
        x, fresh_below, fresh_above = b["close"][i], ll[i] - k * atr[i], hh[i] + k * atr[i]
        if stop is None:
            stop = fresh_below
        elif long and x < stop:
            long, stop, age = False, fresh_above, 0
        elif not long and x > stop:
            long, stop, age = True, fresh_below, 0
        elif long:
            stop = max(stop, ll[i] + (step * age - k) * atr[i])
        else:
            stop = min(stop, hh[i] - (step * age - k) * atr[i])
        val[i], d[i], age = stop, 1 if long else -1, age + 1
    return [val, d]


def fractals(h, l, n):
    """(bar, centre, is high, is low) for every bar from 2n on: the centre n bars back, strictly beyond
    the n bars on each side."""
    out = []
    for i in range(2 * n, len(h)):
        j = i - n
        others = np.r_[j - n : j, j + 1 : i + 1]
        out.append((i, j, bool(np.all(h[j] > h[others])), bool(np.all(l[j] < l[others]))))
    return out


def line_through(t1, p1, t2, p2, t):
    return p1 + (p2 - p1) * (t - t1) / (t2 - t1)


def td_lines(b, level, lookback):
    h, l = b["high"], b["low"]
    res, sup = np.full(len(h), NaN), np.full(len(h), NaN)
    highs, lows = [], []
    for i, j, hi, lo in fractals(h, l, level):
        if hi:
            highs.append((j, h[j]))
        if lo:
            lows.append((j, l[j]))
        if len(highs) >= 2 and len(lows) >= 2 and i - highs[-2][0] < lookback and i - lows[-2][0] < lookback:
            res[i] = line_through(*highs[-2], *highs[-1], i)
            sup[i] = line_through(*lows[-2], *lows[-1], i)
    return [res, sup]


def pitchfork(b, n):
    h, l = b["high"], b["low"]
    out = [np.full(len(h), NaN) for _ in range(3)]
    piv = []  # (bar, price, kind), kinds alternating
    for i, j, hi, lo in fractals(h, l, n):
        if hi != lo:
            p = (j, h[j], 1) if hi else (j, l[j], -1)
            if piv and piv[-1][2] == p[2]:
                if (p[1] > piv[-1][1]) if hi else (p[1] < piv[-1][1]):
                    piv[-1] = p
            else:
                piv.append(p)
        if len(piv) >= 3:
            (ta, pa, _), (tb, pb, _), (tc, pc, _) = piv[-3:]
            median = line_through(ta, pa, (tb + tc) / 2, (pb + pc) / 2, i)
            slope = (median - pa) / (i - ta)
            tine_b, tine_c = pb + slope * (i - tb), pc + slope * (i - tc)
            out[0][i], out[1][i], out[2][i] = median, max(tine_b, tine_c), min(tine_b, tine_c)
    return out


Reference = Callable[..., list[np.ndarray]]

ROWS: list[tuple[str, tuple[float, ...], Reference]] = [
    ("BollingerBands", (20, 2), bollinger),
    ("DoubleBollinger", (10, 1, 2.5), double_bollinger),
    ("MaEnvelope", (10, 0.03), envelope),
    ("AccelerationBands", (10, 4), acceleration),
    ("Keltner", (10, 14, 1.5), keltner),
    ("Donchian", (12,), donchian),
    ("ChandelierExit", (22, 3), chandelier),
    ("SuperTrend", (10, 3), supertrend),
    ("SuperTrend", (3, 0.5), supertrend),
    ("ClassicPivots", (), classic),
    ("DemarkPivots", (), demark),
    ("CentralPivotRange", (), cpr),
    ("ZigZag", (0.02,), zigzag),
    ("FibRetracement", (), fib_retracement),
    ("AutoFib", (), auto_fib),
    ("FibConfluence", (), fib_confluence),
    ("FibChannel", (), fib_channel),
    ("MurreyMathLines", (16,), murrey),
    ("PercentageTrailingStop", (2,), percentage_stop),
    ("RenkoTrailingStop", (1.5,), renko_stop),
    ("AtrTrailingStop", (14, 2), atr_stop),
    ("StarcBands", (6, 15, 2), starc),
    ("QuartileBands", (9,), quartiles),
    ("MedianChannel", (10, 2), median_channel),
    ("LinRegChannel", (12, 2), lambda b, n, k: regression(b, n, k, 0)),
    ("StandardErrorBands", (12, 2), lambda b, n, k: regression(b, n, k, 2)),
    ("DonchianStop", (10,), donchian_stop),
    ("ChandeKrollStop", (10, 1, 9), chande_kroll),
    ("SessionHighLow", (-300,), session_high_low),
    ("VwapStdDevBands", (2,), vwap_bands),
    ("FractalChaosBands", (2,), fractal_chaos),
    ("BomarBands", (20, 0.85), bomar),
    ("ProjectionBands", (14,), projection),
    ("Nrtr", (2,), nrtr),
    ("HiLoActivator", (3,), hilo),
    ("TdRiskLevel", (4, 9), td_risk), ("TdRiskLevel", (1, 3), td_risk),
    ("OpeningRange", (30,), opening_range),
    ("VoltyStop", (10, 2), volty),
    ("YoyoExit", (5, 1.5), yoyo),
    ("KaseDevStop", (10, 1), kase),
    ("ElderSafeZone", (10, 2), safe_zone),
    ("TtmTrend", (6,), ttm),
    ("SessionRange", (120,), session_range),
    ("InitialBalance", (60,), initial_balance),
    ("GoldenPocket", (), fib_levels(2, 2, _golden_pocket)),
    ("FibExtension", (), fib_levels(2, 2, _fib_extension)),
    ("FibProjection", (), fib_levels(3, 3, _fib_projection)),
    ("FibFan", (), fib_levels(2, 2, _fib_fan)),
    ("FibArcs", (), fib_levels(2, 2, _fib_arcs)),
    ("FibTimeZones", (), fib_levels(2, 1, _fib_time_zones)),
    ("Camarilla", (), camarilla),
    ("WoodiePivots", (), woodie),
    ("FibonacciPivots", (), fibonacci_pivots),
    ("TdRangeProjection", (), td_range_projection),
    ("AtrBands", (14, 2), atr_bands),
    ("TimeBasedStop", (100,), time_based_stop),
    ("HurstChannel", (10, 2), hurst),
    ("TdMovingAverage", (5, 13), td_moving_average),
    ("ModifiedMaStop", (10,), modified_ma_stop),
    ("StepTrailingStop", (0.5,), step_stop), ("StepTrailingStop", (2,), step_stop),
    ("AtrRatchet", (10, 3, 0.05), atr_ratchet), ("AtrRatchet", (5, 1, 0.2), atr_ratchet),
    ("TdLines", (2, 60), td_lines), ("TdLines", (1, 12), td_lines),
    ("AndrewsPitchfork", (1,), pitchfork), ("AndrewsPitchfork", (2,), pitchfork), ("AndrewsPitchfork", (4,), pitchfork),
]


@pytest.mark.parametrize("kind", ["walk", "gaps", "flat"])
@pytest.mark.parametrize("row", ROWS, ids=lambda r: f"{r[0]}{list(r[1])}")
def test_matches_definition(row, kind: str) -> None:
    name, params, reference = row
    b = walk(kind)
    ok = usable(b)
    ours = series(name, params, b)
    want = reference({c: v[ok] for c, v in b.items()}, *params)
    columns = [c for c in ours if c != "value"]
    if len(want) == len(columns) + 1:  # single output, or a first output itself named "value"
        columns = ["value", *columns]
    assert len(want) == len(columns)
    for col, w in zip(columns, want):
        full = np.full(BARS, NaN)
        full[ok] = w
        got = ours[col]
        assert np.array_equal(np.isnan(got), np.isnan(full)), f"{col}: values on different bars"
        both = ~np.isnan(full)
        assert both.sum() >= 10, f"{col}: too few values to compare"
        scale = np.maximum(np.abs(full[both]), 1.0)
        err = np.abs(got[both] - full[both]) / scale
        assert err.max(initial=0) <= 1e-9, f"{col}: bar {np.flatnonzero(both)[np.argmax(err)]}"


@pytest.mark.parametrize(
    "name, params, flat_width",
    [
        ("BollingerBands", (20, 2), lambda o: (o["upper"] - o["lower"], o["stddev"])),
        ("DoubleBollinger", (20, 1, 2), lambda o: (o["upper_outer"] - o["lower_outer"],)),
        ("Donchian", (20,), lambda o: (o["upper"] - o["lower"],)),
        ("QuartileBands", (20,), lambda o: (o["upper"] - o["lower"],)),
        ("MedianChannel", (20, 2), lambda o: (o["upper"] - o["lower"],)),
        ("LinRegChannel", (20, 2), lambda o: (o["upper"] - o["lower"],)),
        ("StandardErrorBands", (20, 2), lambda o: (o["upper"] - o["lower"],)),
        ("ProjectionBands", (20,), lambda o: (o["upper"] - o["lower"],)),
        ("AccelerationBands", (20, 4), lambda o: (o["upper"] - o["lower"],)),
        ("MaEnvelope", (20, 0.03), lambda o: ()),
        ("StarcBands", (20, 10, 2), lambda o: ()),
        ("BomarBands", (20, 0.9), lambda o: (o["upper"] - o["lower"],)),
        ("MurreyMathLines", (20,), lambda o: (o["mm8_8"] - o["mm0_8"],)),
        ("HurstChannel", (20, 2), lambda o: ()),
        ("TdMovingAverage", (5, 20), lambda o: (o["st1"] - o["st2"],)),
        ("TdRangeProjection", (), lambda o: (o["high"] - o["low"],)),
        ("WoodiePivots", (), lambda o: (o["r2"] - o["s2"], o["r1"] - o["s1"])),
    ],
)
def test_a_constant_window_has_exactly_zero_width(name, params, flat_width) -> None:
    b = walk("flat")
    ours = series(name, params, b)
    for width in flat_width(ours):
        assert np.all(width[320:420] == 0.0), f"{name}: {width[320:420][width[320:420] != 0][:3]}"
    assert np.all(ours["middle" if "middle" in ours else next(iter(ours))][320:420] == 126.93) or name == "MurreyMathLines"
