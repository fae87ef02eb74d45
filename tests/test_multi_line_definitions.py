"""Multi-line members that no outside library computes, against their definitions written again with NumPy.

Each member runs through the `tarvel_series` tool over random candles, the same candles with skipped bars
(NaN closes make the candle invalid, so candle members skip it and must keep their state) and candles with
a flat stretch (every price equal), where the stated values (0 for a window without range, for example)
must come out exactly. The NumPy side sees only the accepted candles and recomputes every output.
"""

from __future__ import annotations

import numpy as np
import pytest
from series import random_walk, series

N = 1200


def with_gaps(b):
    b = {k: v.copy() for k, v in b.items()}
    b["close"][np.random.default_rng(9).random(N) < 0.08] = np.nan
    return b


def with_flats(b):
    b = {k: v.copy() for k, v in b.items()}
    for k in ("open", "high", "low", "close"):
        b[k][300:360] = 100.0
    return b


def accepted(b):
    ok = ~np.isnan(b["close"])
    return ok, {k: v[ok] for k, v in b.items()}


# --- averages as the library defines them ------------------------------------------------------------

def seeded(x, n, step):
    """Seeded with the mean of the first n available inputs (NaN: not yet available), then v = step(v, x)."""
    out = np.full(len(x), np.nan)
    seed, v = [], None
    for i, xi in enumerate(x):
        if np.isnan(xi):
            continue
        if v is None:
            seed.append(xi)
            if len(seed) < n:
                continue
            v = np.mean(seed)
        else:
            v = step(v, xi)
        out[i] = v
    return out


def ema(x, n):
    a = 2 / (n + 1)
    return seeded(x, n, lambda v, xi: a * xi + (1 - a) * v)


def wilder(x, n):
    return seeded(x, n, lambda v, xi: (v * (n - 1) + xi) / n)


def sma(x, n):
    """Rolling mean over the last n available (non-NaN) values."""
    out = np.full(len(x), np.nan)
    held = []
    for i, xi in enumerate(x):
        if np.isnan(xi):
            continue
        held.append(xi)
        if len(held) >= n:
            out[i] = np.mean(held[-n:])
    return out


def true_range(h, l, c):
    prev = np.concatenate(([np.nan], c[:-1]))
    tr = np.maximum(h - l, np.maximum(np.abs(h - prev), np.abs(l - prev)))
    tr[0] = h[0] - l[0]
    return tr


# --- the members -----------------------------------------------------------------------------------

def vortex(b, n):
    h, l = b["high"], b["low"]
    tr = true_range(h, l, b["close"])
    vp = np.abs(h[1:] - l[:-1])
    vm = np.abs(l[1:] - h[:-1])
    plus, minus = np.full(len(h), np.nan), np.full(len(h), np.nan)
    for i in range(n, len(h)):
        s = tr[i - n + 1: i + 1].sum()
        plus[i] = 0 if s == 0 else vp[i - n: i].sum() / s
        minus[i] = 0 if s == 0 else vm[i - n: i].sum() / s
    return {"plus": plus, "minus": minus}


def elder_ray(b, n):
    e = ema(b["close"], n)
    return {"bull_power": b["high"] - e, "bear_power": b["low"] - e}


def heikin_ashi(b):
    o, h, l, c = b["open"], b["high"], b["low"], b["close"]
    hc = (o + h + l + c) / 4
    ho = np.empty(len(o))
    ho[0] = (o[0] + c[0]) / 2
    for i in range(1, len(o)):
        ho[i] = (ho[i - 1] + hc[i - 1]) / 2
    return {"open": ho, "high": np.maximum.reduce([h, ho, hc]), "low": np.minimum.reduce([l, ho, hc]), "close": hc}


def smoothed_heikin_ashi(b, n):
    s = {k: ema(b[k], n) for k in ("open", "high", "low", "close")}
    ok = ~np.isnan(s["open"])
    out = {k: np.full(len(b["open"]), np.nan) for k in ("open", "high", "low", "close")}
    ha = heikin_ashi({k: v[ok] for k, v in s.items()})
    for k in out:
        out[k][ok] = ha[k]
    return out


def alligator(b, a, t, p):
    m = (b["high"] + b["low"]) / 2
    j, te, li = wilder(m, a), wilder(m, t), wilder(m, p)
    ready = ~np.isnan(j) & ~np.isnan(te) & ~np.isnan(li)
    return {"jaw": np.where(ready, j, np.nan), "teeth": np.where(ready, te, np.nan), "lips": np.where(ready, li, np.nan)}


