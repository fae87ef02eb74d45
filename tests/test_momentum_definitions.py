"""Momentum oscillators against their definitions written again, independently, in a few lines of Python.

Each row names one of our types with its parameters and a reference function that computes the definition
bar by bar over the bars the type accepts (finite closes for close members, valid candles for candle
members). The test runs our type through the `tarvel_series` tool over three data sets (a random walk,
the same walk with unusable bars mixed in, and a walk with a flat stretch) and compares every bar.
Where the definition states the value over a constant window, the flat stretch must give it exactly.
"""

from __future__ import annotations

import math
from collections import deque
from dataclasses import dataclass
from typing import Callable

import numpy as np
import pytest
from series import random_walk, series

BARS = 600
NAN = math.nan


# ---------------------------------------------------------------------------------------------------------
# Streaming pieces of the reference definitions.

class Ema:
    """Alpha 2/(n+1), seeded with the mean of the first n inputs."""

    def __init__(self, n: int, alpha: float | None = None) -> None:
        self.n, self.alpha, self.seed, self.value = n, 2 / (n + 1) if alpha is None else alpha, [], None

    def push(self, x: float) -> float | None:
        if self.value is None:
            self.seed.append(x)
            if len(self.seed) == self.n:
                self.value = sum(self.seed) / self.n
            return self.value
        self.value = self.alpha * x + (1 - self.alpha) * self.value
        return self.value


class Wilder(Ema):
    def __init__(self, n: int) -> None:
        super().__init__(n, 1 / n)


class Window:
    """The last n values."""

    def __init__(self, n: int) -> None:
        self.n, self.q = n, deque(maxlen=n)

    def push(self, x: float) -> list[float] | None:
        self.q.append(x)
        return list(self.q) if len(self.q) == self.n else None


def mean(v: list[float]) -> float:
    """The mean; the value itself over a constant window."""
    return v[0] if min(v) == max(v) else sum(v) / len(v)


def sma(n: int):
    w = Window(n)
    return lambda x: (None if (v := w.push(x)) is None else mean(v))


def strength(up: float, down: float) -> float:
    return 50.0 if up + down == 0 else 100 * up / (up + down)


class RsiRef:
    def __init__(self, n: int) -> None:
        self.prev, self.g, self.l = None, Wilder(n), Wilder(n)

    def push(self, x: float) -> float | None:
        prev, self.prev = self.prev, x
        if prev is None:
            return None
        g, l = self.g.push(max(x - prev, 0)), self.l.push(max(prev - x, 0))
        return None if g is None else strength(g, l)


def chain(*stages):
    """Feeds each stage's value to the next; None ends the chain for this bar."""
    def push(x):
        for s in stages:
            if x is None:
                return None
            x = s(x)
        return x
    return push


def run(step: Callable, bars: dict[str, np.ndarray]) -> np.ndarray:
    out = []
    for i in range(len(bars["close"])):
        v = step({k: float(bars[k][i]) for k in ("open", "high", "low", "close", "volume")})
        out.append(NAN if v is None else v)
    return np.array(out)


def pstdev(v: list[float]) -> float:
    """Population standard deviation; 0 over a constant window."""
    m = mean(v)
    return math.sqrt(sum((a - m) ** 2 for a in v) / len(v))


def regression(v: list[float]) -> tuple[float, float, float]:
    """Slope, intercept at the oldest bar and r² of the least-squares line on 0 .. n-1."""
    n = len(v)
    xs = range(n)
    mx, my = (n - 1) / 2, sum(v) / n
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, v))
    sxx = sum((x - mx) ** 2 for x in xs)
    syy = sum((y - my) ** 2 for y in v)
    slope = sxy / sxx
    r2 = 0.0 if syy == 0 else sxy * sxy / (sxx * syy)
    return slope, my - slope * mx, r2


# ---------------------------------------------------------------------------------------------------------
# The definitions. Each returns a step function over one accepted bar (a dict of its prices).

