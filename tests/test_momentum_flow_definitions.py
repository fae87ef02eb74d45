"""Range and candle oscillators and volume-flow members against their definitions written again in NumPy.

Each definition below is a direct transcription (loops and windows, no running sums), compared bar by
bar with our streaming type over three data sets: a random walk, the same walk with unusable bars
(a NaN close, a high below the low) that the type must skip as if they were absent, and the walk with a
flat stretch in which each oscillator must give exactly the value its definition gives there.
"""

from __future__ import annotations

from typing import Callable

import numpy as np
import pytest
from series import random_walk, series

N = 1200
FLAT = slice(300, 380)

Bars = dict[str, np.ndarray]


# ------------------------------------------------------------------------------------------------
# Data sets


def walk() -> Bars:
    return random_walk(N, seed=77)


def with_unusable_bars() -> Bars:
    b = {k: v.copy() for k, v in walk().items()}
    b["close"][5::11] = np.nan
    swap = np.arange(9, N, 17)
    b["high"][swap], b["low"][swap] = b["low"][swap], b["high"][swap].copy()
    b["volume"][13::29] = 0.0  # valid, but without volume
    return b


def with_flat_stretch() -> Bars:
    b = {k: v.copy() for k, v in walk().items()}
    level = b["close"][FLAT.start]
    for k in ("open", "high", "low", "close"):
        b[k][FLAT] = level
    return b


DATA = {"walk": walk, "unusable": with_unusable_bars, "flat": with_flat_stretch}


def usable(b: Bars) -> np.ndarray:
    o, h, l, c, v = b["open"], b["high"], b["low"], b["close"], b["volume"]
    with np.errstate(invalid="ignore"):
        return (np.isfinite(o) & np.isfinite(h) & np.isfinite(l) & np.isfinite(c) & np.isfinite(v) & (v >= 0)
                & (h >= l) & (o <= h) & (c <= h) & (o >= l) & (c >= l))


# ------------------------------------------------------------------------------------------------
# Building blocks of the definitions (NaN where there is no value)


def nan(n: int) -> np.ndarray:
    return np.full(n, np.nan)


def windows(x: np.ndarray, n: int):
    """(i, the window of the last n values ending at i) for every i with a full window."""
    for i in range(n - 1, len(x)):
        yield i, x[i + 1 - n:i + 1]


def sma(x: np.ndarray, n: int) -> np.ndarray:
    out = nan(len(x))
    for i, w in windows(x, n):
        out[i] = w.sum() / n
    return out


def rolling_sum(x: np.ndarray, n: int) -> np.ndarray:
    out = nan(len(x))
    for i, w in windows(x, n):
        out[i] = w.sum()
    return out


def ema(x: np.ndarray, n: int) -> np.ndarray:
    """Seeded with the mean of the first n values, alpha 2 / (n + 1); NaN inputs are waited for."""
    out = nan(len(x))
    start = int(np.argmax(~np.isnan(x)))
    a = 2 / (n + 1)
    for i in range(start + n - 1, len(x)):
        out[i] = x[start:i + 1].mean() if i == start + n - 1 else a * x[i] + (1 - a) * out[i - 1]
    return out


def wilder(x: np.ndarray, n: int, seed: int | None = None) -> np.ndarray:
    seed = n if seed is None else seed
    out = nan(len(x))
    start = int(np.argmax(~np.isnan(x)))
    for i in range(start + seed - 1, len(x)):
        out[i] = x[start:i + 1].mean() if i == start + seed - 1 else (out[i - 1] * (n - 1) + x[i]) / n
    return out


def previous(x: np.ndarray) -> np.ndarray:
    return np.concatenate(([np.nan], x[:-1]))


def ratio(num: np.ndarray, den: np.ndarray, zero: float) -> np.ndarray:
    """num / den, `zero` where den is 0 (NaN stays NaN)."""
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(den == 0, zero, num / den)


def share(up: np.ndarray, down: np.ndarray, scale: float) -> np.ndarray:
    return ratio(scale * up, up + down, scale / 2)


def channel_index(tp: np.ndarray, centre: np.ndarray, n: int) -> np.ndarray:
    out = nan(len(tp))
    for i, w in windows(tp, n):
        if np.isnan(centre[i]):
            continue
        md = np.abs(w - centre[i]).mean()
        out[i] = 0.0 if np.ptp(w) == 0 or md == 0 else (tp[i] - centre[i]) / (0.015 * md)
    return out


def location(c: np.ndarray, h: np.ndarray, l: np.ndarray) -> np.ndarray:
    return ratio((c - l) - (h - c), h - l, 0.0)