def gator(b, a, t, p):
    al = alligator(b, a, t, p)
    return {"upper": np.abs(al["jaw"] - al["teeth"]), "lower": -np.abs(al["teeth"] - al["lips"])}


def kst(b, r, s, sig):
    c = b["close"]
    total = np.zeros(len(c))
    for w, (ri, si) in enumerate(zip(r, s), start=1):
        roc = np.full(len(c), np.nan)
        roc[ri:] = np.where(c[:-ri] == 0, 0, 100 * (c[ri:] - c[:-ri]) / np.where(c[:-ri] == 0, 1, c[:-ri]))
        total = total + w * sma(roc, si)
    signal = sma(total, sig)
    return {"kst": np.where(np.isnan(signal), np.nan, total), "signal": signal}


def wave_trend(b, a, m, s):
    ap = (b["high"] + b["low"] + b["close"]) / 3
    esa = ema(ap, a)
    d = ema(np.abs(ap - esa), a)
    ci = np.where(d == 0, np.nan, (ap - esa) / (0.015 * np.where(d == 0, 1, d)))  # no deviation: no index
    wt1 = ema(ci, m)
    wt2 = sma(wt1, s)
    return {"wt1": np.where(np.isnan(wt2), np.nan, wt1), "wt2": wt2}


def rwi(b, n):
    h, l = b["high"], b["low"]
    tr = true_range(h, l, b["close"])
    hi, lo = np.full(len(h), np.nan), np.full(len(h), np.nan)
    for i in range(n, len(h)):
        atr = tr[i - n + 1: i + 1].mean() * np.sqrt(n)
        hi[i] = np.nan if atr == 0 else (h[i] - l[i - n]) / atr
        lo[i] = np.nan if atr == 0 else (h[i - n] - l[i]) / atr
    return {"high": hi, "low": lo}


def stoch_k(b, n):
    h, l, c = b["high"], b["low"], b["close"]
    k = np.full(len(c), np.nan)
    for i in range(n - 1, len(c)):
        hh, ll = h[i - n + 1: i + 1].max(), l[i - n + 1: i + 1].min()
        k[i] = 50 if hh == ll else 100 * (c[i] - ll) / (hh - ll)
    return k


def kase(b, a, m):
    fast = sma(stoch_k(b, a), m)
    slow = sma(fast, m)
    return {"fast": np.where(np.isnan(slow), np.nan, fast), "slow": slow}


def vw_macd(b, f, s, sig):
    c, v = b["close"], b["volume"]

    def vwma(n):
        out = np.full(len(c), np.nan)
        for i in range(n - 1, len(c)):
            vs = v[i - n + 1: i + 1].sum()
            out[i] = (c[i - n + 1: i + 1] * v[i - n + 1: i + 1]).sum() / vs if vs > 0 else c[i - n + 1: i + 1].mean()
        return out

    line = vwma(f) - vwma(s)
    signal = ema(line, sig)
    return {"macd": np.where(np.isnan(signal), np.nan, line), "signal": signal, "histogram": line - signal}


def zero_lag_macd(b, f, s, sig):
    def zl(x, n):
        e1 = ema(x, n)
        return 2 * e1 - ema(e1, n)

    line = zl(b["close"], f) - zl(b["close"], s)
    signal = zl(line, sig)
    return {"macd": np.where(np.isnan(signal), np.nan, line), "signal": signal, "histogram": line - signal}


def volatility_cone(b, w, lb):
    r = np.diff(np.log(b["close"]))
    cur = np.full(len(b["close"]), np.nan)
    for i in range(w - 1, len(r)):
        win = r[i - w + 1: i + 1]
        cur[i + 1] = 0.0 if np.all(win == win[0]) else np.std(win, ddof=1)
    out = {k: np.full(len(cur), np.nan) for k in ("current", "min", "median", "max", "percentile")}
    for i in range(w + lb - 1, len(cur)):
        h = cur[i - lb + 1: i + 1]
        out["current"][i] = cur[i]
        out["min"][i], out["median"][i], out["max"][i] = h.min(), np.median(h), h.max()
        out["percentile"][i] = 100 * np.sum(h < cur[i]) / (lb - 1)
    return out