def on_close(make):
    def build(*p):
        f = make(*p)
        return lambda bar: f(bar["close"])
    return build


@on_close
def cmo(n):
    prev, w = [None], Window(n)

    def step(x):
        p, prev[0] = prev[0], x
        if p is None or (v := w.push(x - p)) is None:
            return None
        up, down = sum(d for d in v if d > 0), -sum(d for d in v if d < 0)
        return 0.0 if up + down == 0 else 100 * (up - down) / (up + down)
    return step


@on_close
def connors_rsi(r, s, p):
    rsi1, rsi2, returns, state = RsiRef(r), RsiRef(s), deque(maxlen=p), {"prev": None, "streak": 0.0}

    def step(x):
        a, b = rsi1.push(x), None
        prev, state["prev"] = state["prev"], x
        if prev is not None:
            k = state["streak"]
            state["streak"] = max(k, 0) + 1 if x > prev else min(k, 0) - 1 if x < prev else 0.0
            b = rsi2.push(state["streak"])
            if prev != 0:
                returns.append((x - prev) / prev)
        if a is None or b is None or len(returns) < p:
            return None
        rank = 100 * sum(v < returns[-1] for v in returns) / p
        return (a + b + rank) / 3
    return step


@on_close
def laguerre_rsi(g):
    L = []

    def step(x):
        if not L:
            L.extend([x] * 4)
            return 50.0
        p = L[:]
        L[0] = (1 - g) * x + g * p[0]
        L[1] = -g * L[0] + p[0] + g * p[1]
        L[2] = -g * L[1] + p[1] + g * p[2]
        L[3] = -g * L[2] + p[2] + g * p[3]
        ds = [L[0] - L[1], L[1] - L[2], L[2] - L[3]]
        cu, cd = sum(d for d in ds if d > 0), -sum(d for d in ds if d < 0)
        return 50.0 if cu + cd <= 0 else min(100.0, max(0.0, 100 * cu / (cu + cd)))
    return step


@on_close
def disparity(n):
    s = sma(n)
    return lambda x: None if (m := s(x)) is None else (0.0 if m == 0 else 100 * (x - m) / m)


@on_close
def tsi(r, s):
    prev, num, den = [None], chain(Ema(r).push, Ema(s).push), chain(Ema(r).push, Ema(s).push)

    def step(x):
        p, prev[0] = prev[0], x
        if p is None:
            return None
        a, b = num(x - p), den(abs(x - p))
        return None if a is None or b is None else (0.0 if b == 0 else 100 * a / b)
    return step


@on_close
def fisher_transform(n):
    w, st = Window(n), {"v": 0.0, "f": 0.0}

    def step(x):
        if (v := w.push(x)) is None:
            return None
        hi, lo = max(v), min(v)
        l = 2 * (x - lo) / (hi - lo) - 1 if hi > lo else 0.0
        st["v"] = min(0.999, max(-0.999, 0.33 * l + 0.67 * st["v"]))
        st["f"] = 0.5 * math.log((1 + st["v"]) / (1 - st["v"])) + 0.5 * st["f"]
        return st["f"]
    return step


@on_close
def inverse_fisher(c):
    return lambda x: math.tanh(c * x)


@on_close
def trend_label(n):
    w = Window(n)

    def step(x):
        if (v := w.push(x)) is None:
            return None
        m = sum(v) / n
        s = sum((i - (n - 1) / 2) * (y - m) for i, y in enumerate(v))
        return 0.0 if abs(s) < 1e-9 * max(1.0, max(abs(y) for y in v)) else math.copysign(1.0, s)
    return step