# ------------------------------------------------------------------------------------------------
# The definitions, over usable bars only: (o, h, l, c, v) -> values


def cci(n):
    def f(o, h, l, c, v):
        tp = (h + l + c) / 3
        return channel_index(tp, sma(tp, n), n)
    return f


def adaptive_cci(n):
    def f(o, h, l, c, v):
        tp = (h + l + c) / 3
        centre = nan(len(tp))
        for i, w in windows(tp, n):
            if i == n - 1:
                centre[i] = w.mean()
                continue
            path = np.abs(np.diff(w)).sum()
            er = 0.0 if path == 0 else min(abs(w[-1] - w[0]) / path, 1.0)
            sc = er * (2 / 3 - 2 / 31) + 2 / 31
            centre[i] = centre[i - 1] + sc * sc * (tp[i] - centre[i - 1])
        return channel_index(tp, centre, n)
    return f


def stochastic(x: np.ndarray, n: int, scale: float = 100) -> np.ndarray:
    out = nan(len(x))
    for i, w in windows(x, n):
        if np.isnan(w).any():
            continue
        out[i] = scale / 2 if np.ptp(w) == 0 else scale * (x[i] - w.min()) / np.ptp(w)
    return out


def stochastic_cci(n):
    return lambda o, h, l, c, v: stochastic(cci(n)(o, h, l, c, v), n)


def williams_r(n):
    def f(o, h, l, c, v):
        out = nan(len(c))
        for i in range(n - 1, len(c)):
            hh, ll = h[i + 1 - n:i + 1].max(), l[i + 1 - n:i + 1].min()
            out[i] = -50.0 if hh == ll else -100 * (hh - c[i]) / (hh - ll)
        return out
    return f


def ultimate(a, b, cc):
    def f(o, h, l, c, v):
        pc = previous(c)
        tl = np.fmin(l, pc)
        bp, tr = c - tl, np.fmax(h, pc) - tl
        bp[0] = tr[0] = np.nan
        terms = [ratio(rolling_sum(bp, p), rolling_sum(tr, p), 0.5) for p in sorted((a, b, cc))]
        return 100 * (4 * terms[0] + 2 * terms[1] + terms[2]) / 7
    return f


def imi(n):
    return lambda o, h, l, c, v: share(rolling_sum(np.maximum(c - o, 0), n), rolling_sum(np.maximum(o - c, 0), n), 100)


def qstick(n):
    return lambda o, h, l, c, v: sma(c - o, n)


def true_range(h, l, c):
    pc = previous(c)
    tr = np.fmax(h, pc) - np.fmin(l, pc)
    tr[0] = h[0] - l[0]
    return tr


def pgo(n):
    return lambda o, h, l, c, v: ratio(c - sma(c, n), ema(true_range(h, l, c), n), 0.0)


def heikin_ashi_oscillator(n):
    def f(o, h, l, c, v):
        ha_c = (o + h + l + c) / 4
        ha_o = np.empty(len(c))
        ha_o[0] = (o[0] + c[0]) / 2
        for i in range(1, len(c)):
            ha_o[i] = (ha_o[i - 1] + ha_c[i - 1]) / 2
        return sma(ha_c - ha_o, n)
    return f


def projection_oscillator(n):
    def f(o, h, l, c, v):
        out = nan(len(c))
        x = np.arange(n, dtype=float)
        for i in range(n - 1, len(c)):
            hw, lw = h[i + 1 - n:i + 1], l[i + 1 - n:i + 1]
            sh = np.polyfit(x, hw, 1)[0] if n > 1 else 0.0
            sl = np.polyfit(x, lw, 1)[0] if n > 1 else 0.0
            upper = (hw + sh * (n - 1 - x)).max()
            lower = (lw + sl * (n - 1 - x)).min()
            out[i] = 50.0 if upper == lower else 100 * (c[i] - lower) / (upper - lower)
        return out
    return f


def smi(a, b, cc):
    def f(o, h, l, c, v):
        hh, ll = nan(len(c)), nan(len(c))
        for i in range(a - 1, len(c)):
            hh[i], ll[i] = h[i + 1 - a:i + 1].max(), l[i + 1 - a:i + 1].min()
        d = ema(ema(c - (hh + ll) / 2, b), cc)
        r = ema(ema(hh - ll, b), cc)
        return ratio(100 * d, 0.5 * r, 0.0)
    return f