def ttm_squeeze(b, n, kb, kk):
    h, l, c = b["high"], b["low"], b["close"]
    atr = wilder(true_range(h, l, c), n)
    sq, delta = np.full(len(c), np.nan), np.full(len(c), np.nan)
    for i in range(n - 1, len(c)):
        w = c[i - n + 1: i + 1]
        mean = w.mean()
        sq[i] = 1.0 if kb * np.std(w) < kk * atr[i] else 0.0
        delta[i] = c[i] - ((h[i - n + 1: i + 1].max() + l[i - n + 1: i + 1].min()) / 2 + mean) / 2
    mom = np.full(len(c), np.nan)
    x = np.arange(n)
    for i in range(2 * n - 2, len(c)):
        slope, icpt = np.polyfit(x, delta[i - n + 1: i + 1], 1)
        mom[i] = icpt + slope * (n - 1)
    return {"squeeze": np.where(np.isnan(mom), np.nan, sq), "momentum": mom}


def rsi(x, n):
    """Wilder's RSI: averages of gains and losses seeded with the mean of the first n changes."""
    d = np.diff(x)
    g, l = wilder(np.maximum(d, 0), n), wilder(np.maximum(-d, 0), n)
    out = np.full(len(x), np.nan)
    tot = g + l
    out[1:] = np.where(tot == 0, 50, 100 * g / np.where(tot == 0, 1, tot))
    return out


def qqe(b, n, s, factor):
    ma = ema(rsi(b["close"], n), s)
    move = np.full(len(ma), np.nan)
    move[1:] = np.abs(np.diff(ma))
    dar = ema(ema(move, 2 * n - 1), 2 * n - 1) * factor
    out = {"rsi_ma": np.full(len(ma), np.nan), "trailing_line": np.full(len(ma), np.nan)}
    lb = sb = lb1 = sb1 = None
    up = True
    for i in range(len(ma)):
        if np.isnan(dar[i]):
            continue
        nl, ns = ma[i] - dar[i], ma[i] + dar[i]
        if lb is not None:
            nl = max(lb, nl) if ma[i - 1] > lb and ma[i] > lb else nl
            ns = min(sb, ns) if ma[i - 1] < sb and ma[i] < sb else ns
            cross_up = (ma[i] > sb and ma[i - 1] <= sb1) or (ma[i] < sb and ma[i - 1] >= sb1)
            cross_dn = (lb > ma[i] and lb1 <= ma[i - 1]) or (lb < ma[i] and lb1 >= ma[i - 1])
            up = True if cross_up else False if cross_dn else up
            lb1, sb1 = lb, sb
        else:
            lb1, sb1 = nl, ns
        lb, sb = nl, ns
        out["rsi_ma"][i], out["trailing_line"][i] = ma[i], lb if up else sb
    return out


def td_sequential(b, p, s, q, m):
    c, h, l = b["close"], b["high"], b["low"]
    out = {k: np.full(len(c), np.nan) for k in ("setup", "countdown", "direction")}
    setup, count, direction, counting = 0, 0, 0, False
    for i in range(max(p, q), len(c)):
        if count == m:
            count = 0
        side = int(np.sign(c[i] - c[i - p]))
        setup = side if side == 0 or side * setup < 0 or abs(setup) >= s else setup + side
        if side != 0 and abs(setup) == s:
            if side != direction or not counting:
                count, counting = 0, True
            direction = side
        if counting and (c[i] <= l[i - q] if direction < 0 else c[i] >= h[i - q]):
            count += 1
            counting = count != m
        out["setup"][i], out["countdown"][i], out["direction"][i] = setup, count, direction
    return out