@on_close
def dpo(n):
    s, w = sma(n), Window(n // 2 + 2)

    def step(x):
        m, v = s(x), w.push(x)
        return None if m is None or v is None else v[0] - m
    return step


@on_close
def rmi(a, b):
    w, g, l = Window(b + 1), Wilder(a), Wilder(a)

    def step(x):
        if (v := w.push(x)) is None:
            return None
        d = x - v[0]
        up, down = g.push(max(d, 0)), l.push(max(-d, 0))
        return None if up is None else strength(up, down)
    return step


def volume_rsi(n):
    prev, g, l = [None], Wilder(n), Wilder(n)

    def step(bar):
        p, prev[0] = prev[0], bar["close"]
        if p is None:
            return None
        v = bar["volume"]
        up, down = g.push(v if bar["close"] > p else 0.0), l.push(v if bar["close"] < p else 0.0)
        return None if up is None else strength(up, down)
    return step


@on_close
def anchored_rsi():
    st = {"prev": None, "g": 0.0, "l": 0.0}

    def step(x):
        p, st["prev"] = st["prev"], x
        if p is None:
            return None
        st["g"] += max(x - p, 0)
        st["l"] += max(p - x, 0)
        return strength(st["g"], st["l"])
    return step


@on_close
def fisher_rsi(n):
    r = RsiRef(n)

    def step(x):
        if (v := r.push(x)) is None:
            return None
        v = min(0.999, max(-0.999, (v - 50) / 50))
        return 0.5 * math.log((1 + v) / (1 - v))
    return step


@on_close
def adaptive_rsi(n):
    r, st = RsiRef(n), {"v": None}

    def step(x):
        if (v := r.push(x)) is None:
            return None
        st["v"] = x if st["v"] is None else st["v"] + abs(v - 50) / 50 * (x - st["v"])
        return st["v"]
    return step


@on_close
def rsx(n):
    a, st = 3 / (n + 2), {"prev": None, "k": 0, "m": [0.0] * 6, "s": [0.0] * 6}

    def smooth(s, v):
        for i in (0, 2, 4):
            s[i] = (1 - a) * s[i] + a * v
            s[i + 1] = a * s[i] + (1 - a) * s[i + 1]
            v = 1.5 * s[i] - 0.5 * s[i + 1]
        return v

    def step(x):
        p, st["prev"] = st["prev"], x
        if p is None:
            return None
        up, size = smooth(st["m"], x - p), smooth(st["s"], abs(x - p))
        st["k"] += 1
        if st["k"] < n:
            return None
        return 50.0 if size <= 0 else min(100.0, max(0.0, 50 * (up / size + 1)))
    return step


@on_close
def dynamic_momentum(n):
    closes, devs, changes, prev = Window(5), Window(10), Window(30), [None]

    def step(x):
        c = closes.push(x)
        d = None if c is None else devs.push(pstdev(c))
        p, prev[0] = prev[0], x
        ch = None if p is None else changes.push(x - p)
        if ch is None or d is None:
            return None
        mean = sum(d) / 10
        ratio = pstdev(c) / mean if mean > 0 else 1.0
        length = min(30, max(5, math.floor(n / ratio) if ratio > 0 else 30))
        last = ch[-length:]
        return strength(sum(v for v in last if v > 0), -sum(v for v in last if v < 0))
    return step


def roc(x, past):
    return 0.0 if past == 0 else 100 * (x - past) / past


@on_close
def coppock(a, b, w):
    wa, wb, wm = Window(a + 1), Window(b + 1), Window(w)
    weights = np.arange(1, w + 1)

    def step(x):
        va, vb = wa.push(x), wb.push(x)
        if va is None or vb is None or (v := wm.push(roc(x, va[0]) + roc(x, vb[0]))) is None:
            return None
        return float(np.dot(weights, v) / weights.sum())
    return step


@on_close
def pmo(a, b):
    st = {"prev": None, "e1": None, "e2": None}

    def step(x):
        p, st["prev"] = st["prev"], x
        if p is None:
            return None
        r = roc(x, p)
        if st["e1"] is None:
            st["e1"], st["e2"] = r, 10 * r
        else:
            st["e1"] += 2 / a * (r - st["e1"])
            st["e2"] += 2 / b * (10 * st["e1"] - st["e2"])
        return st["e2"]
    return step


@on_close
def derivative_oscillator(a, b, c, d):
    smoothed, signal = chain(RsiRef(a).push, Ema(b).push, Ema(c).push), sma(d)

    def step(x):
        s = smoothed(x)
        return None if s is None or (m := signal(s)) is None else s - m
    return step


def awesome(fast, slow):
    f, s = sma(fast), sma(slow)

    def ao(bar):
        m = (bar["high"] + bar["low"]) / 2
        a, b = f(m), s(m)
        return None if a is None or b is None else a - b
    return ao


def awesome_histogram(fast, slow, lag):
    ao, w = awesome(fast, slow), Window(lag + 1)
    return lambda bar: None if (v := ao(bar)) is None or (h := w.push(v)) is None else v - h[0]


def accelerator(a, b, c):
    ao, m = awesome(a, b), sma(c)
    return lambda bar: None if (v := ao(bar)) is None or (s := m(v)) is None else v - s


def volume_oscillator(fast, slow):
    f, s = sma(fast), sma(slow)

    def step(bar):
        a, b = f(bar["volume"]), s(bar["volume"])
        return None if a is None or b is None else (0.0 if b == 0 else 100 * (a - b) / b)
    return step


def ad_line():
    total = [0.0]

    def step(bar):
        h, l, c = bar["high"], bar["low"], bar["close"]
        if h > l:
            total[0] += bar["volume"] * ((c - l) - (h - c)) / (h - l)
        return total[0]
    return step


def chaikin_oscillator(fast, slow):
    adl, f, s = ad_line(), Ema(fast), Ema(slow)

    def step(bar):
        v = adl(bar)
        a, b = f.push(v), s.push(v)
        return None if a is None or b is None else a - b
    return step


def ad_oscillator():
    m = sma(14)

    def step(bar):
        o, h, l, c = bar["open"], bar["high"], bar["low"], bar["close"]
        return m(50.0 if h == l else 100 * ((h - o) + (c - l)) / (2 * (h - l)))
    return step


def ema_spread(percent: bool, with_signal: bool):
    """Apo, Ppo and their histograms: Ema(fast) - Ema(slow) (as a percentage of the slow one, 0 when it is
    0); the histograms less the Ema(signal) of that line, fed once the line exists."""
    @on_close
    def build(fast, slow, signal=1):
        f, s, sig = Ema(fast), Ema(slow), Ema(signal)

        def step(x):
            a, b = f.push(x), s.push(x)
            if a is None or b is None:
                return None
            line = (0.0 if b == 0 else 100 * (a - b) / b) if percent else a - b
            if not with_signal:
                return line
            g = sig.push(line)
            return None if g is None else line - g
        return step
    return build


@on_close
def elder_impulse(e, fast, slow, signal):
    ema, f, s, sig, st = Ema(e), Ema(fast), Ema(slow), Ema(signal), {"e": None, "h": None}

    def step(x):
        ev, a, b = ema.push(x), f.push(x), s.push(x)
        h = None
        if a is not None and b is not None and (g := sig.push(a - b)) is not None:
            h = a - b - g
        pe, ph = st["e"], st["h"]
        if ev is not None:
            st["e"] = ev
        if h is not None:
            st["h"] = h
        if None in (ev, h, pe, ph):
            return None
        return 1.0 if ev > pe and h > ph else -1.0 if ev < pe and h < ph else 0.0
    return step


@on_close
def stc(a, b, c, factor):
    f, s = Ema(b), Ema(c)
    count, warm = [0], max(c + 2 * a - 2, b + 2 * c - 2)

    def stochastic():
        w, st = Window(a), {"k": 50.0, "p": None}

        def push(x):
            if (v := w.push(x)) is None:
                return None
            if max(v) > min(v):
                st["k"] = 100 * (x - min(v)) / (max(v) - min(v))
            st["p"] = st["k"] if st["p"] is None else st["p"] + factor * (st["k"] - st["p"])
            return st["p"]
        return push
    second = chain(stochastic(), stochastic())

    def step(x):
        count[0] += 1
        p, q = f.push(x), s.push(x)
        v = None if p is None or q is None else second(p - q)
        return None if v is None or count[0] < warm else v
    return step


@on_close
def wave_pm(a, b):
    w, sq, count = Window(a), Window(b), [0]

    def step(x):
        count[0] += 1
        if (v := w.push(x)) is None:
            return None
        sd = pstdev(v)
        if (q := sq.push(sd * sd)) is None or count[0] < b + 2 * a - 1:
            return None
        ms = sum(q) / b
        return 0.0 if ms <= 0 else math.tanh(sd / math.sqrt(ms))
    return step


@on_close
def vhf(n):
    closes, path, prev = Window(n), Window(n), [None]

    def step(x):
        c = closes.push(x)
        p, prev[0] = prev[0], x
        if p is None or (d := path.push(abs(x - p))) is None:
            return None
        return 0.0 if sum(d) == 0 else (max(c) - min(c)) / sum(d)
    return step


def choppiness(n):
    w, prev = Window(n), [None]

    def step(bar):
        h, l, p = bar["high"], bar["low"], prev[0]
        tr = h - l if p is None else max(h - l, abs(h - p), abs(l - p))
        prev[0] = bar["close"]
        if (v := w.push((tr, h, l))) is None:
            return None
        span = max(x[1] for x in v) - min(x[2] for x in v)
        total = sum(x[0] for x in v)
        return 50.0 if span <= 0 or total <= 0 else 100 * math.log10(total / span) / math.log10(n)
    return step


def mass_index(e, s):
    e1, e2, w = Ema(e), Ema(e), Window(s)

    def step(bar):
        a = e1.push(bar["high"] - bar["low"])
        b = None if a is None else e2.push(a)
        if b is None:
            return None
        v = w.push(1.0 if b == 0 else a / b)
        return None if v is None else sum(v)
    return step


@on_close
def pfe(a, b):
    w, steps, ema, prev = Window(a + 1), Window(a), Ema(b), [None]

    def step(x):
        v = w.push(x)
        p, prev[0] = prev[0], x
        if p is not None:
            steps.push(math.hypot(x - p, 1))
        if v is None:
            return None
        net = x - v[0]
        sign = (net > 0) - (net < 0)
        return ema.push(sign * 100 * math.hypot(net, a) / sum(steps.q))
    return step


@on_close
def cti(n):
    w = Window(n)

    def step(x):
        if (v := w.push(x)) is None:
            return None
        slope, _, r2 = regression(v)
        return math.copysign(math.sqrt(r2), slope) if r2 > 0 else 0.0
    return step


@on_close
def trend_strength(n):
    w = Window(n)

    def step(x):
        if (v := w.push(x)) is None:
            return None
        slope, _, r2 = regression(v)
        return math.copysign(r2, slope) if r2 > 0 else 0.0
    return step


@on_close
def cfo(n):
    w = Window(n)

    def step(x):
        if (v := w.push(x)) is None:
            return None
        slope, intercept, _ = regression(v)
        return 0.0 if x == 0 else 100 * (x - (intercept + slope * (n - 1))) / x
    return step


@on_close
def tii(a, b):
    s, w = sma(a), Window(b)

    def step(x):
        if (m := s(x)) is None or (v := w.push(x - m)) is None:
            return None
        return strength(sum(d for d in v if d > 0), -sum(d for d in v if d < 0))
    return step


@on_close
def regime_label(a, b):
    lag, moves = Window(a + 1), Window(b)

    def step(x):
        if (v := lag.push(x)) is None or (m := moves.push(x - v[0])) is None:
            return None
        sd, move = pstdev(m), x - v[0]
        return 1.0 if move > sd else -1.0 if move < -sd else 0.0
    return step


@on_close
def rsi(n):
    return RsiRef(n).push


@on_close
def stoch_rsi(n, k):
    r, w = RsiRef(n), Window(k)

    def step(x):
        if (v := r.push(x)) is None or (q := w.push(v)) is None:
            return None
        # a range within rounding of 0 (the RSI over a flat market) counts as equal values
        return 50.0 if max(q) - min(q) <= 1e-9 else 100 * (v - min(q)) / (max(q) - min(q))
    return step


def lagged(compare):
    @on_close
    def build(n):
        w = Window(n + 1)
        return lambda x: None if (v := w.push(x)) is None else compare(x, v[0])
    return build


# ---------------------------------------------------------------------------------------------------------

@dataclass(frozen=True)
class Row:
    ours: str
    params: tuple[float, ...]
    reference: Callable
    candle: bool = False          # a candle member (skips invalid candles) rather than a close member
    flat: float | None = None     # the value the definition gives over a constant window, exactly
    rel: float = 1e-9

    def __str__(self) -> str:
        return f"{self.ours}{list(self.params)}"


ROWS = [
    Row("Rsi", (14,), rsi),
    Row("StochRsi", (14, 14), stoch_rsi, flat=50.0),
    Row("Mom", (10,), lagged(lambda x, p: x - p)),
    Row("Roc", (10,), lagged(roc)),
    Row("Rocp", (10,), lagged(lambda x, p: 0.0 if p == 0 else (x - p) / p)),
    Row("Rocr", (10,), lagged(lambda x, p: 0.0 if p == 0 else x / p)),
    Row("Rocr100", (10,), lagged(lambda x, p: 0.0 if p == 0 else 100 * x / p)),
    Row("Cmo", (14,), cmo, flat=0.0),
    Row("Cmo", (1,), cmo, flat=0.0),
    Row("ConnorsRsi", (3, 2, 20), connors_rsi),
    Row("LaguerreRsi", (0.5,), laguerre_rsi),
    Row("LaguerreRsi", (0.0,), laguerre_rsi),
    Row("DisparityIndex", (10,), disparity),
    Row("Tsi", (25, 13), tsi),
    Row("FisherTransform", (10,), fisher_transform),
    Row("InverseFisherTransform", (0.05,), inverse_fisher),
    Row("TrendLabel", (10,), trend_label, flat=0.0),
    Row("Dpo", (20,), dpo),
    Row("Dpo", (5,), dpo),
    Row("Rmi", (14, 5), rmi),
    Row("VolumeRsi", (14,), volume_rsi, candle=True),
    Row("AnchoredRsi", (), anchored_rsi),
    Row("FisherRsi", (14,), fisher_rsi),
    Row("AdaptiveRsi", (14,), adaptive_rsi),
    Row("Rsx", (14,), rsx),
    Row("DynamicMomentumIndex", (14,), dynamic_momentum, flat=50.0),
    Row("Coppock", (14, 11, 10), coppock),
    Row("Pmo", (35, 20), pmo),
    Row("DerivativeOscillator", (14, 5, 3, 9), derivative_oscillator),
    Row("AwesomeOscillator", (5, 34), awesome, candle=True),
    Row("AwesomeOscillatorHistogram", (5, 34, 1), awesome_histogram, candle=True),
    Row("AcceleratorOscillator", (5, 34, 5), accelerator, candle=True),
    Row("VolumeOscillator", (5, 20), volume_oscillator, candle=True),
    Row("ChaikinOscillator", (3, 10), chaikin_oscillator, candle=True),
    Row("AdOscillator", (), ad_oscillator, candle=True),
    Row("Apo", (5, 13), ema_spread(False, False)),
    Row("Ppo", (5, 13), ema_spread(True, False)),
    Row("MacdHistogram", (5, 13, 4), ema_spread(False, True)),
    Row("PpoHistogram", (5, 13, 4), ema_spread(True, True)),
    Row("PpoHistogram", (12, 26, 9), ema_spread(True, True)),
    Row("ElderImpulse", (13, 12, 26, 9), elder_impulse),
    Row("Stc", (10, 23, 50, 0.5), stc),
    Row("Stc", (12, 3, 5, 0.5), stc),
    Row("WavePm", (14, 100), wave_pm),
    Row("VerticalHorizontalFilter", (28,), vhf, flat=0.0),
    Row("ChoppinessIndex", (14,), choppiness, candle=True, flat=50.0),
    Row("MassIndex", (9, 25), mass_index, candle=True),
    Row("PolarizedFractalEfficiency", (10, 5), pfe),
    Row("CorrelationTrendIndicator", (20,), cti, flat=0.0),
    Row("TrendStrengthIndex", (20,), trend_strength, flat=0.0),
    Row("Cfo", (14,), cfo),
    Row("Tii", (30, 15), tii),
    Row("RegimeLabel", (20, 10), regime_label),
]


def walk() -> dict[str, np.ndarray]:
    return random_walk(BARS, seed=5)


def with_skipped_bars() -> dict[str, np.ndarray]:
    """Every 7th bar has a NaN close and every 11th is an invalid candle (high below low)."""
    bars = {k: v.copy() for k, v in walk().items()}
    bars["close"][3::7] = NAN
    bars["high"][5::11], bars["low"][5::11] = bars["low"][5::11] - 1, bars["high"][5::11] + 1
    return bars


FLAT = slice(200, 320)


def with_flat_stretch() -> dict[str, np.ndarray]:
    """120 bars whose open, high, low and close are all one price, with a constant volume."""
    bars = {k: v.copy() for k, v in walk().items()}
    level = bars["close"][FLAT.start - 1]
    for k in ("open", "high", "low", "close"):
        bars[k][FLAT] = level
    bars["volume"][FLAT] = 500.0
    return bars


DATA = {"walk": walk, "skipped": with_skipped_bars, "flat": with_flat_stretch}


def accepted(row: Row, bars: dict[str, np.ndarray]) -> np.ndarray:
    """Which bars the member uses: finite closes, or valid candles for candle members."""
    if not row.candle:
        return np.isfinite(bars["close"])
    o, h, l, c = bars["open"], bars["high"], bars["low"], bars["close"]
    finite = np.isfinite(o) & np.isfinite(h) & np.isfinite(l) & np.isfinite(c)
    with np.errstate(invalid="ignore"):
        return finite & (h >= l) & (o <= h) & (c <= h) & (o >= l) & (c >= l) & (bars["volume"] >= 0)


def expected(row: Row, bars: dict[str, np.ndarray]) -> np.ndarray:
    keep = accepted(row, bars)
    out = np.full(len(keep), NAN)
    out[keep] = run(row.reference(*row.params), {k: v[keep] for k, v in bars.items()})
    return out


@pytest.mark.parametrize("data", DATA)
@pytest.mark.parametrize("row", ROWS, ids=str)
def test_matches_definition(row: Row, data: str) -> None:
    bars = DATA[data]()
    ours = series(row.ours, row.params, bars)["value"]
    want = expected(row, bars)
    assert np.array_equal(np.isnan(ours), np.isnan(want)), (
        f"values on different bars: first ours {np.argmax(~np.isnan(ours))}, "
        f"reference {np.argmax(~np.isnan(want))}")
    have = ~np.isnan(want)
    assert have.any()
    a, b = ours[have], want[have]
    scale = np.maximum(np.abs(b), 1.0)
    worst = int(np.argmax(np.abs(a - b) / scale))
    assert abs(a[worst] - b[worst]) <= row.rel * scale[worst], (
        f"bar {np.flatnonzero(have)[worst]}: ours {a[worst]!r}, definition {b[worst]!r}")


@pytest.mark.parametrize("row", [r for r in ROWS if r.flat is not None], ids=str)
def test_flat_stretch_gives_the_stated_value_exactly(row: Row) -> None:
    ours = series(row.ours, row.params, with_flat_stretch())["value"]
    # the last 40 bars of the stretch: every window of these rows lies inside it by then
    tail = ours[FLAT.stop - 40:FLAT.stop]
    assert np.all(tail == row.flat), tail