def rvi(n):
    def f(o, h, l, c, v):
        wts = np.array([1, 2, 2, 1]) / 6
        body, rng = nan(len(c)), nan(len(c))
        for i in range(3, len(c)):
            body[i] = wts @ (c - o)[i - 3:i + 1]
            rng[i] = wts @ (h - l)[i - 3:i + 1]
        return ratio(rolling_sum(body, n), rolling_sum(rng, n), 0.0)
    return f


def relative_volatility(c, a):
    sd = nan(len(c))
    for i, w in windows(c, a):
        sd[i] = w.std()
    pc = previous(c)
    up = wilder(np.where(c > pc, sd, 0.0) + 0 * sd, a)
    down = wilder(np.where(c < pc, sd, 0.0) + 0 * sd, a)
    return share(up, down, 100)


def inertia(a, b):
    def f(o, h, l, c, v):
        r = relative_volatility(c, a)
        out = nan(len(c))
        x = np.arange(b, dtype=float)
        for i, w in windows(r, b):
            if not np.isnan(w).any():
                slope, icpt = np.polyfit(x, w, 1)
                out[i] = icpt + slope * (b - 1)
        return out
    return f


def de_marker(n):
    def f(o, h, l, c, v):
        up = np.maximum(h - previous(h), 0)
        down = np.maximum(previous(l) - l, 0)
        return share(rolling_sum(up, n), rolling_sum(down, n), 1)
    return f


def td_pressure(n):
    def f(o, h, l, c, v):
        p = v * ratio(c - o, h - l, 0.0)
        return share(rolling_sum(np.maximum(p, 0), n), rolling_sum(np.maximum(-p, 0), n), 100)
    return f


def td_rei(n):
    def f(o, h, l, c, v):
        counted, absolute = nan(len(c)), nan(len(c))
        for i in range(8, len(c)):
            up, down = h[i] - h[i - 2], l[i] - l[i - 2]
            first = h[i - 2] >= c[i - 7] or h[i - 2] >= c[i - 8] or h[i] >= l[i - 5] or h[i] >= l[i - 6]
            second = l[i - 2] <= c[i - 7] or l[i - 2] <= c[i - 8] or l[i] <= h[i - 5] or l[i] <= h[i - 6]
            counted[i] = up + down if first and second else 0.0
            absolute[i] = abs(up) + abs(down)
        return ratio(100 * rolling_sum(counted, n), rolling_sum(absolute, n), 0.0)
    return f


def close_vs_open(o, h, l, c, v):
    return ratio(c - o, o, 0.0)


def body_size(o, h, l, c, v):
    return ratio(np.abs(c - o), h - l, 0.0)


def wick_ratio(o, h, l, c, v):
    return ratio((h - np.maximum(o, c)) - (np.minimum(o, c) - l), h - l, 0.0)


def cumulative(steps: np.ndarray, start: float = 0.0) -> np.ndarray:
    return start + np.cumsum(steps)


def volume_index(rising: bool):
    def f(o, h, l, c, v):
        out = np.empty(len(c))
        out[0] = 1000.0
        for i in range(1, len(c)):
            counts = v[i] > v[i - 1] if rising else v[i] < v[i - 1]
            move = counts and c[i - 1] != 0
            out[i] = out[i - 1] + (out[i - 1] * ((c[i] - c[i - 1]) / c[i - 1]) if move else 0.0)
        return out
    return f


def vpt(o, h, l, c, v):
    steps = v * ratio(c - previous(c), previous(c), 0.0)
    steps[0] = 0
    return cumulative(steps)


def intraday_intensity(o, h, l, c, v):
    return v * location(c, h, l)


def market_facilitation(o, h, l, c, v):
    return np.where(v == 0, np.nan, (h - l) / np.where(v == 0, 1, v))


def wad(o, h, l, c, v):
    pc = previous(c)
    step = np.where(c > pc, c - np.fmin(l, pc), np.where(c < pc, c - np.fmax(h, pc), 0.0))
    out = cumulative(np.where(np.isnan(pc), 0.0, step))
    out[0] = np.nan
    return out


def obv(o, h, l, c, v):
    pc = previous(c)
    return cumulative(np.where(c > pc, v, np.where(c < pc, -v, 0.0)))


def adl(o, h, l, c, v):
    return cumulative(v * location(c, h, l))


def chaikin_money_flow(n):
    def f(o, h, l, c, v):
        vol = rolling_sum(v, n)
        return np.where(vol == 0, np.nan, rolling_sum(v * location(c, h, l), n) / np.where(vol == 0, 1, vol))
    return f