def overnight_intraday(b, offset):
    day = (b["time"] // 1000 + 60 * offset) // 86400
    out = {"overnight": np.full(len(day), np.nan), "intraday": np.full(len(day), np.nan)}
    prev_close = day_open = None
    for i in range(len(day)):
        if i == 0 or day[i] != day[i - 1]:
            prev_close = b["close"][i - 1] if i > 0 else None
            day_open = b["open"][i]
        if prev_close is not None:
            out["overnight"][i] = day_open / prev_close - 1
            out["intraday"][i] = b["close"][i] / day_open - 1
    return out


def aroon(b, n):
    h, l = b["high"], b["low"]
    up, down = np.full(len(h), np.nan), np.full(len(h), np.nan)
    for i in range(n, len(h)):
        wh, wl = h[i - n: i + 1], l[i - n: i + 1]
        up[i] = 100 * (n - np.argmax(wh[::-1])) / n  # the newest of equal highs
        down[i] = 100 * (n - np.argmin(wl[::-1])) / n
    return {"up": up, "down": down}


def stochastic(b, n, m):
    k = stoch_k(b, n)
    d = sma(k, m)
    return {"k": np.where(np.isnan(d), np.nan, k), "d": d}


CASES = [
    ("Vortex", (14,), lambda b: vortex(b, 14)),
    ("ElderRay", (13,), lambda b: elder_ray(b, 13)),
    ("HeikinAshi", (), heikin_ashi),
    ("SmoothedHeikinAshi", (5,), lambda b: smoothed_heikin_ashi(b, 5)),
    ("Alligator", (13, 8, 5), lambda b: alligator(b, 13, 8, 5)),
    ("GatorOscillator", (13, 8, 5), lambda b: gator(b, 13, 8, 5)),
    ("Kst", (10, 15, 20, 30, 10, 10, 10, 15, 9), lambda b: kst(b, (10, 15, 20, 30), (10, 10, 10, 15), 9)),
    ("WaveTrend", (10, 21, 4), lambda b: wave_trend(b, 10, 21, 4)),
    ("Rwi", (8,), lambda b: rwi(b, 8)),
    ("KasePermissionStochastic", (9, 3), lambda b: kase(b, 9, 3)),
    ("VolumeWeightedMacd", (12, 26, 9), lambda b: vw_macd(b, 12, 26, 9)),
    ("ZeroLagMacd", (12, 26, 9), lambda b: zero_lag_macd(b, 12, 26, 9)),
    ("VolatilityCone", (10, 20), lambda b: volatility_cone(b, 10, 20)),
    ("TtmSqueeze", (20, 2, 1.5), lambda b: ttm_squeeze(b, 20, 2, 1.5)),
    ("Aroon", (14,), lambda b: aroon(b, 14)),
    ("Stochastic", (14, 3), lambda b: stochastic(b, 14, 3)),
    ("Qqe", (14, 5, 4.236), lambda b: qqe(b, 14, 5, 4.236)),
    ("TdSequential", (4, 9, 2, 13), lambda b: td_sequential(b, 4, 9, 2, 13)),
    ("OvernightIntradayReturn", (-90,), lambda b: overnight_intraday(b, -90)),
]


@pytest.mark.parametrize("case", CASES, ids=lambda c: c[0])
@pytest.mark.parametrize("shape", ["random", "gaps", "flats"])
def test_outputs_match_their_definitions(case, shape):
    name, params, f = case
    bars = {"random": random_walk(N, seed=1), "gaps": with_gaps(random_walk(N, seed=2)),
            "flats": with_flats(random_walk(N, seed=3))}[shape]
    got = series(name, params, bars)
    ok, acc = accepted(bars)
    want = f(acc)
    first = next(iter(want))
    for col, values in want.items():
        full = np.full(N, np.nan)
        full[ok] = values
        g = got[col]
        assert np.array_equal(np.isnan(g), np.isnan(full)), f"{col}: values on different bars"
        m = ~np.isnan(full)
        scale = np.maximum(np.abs(full[m]), 1.0)
        worst = np.max(np.abs(g[m] - full[m]) / scale)
        assert worst <= 1e-9, f"{col}: worst relative difference {worst}"
    np.testing.assert_array_equal(got["value"], got[first])


def test_flat_stretch_values_are_exact():
    bars = with_flats(random_walk(N, seed=4))
    v = series("Vortex", (14,), bars)
    assert np.all(v["plus"][330:360] == 0) and np.all(v["minus"][330:360] == 0)
    k = series("KasePermissionStochastic", (9, 3), bars)
    assert np.all(k["fast"][330:360] == 50) and np.all(k["slow"][330:360] == 50)
    st = series("Stochastic", (14, 3), bars)
    assert np.all(st["k"][330:360] == 50) and np.all(st["d"][330:360] == 50)
    r = series("Rwi", (8,), bars)
    assert np.all(np.isnan(r["high"][330:360])) and np.all(np.isnan(r["value"][330:360]))  # nothing to scale by
