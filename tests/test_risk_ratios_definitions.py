"""The rolling risk ratios against their definitions written again with NumPy, window by window.

Each ratio runs through the `tarvel_series` tool over three inputs: random returns (or levels for the
level-based drawdown members), the same with skipped bars (NaN closes, which must leave the state
untouched), and a series with flat stretches, where the value must be exactly the one the definition
gives (0 for a window without variance or without losses). The NumPy side sees only the accepted
values and recomputes every window from scratch.
"""

from __future__ import annotations

import numpy as np
import pytest
from series import series

N = 1500


def bars_of(values: np.ndarray) -> dict[str, np.ndarray]:
    n = len(values)
    return {"time": np.arange(n, dtype=np.int64) * 60_000, "open": values, "high": values, "low": values,
            "close": values, "volume": np.ones(n)}


def returns(seed: int) -> np.ndarray:
    return np.random.default_rng(seed).normal(0.0005, 0.02, N)


def levels(seed: int) -> np.ndarray:
    return 100 * np.exp(np.cumsum(np.random.default_rng(seed).normal(0, 0.01, N)))


def with_gaps(x: np.ndarray) -> np.ndarray:
    y = x.copy()
    y[np.random.default_rng(5).random(len(y)) < 0.1] = np.nan
    return y


def with_flats(x: np.ndarray, flat: float) -> np.ndarray:
    y = x.copy()
    y[300:360] = flat
    y[700:740] = y[699]
    return y


# --- the definitions, one window (oldest first) at a time ------------------------------------------

def sample_var(w):
    return 0.0 if np.all(w == w[0]) else np.var(w, ddof=1)


def nz(num, den):
    return 0.0 if den == 0 else num / den


def quantile(w, q):
    return np.quantile(w, q, method="linear")


def level_dd(w):
    peak = np.maximum.accumulate(w)
    return np.where(peak > 0, (peak - w) / np.where(peak > 0, peak, 1), 0.0)


def compounded_dd(w):
    e = np.cumprod(1 + w)
    p = np.maximum.accumulate(np.concatenate(([1.0], e)))[1:]
    return (p - e) / p


def episodes(dd):
    depths, cur = [], 0.0
    for d in dd:
        if d > 0:
            cur = max(cur, d)
        elif cur > 0:
            depths.append(cur)
            cur = 0.0
    if cur > 0:
        depths.append(cur)
    return np.array(depths)


def sharpe(w, rf):
    v = sample_var(w)
    return 0.0 if v == 0 else (w.mean() - rf) / np.sqrt(v)


def sortino(w, t):
    return nz(w.mean() - t, np.sqrt(np.sum(np.minimum(w - t, 0) ** 2) / len(w)))


def omega(w, t):
    return nz(np.sum(np.maximum(w - t, 0)), np.sum(np.maximum(t - w, 0)))


def upside(w, mar):
    return nz(np.sum(np.maximum(w - mar, 0)) / len(w), np.sqrt(np.sum(np.minimum(w - mar, 0) ** 2) / len(w)))


def m2(w, rf, sd):
    return sharpe(w, rf) * sd + rf


def gain_loss(w):
    g, l = w[w > 0], w[w < 0]
    return 0.0 if len(g) == 0 or len(l) == 0 else g.mean() / -l.mean()


def k_ratio(w):
    n = len(w)
    if np.all(w[1:] == w[1]):
        return 0.0  # the path is a straight line: no residual
    y, x = np.cumsum(w), np.arange(n)
    slope, icpt = np.polyfit(x, y, 1)
    rss = np.sum((y - (icpt + slope * x)) ** 2)
    se = np.sqrt(rss / (n - 2) / np.sum((x - x.mean()) ** 2))
    return nz(slope, se * n)


def cvar(w, c):
    s = np.sort(w)
    last = int(np.floor((len(w) - 1) * (1 - c)))
    return max(-s[: last + 1].mean(), 0.0)


def tail(w):
    return nz(abs(quantile(w, 0.95)), abs(quantile(w, 0.05)))


def windowed(f, n):
    return lambda x: [f(x[i - n + 1: i + 1]) if i >= n - 1 else np.nan for i in range(len(x))]


def ulcer(n):
    def run(x):
        out = [np.nan] * len(x)
        dd = []
        for i in range(n - 1, len(x)):
            p = x[i - n + 1: i + 1].max()
            dd.append(100 * (p - x[i]) / p if p > 0 else 0.0)
            if len(dd) >= n:
                out[i] = np.sqrt(np.mean(np.square(dd[-n:])))
        return out
    return run


def recovery(x):
    out, e, p, mdd = [], 1.0, 1.0, 0.0
    for r in x:
        e *= 1 + r
        p = max(p, e)
        mdd = max(mdd, (p - e) / p)
        out.append(nz(e - 1, mdd))
    return out