def mfi(n):
    def f(o, h, l, c, v):
        tp = (h + l + c) / 3
        ptp = previous(tp)
        pos = np.where(tp > ptp, tp * v, 0.0)
        neg = np.where(tp < ptp, tp * v, 0.0)
        pos[0] = neg[0] = np.nan
        p, q = rolling_sum(pos, n), rolling_sum(neg, n)
        with np.errstate(divide="ignore", invalid="ignore"):
            return np.where(q == 0, np.where(p == 0, 50.0, 100.0), 100 - 100 / (1 + p / q))
    return f


def force_index(n):
    return lambda o, h, l, c, v: ema(v * (c - previous(c)), n)


def ease_of_movement(n):
    def f(o, h, l, c, v):
        mid = (h + l) / 2
        rng = h - l
        with np.errstate(divide="ignore", invalid="ignore"):
            emv = np.where((v == 0) | (rng == 0), 0.0, (mid - previous(mid)) * rng * (10_000 / v))
        emv[0] = np.nan
        return sma(emv, n)
    return f


def kvo(fast, slow):
    def f(o, h, l, c, v):
        s = h + l + c
        dm = h - l
        force = nan(len(c))
        cm, trend = dm[0], 0
        for i in range(1, len(c)):
            t = 1 if s[i] > s[i - 1] else -1
            cm = cm + dm[i] if t == trend else dm[i - 1] + dm[i]
            trend = t
            force[i] = 0.0 if cm == 0 else v[i] * abs(2 * (dm[i] / cm - 1)) * t * 100
        return ema(force, fast) - ema(force, slow)
    return f


def vzo(n):
    def f(o, h, l, c, v):
        signed = np.sign(c - previous(c)) * v
        vol = v.copy()
        vol[0] = np.nan
        return ratio(100 * ema(signed, n), ema(vol, n), 0.0)
    return f


def tsv(n):
    return lambda o, h, l, c, v: rolling_sum(v * (c - previous(c)), n)


def twiggs(n):
    def f(o, h, l, c, v):
        pc = previous(c)
        th, tl = np.fmax(h, pc), np.fmin(l, pc)
        flow = v * ratio((c - tl) - (th - c), th - tl, 0.0)
        vol = v.copy()
        flow[0] = vol[0] = np.nan  # from the second candle
        return ratio(wilder(flow, n), wilder(vol, n), 0.0)
    return f


def trade_volume_index(tick):
    def f(o, h, l, c, v):
        out = nan(len(c))
        direction, total = 0.0, 0.0
        for i in range(1, len(c)):
            change = c[i] - c[i - 1]
            direction = 1.0 if change > tick else -1.0 if change < -tick else direction
            total += direction * v[i]
            out[i] = total
        return out
    return f


def demand_index(n):
    def f(o, h, l, c, v):
        wc = (h + l + 2 * c) / 4
        pwc = previous(wc)
        two_bar = np.fmax(h, previous(h)) - np.fmin(l, previous(l))
        vol = v.copy()
        two_bar[0] = vol[0] = np.nan
        mean_v, mean_r = sma(vol, n), sma(two_bar, n)
        base = np.fmin(wc, pwc)
        change = ratio(wc - pwc, np.where(base > 0, base, 0), 0.0)
        vr = ratio(v, mean_v, 0.0)
        k = ratio(3 * wc * np.abs(change), mean_r, 0.0)
        damped = vr / np.exp(np.minimum(k, 88))
        buy = wilder(np.where(np.isnan(mean_v), np.nan, np.where(change > 0, vr, damped)), n, 1)
        sell = wilder(np.where(np.isnan(mean_v), np.nan, np.where(change > 0, damped, vr)), n, 1)
        with np.errstate(divide="ignore", invalid="ignore"):
            return np.where(sell > buy, -100 * (1 - buy / sell), np.where(buy == 0, 0.0, 100 * (1 - sell / buy)))
    return f


def better_volume(n):
    def f(o, h, l, c, v):
        r = h - l
        climax = v * r
        with np.errstate(divide="ignore"):
            churn = np.where(v == 0, 0.0, np.where(r == 0, np.inf, v / np.where(r == 0, 1, r)))
        out = nan(len(c))
        for i in range(n - 1, len(c)):
            s = slice(i + 1 - n, i + 1)
            is_climax = climax[i] > 0 and climax[i] == climax[s].max()
            is_churn = churn[i] > 0 and churn[i] == churn[s].max()
            out[i] = (5 if is_climax and is_churn else (2 if c[i] >= o[i] else 3) if is_climax else 4 if is_churn
                      else 1 if v[i] == v[s].min() else 0)
        return out
    return f