RETURN_CASES = [
    ("SharpeRatio", (20, 0.0002), windowed(lambda w: sharpe(w, 0.0002), 20)),
    ("SortinoRatio", (20, 0.001), windowed(lambda w: sortino(w, 0.001), 20)),
    ("OmegaRatio", (15, 0.0), windowed(lambda w: omega(w, 0.0), 15)),
    ("UpsidePotentialRatio", (15, 0.001), windowed(lambda w: upside(w, 0.001), 15)),
    ("M2Measure", (20, 0.0001, 0.015), windowed(lambda w: m2(w, 0.0001, 0.015), 20)),
    ("KellyCriterion", (20,), windowed(lambda w: nz(w.mean(), sample_var(w)), 20)),
    ("WinRate", (10,), windowed(lambda w: np.mean(w > 0), 10)),
    ("ProfitFactor", (10,), windowed(lambda w: omega(w, 0.0), 10)),
    ("GainLossRatio", (10,), windowed(gain_loss, 10)),
    ("GainToPainRatio", (10,), windowed(lambda w: nz(w.sum(), -w[w < 0].sum()), 10)),
    ("Expectancy", (10,), windowed(lambda w: np.mean(w > 0) * (w[w > 0].mean() if (w > 0).any() else 0)
                                   - np.mean(w < 0) * (-w[w < 0].mean() if (w < 0).any() else 0), 10)),
    ("KRatio", (12,), windowed(k_ratio, 12)),
    ("ValueAtRisk", (20, 0.95), windowed(lambda w: max(-quantile(w, 1 - 0.95), 0.0), 20)),
    ("ConditionalValueAtRisk", (20, 0.9), windowed(lambda w: cvar(w, 0.9), 20)),
    ("TailRatio", (20,), windowed(tail, 20)),
    ("CommonSenseRatio", (20,), windowed(lambda w: tail(w) * omega(w, 0.0), 20)),
    ("CalmarRatio", (20,), windowed(lambda w: nz(w.mean(), compounded_dd(w).max()), 20)),
    ("SterlingRatio", (20,), windowed(lambda w: w.mean() / (compounded_dd(w).max() + 0.1), 20)),
    ("BurkeRatio", (20,), windowed(lambda w: nz(w.mean(), np.sqrt(np.sum(episodes(compounded_dd(w)) ** 2))), 20)),
    ("MartinRatio", (20,), windowed(lambda w: nz(w.mean(), np.sqrt(np.mean(compounded_dd(w) ** 2))), 20)),
    ("RecoveryFactor", (), recovery),
]

LEVEL_CASES = [
    ("MaxDrawdown", (20,), windowed(lambda w: level_dd(w).max(), 20)),
    ("PainIndex", (20,), windowed(lambda w: level_dd(w).mean(), 20)),
    ("AverageDrawdown", (20,), windowed(lambda w: (lambda e: e.mean() if len(e) else 0.0)(episodes(level_dd(w))), 20)),
    ("UlcerIndex", (14,), ulcer(14)),
]


def expected(f, x: np.ndarray) -> np.ndarray:
    """The definition over the accepted values, placed back on their bars (NaN on skipped bars)."""
    ok = ~np.isnan(x)
    out = np.full(len(x), np.nan)
    out[ok] = f(x[ok])
    return out


def compare(name, params, f, x):
    got = series(name, params, bars_of(x))["value"]
    want = expected(f, x)
    assert np.array_equal(np.isnan(got), np.isnan(want)), f"{name}: values on different bars"
    ok = ~np.isnan(want)
    scale = np.maximum(np.abs(want[ok]), 1.0)
    worst = np.max(np.abs(got[ok] - want[ok]) / scale)
    assert worst <= 1e-9, f"{name}: worst relative difference {worst}"
    return got, want


@pytest.mark.parametrize("case", RETURN_CASES, ids=lambda c: c[0])
@pytest.mark.parametrize("shape", ["random", "gaps", "flats"])
def test_return_ratios_match_their_definitions(case, shape):
    name, params, f = case
    x = {"random": returns(1), "gaps": with_gaps(returns(2)), "flats": with_flats(returns(3), 0.0)}[shape]
    got, want = compare(name, params, f, x)
    if shape == "flats" and name != "RecoveryFactor":
        # Windows inside the zero stretch: no variance, no loss, no drawdown: exactly the stated value.
        assert np.all(got[340:360] == want[340:360]), f"{name}: {got[340:360]}"


@pytest.mark.parametrize("case", LEVEL_CASES, ids=lambda c: c[0])
@pytest.mark.parametrize("shape", ["random", "gaps", "flats"])
def test_level_drawdowns_match_their_definitions(case, shape):
    name, params, f = case
    x = {"random": levels(1), "gaps": with_gaps(levels(2)), "flats": with_flats(levels(3), 100.0)}[shape]
    got, _ = compare(name, params, f, x)
    if shape == "flats":
        assert np.all(got[340:360] == 0), f"{name}: a flat window has no drawdown"


def test_sharpe_of_a_constant_window_is_exactly_zero():
    x = np.concatenate((returns(4)[:50], np.full(30, 0.013)))
    got = series("SharpeRatio", (10, 0.0), bars_of(x))["value"]
    assert np.all(got[59:] == 0.0)