# ------------------------------------------------------------------------------------------------

# The value over windows of equal prices (and their run-up), where the definition fixes one.
FLAT_VALUES = {
    "Cci": 0, "AdaptiveCci": 0, "StochasticCci": 50, "WilliamsR": -50, "UltimateOscillator": 50,
    "IntradayMomentumIndex": 50, "Qstick": 0, "Pgo": 0, "ProjectionOscillator": 50,
    "Rvi": 0, "TdDeMarker": 0.5, "TdPressure": 50, "TdRei": 0, "CloseVsOpen": 0, "BodySizePct": 0, "WickRatio": 0,
    "IntradayIntensity": 0, "ChaikinMoneyFlow": 0, "Mfi": 50, "EaseOfMovement": 0, "Tsv": 0,
}

CASES: list[tuple[str, tuple[float, ...], Callable]] = [
    ("Cci", (14,), cci(14)),
    ("AdaptiveCci", (10,), adaptive_cci(10)),
    ("StochasticCci", (10,), stochastic_cci(10)),
    ("WilliamsR", (14,), williams_r(14)),
    ("UltimateOscillator", (14, 5, 9), ultimate(14, 5, 9)),
    ("IntradayMomentumIndex", (14,), imi(14)),
    ("Qstick", (8,), qstick(8)),
    ("Pgo", (14,), pgo(14)),
    ("HeikinAshiOscillator", (6,), heikin_ashi_oscillator(6)),
    ("ProjectionOscillator", (10,), projection_oscillator(10)),
    ("ProjectionOscillator", (1,), projection_oscillator(1)),
    ("Smi", (10, 3, 3), smi(10, 3, 3)),
    ("Rvi", (10,), rvi(10)),
    ("Inertia", (10, 14), inertia(10, 14)),
    ("TdDeMarker", (13,), de_marker(13)),
    ("TdPressure", (5,), td_pressure(5)),
    ("TdRei", (5,), td_rei(5)),
    ("CloseVsOpen", (), close_vs_open),
    ("BodySizePct", (), body_size),
    ("WickRatio", (), wick_ratio),
    ("Obv", (), obv),
    ("Adl", (), adl),
    ("Pvi", (), volume_index(True)),
    ("Nvi", (), volume_index(False)),
    ("VolumePriceTrend", (), vpt),
    ("IntradayIntensity", (), intraday_intensity),
    ("MarketFacilitationIndex", (), market_facilitation),
    ("Wad", (), wad),
    ("ChaikinMoneyFlow", (20,), chaikin_money_flow(20)),
    ("Mfi", (14,), mfi(14)),
    ("ForceIndex", (13,), force_index(13)),
    ("EaseOfMovement", (14,), ease_of_movement(14)),
    ("Kvo", (34, 55), kvo(34, 55)),
    ("Vzo", (14,), vzo(14)),
    ("Tsv", (13,), tsv(13)),
    ("TwiggsMoneyFlow", (21,), twiggs(21)),
    ("TradeVolumeIndex", (0.05,), trade_volume_index(0.05)),
    ("DemandIndex", (10,), demand_index(10)),
    ("BetterVolume", (8,), better_volume(8)),
]


@pytest.mark.parametrize("data", list(DATA))
@pytest.mark.parametrize("type_name,params,definition", CASES, ids=[f"{t}{list(p)}" for t, p, _ in CASES])
def test_matches_definition(type_name: str, params: tuple[float, ...], definition: Callable, data: str) -> None:
    bars = DATA[data]()
    ours = series(type_name, params, bars)["value"]
    ok = usable(bars)
    expected = nan(N)
    expected[ok] = definition(*(bars[k][ok] for k in ("open", "high", "low", "close", "volume")))
    assert np.array_equal(np.isnan(ours), np.isnan(expected)), (
        f"values on different bars: first differing bar {int(np.argmax(np.isnan(ours) != np.isnan(expected)))}")
    both = ~np.isnan(ours)
    a, b = ours[both], expected[both]
    scale = np.maximum(np.maximum(np.abs(a), np.abs(b)), 1.0)
    worst = int(np.argmax(np.abs(a - b) / scale))
    assert abs(a[worst] - b[worst]) <= 1e-9 * scale[worst], f"bar {np.flatnonzero(both)[worst]}: {a[worst]!r} vs {b[worst]!r}"
    if data == "flat" and type_name in FLAT_VALUES:
        # well inside the stretch every window is flat: the value the definition gives there, exactly
        assert np.all(ours[FLAT.start + 70:FLAT.stop] == FLAT_VALUES[type_name])
