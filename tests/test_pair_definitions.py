"""Pair statistics against their definitions written again with NumPy, and against statsmodels where the
member is a textbook statistic (OLS slope, ADF statistic, Granger F statistic).

Each type runs through the `tarvel_series` tool over a random walk and a reference series that follows
it with noise (cointegrated), with bars where the reference is missing (the type must skip them and
continue as if they had not happened) and a stretch where both series are flat.
"""

from __future__ import annotations

import numpy as np
import pytest
from series import random_walk, series

BARS = 400


def make_bars(seed: int = 7) -> dict[str, np.ndarray]:
    bars = random_walk(BARS, seed)
    rng = np.random.default_rng(seed + 1)
    ref = 0.6 * bars["close"] + 30 + np.cumsum(rng.standard_normal(BARS)) * 0.05 + rng.standard_normal(BARS) * 0.3
    bars["reference"] = ref
    return bars


@pytest.fixture(scope="module")
def bars() -> dict[str, np.ndarray]:
    return make_bars()


@pytest.fixture(scope="module")
def gappy() -> dict[str, np.ndarray]:
    """Missing references on some bars and a flat stretch of both series."""
    b = make_bars(11)
    b["reference"] = b["reference"].copy()
    b["close"] = b["close"].copy()
    b["reference"][[5, 40, 41, 90, 200]] = np.nan
    b["close"][300:340] = 100.0
    b["reference"][300:340] = 70.0
    for c in ("open", "high", "low"):
        b[c] = b[c].copy()
        b[c][300:340] = 100.0
    return b


def kept(b: dict[str, np.ndarray]) -> np.ndarray:
    return ~np.isnan(b["reference"])


def rolling(a: np.ndarray, r: np.ndarray, n: int, f) -> np.ndarray:
    """f over every window of n aligned values (NaN before the first full window)."""
    out = np.full(len(a), np.nan)
    for t in range(n - 1, len(a)):
        v = f(a[t - n + 1:t + 1], r[t - n + 1:t + 1])
        out[t] = np.nan if v is None else v
    return out


def returns(x: np.ndarray) -> np.ndarray:
    return x[1:] / x[:-1] - 1


def beta(a, b):
    vb = np.var(b)
    return 0.0 if vb == 0 else np.mean((a - a.mean()) * (b - b.mean())) / vb


def corr(a, b):
    va, vb = np.var(a), np.var(b)
    return 0.0 if va == 0 or vb == 0 else np.mean((a - a.mean()) * (b - b.mean())) / np.sqrt(va * vb)


def spread(a, b):
    return a - beta(a, b) * b


def noise(a, b):
    """Variation of a hedged spread below this is rounding: 1e-9 of the largest |a| + |beta b|."""
    return 1e-9 * np.max(np.abs(a) + np.abs(beta(a, b) * b))


def ar1(s, tiny=0.0):
    x, y = s[:-1], s[1:]
    sxx = np.sum((x - x.mean()) ** 2)
    return None if sxx <= len(x) * tiny ** 2 else np.sum((x - x.mean()) * (y - y.mean())) / sxx


def ranks(x):
    order = np.argsort(x, kind="stable")
    r = np.empty(len(x))
    sx = x[order]
    i = 0
    while i < len(x):
        j = i
        while j + 1 < len(x) and sx[j + 1] == sx[i]:
            j += 1
        r[order[i:j + 1]] = (i + j) / 2 + 1
        i = j + 1
    return r


def kendall(a, b):
    s = ta = tb = 0
    for i in range(len(a)):
        da, db = np.sign(a[i + 1:] - a[i]), np.sign(b[i + 1:] - b[i])
        s += np.sum(da * db)
        ta += np.count_nonzero(da)
        tb += np.count_nonzero(db)
    return 0.0 if ta == 0 or tb == 0 else s / np.sqrt(ta * tb)


def hurst(s, tiny=0.0):
    n = len(s)
    xs, ys = [], []
    for tau in range(1, n // 4 + 1):
        d = s[tau:] - s[:-tau]
        sd = np.std(d)
        if sd <= tiny:
            return None
        xs.append(np.log(tau))
        ys.append(np.log(sd))
    return np.polyfit(xs, ys, 1)[0]


def spread_z(a, b, p, z):
    la, lb = np.log(a), np.log(b)
    s = np.full(len(a), np.nan)
    for t in range(p - 1, len(a)):
        s[t] = la[t] - beta(la[t - p + 1:t + 1], lb[t - p + 1:t + 1]) * lb[t]
    out = np.full(len(a), np.nan)
    for t in range(p + z - 2, len(a)):
        w = s[t - z + 1:t + 1]
        sd = np.std(w)
        out[t] = 0.0 if sd == 0 else (s[t] - w.mean()) / sd
    return out


def variance_ratio(a, b, q):
    x = np.log(a) - np.log(b)
    n = len(x)
    mu = (x[-1] - x[0]) / (n - 1)
    one = np.sum((np.diff(x) - mu) ** 2) / (n - 1)
    many = np.sum((x[q:] - x[:-q] - q * mu) ** 2) / (n - q)
    return None if one == 0 else many / (q * one)


def lead_lag(a_hist, b_hist, w, m):
    def c(da, db):
        x = a_hist[len(a_hist) - da - w:len(a_hist) - da]
        y = b_hist[len(b_hist) - db - w:len(b_hist) - db]
        return corr(x, y)
    best = c(0, 0)
    for k in range(1, m + 1):
        for v in (c(0, k), c(k, 0)):
            if abs(v) > abs(best):
                best = v
    return best


def return_window(f, n):
    """f over the n - 1 returns of each window of n prices."""
    return lambda a, b: f(returns(a), returns(b))


def alpha(ra, rb, rf=0.0001):
    return ra.mean() - (rf + beta(ra, rb) * (rb.mean() - rf))


def treynor(ra, rb, rf=0.0001):
    bt = beta(ra, rb)
    return None if bt == 0 else (ra.mean() - rf) / bt


def info_ratio(ra, rb):
    d = ra - rb
    return None if np.std(d) == 0 else d.mean() / np.std(d)


WINDOWED = [
    ("Beta", (20,), 20, beta),
    ("BetaNeutralSpread", (20,), 20, lambda a, b: a[-1] - beta(a, b) * b[-1]),
    ("PearsonCorrelation", (20,), 20, corr),
    ("RollingCorrelation", (20,), 21, return_window(corr, 21)),
    ("RollingCovariance", (20,), 21, return_window(lambda x, y: np.cov(x, y, ddof=1)[0, 1], 21)),
    ("PairwiseBeta", (20,), 21, return_window(beta, 21)),
    ("Alpha", (20, 0.0001), 20, return_window(alpha, 20)),
    ("TreynorRatio", (20, 0.0001), 20, return_window(treynor, 20)),
    ("InformationRatio", (20,), 20, return_window(info_ratio, 20)),
    ("SpearmanCorrelation", (15,), 15, lambda a, b: corr(ranks(a), ranks(b))),
    ("KendallTau", (15,), 15, kendall),
    ("DistanceSsd", (20,), 20, lambda a, b: np.sum((a / a[0] - b / b[0]) ** 2)),
    ("SpreadAr1Coefficient", (25,), 25, lambda a, b: ar1(spread(a, b), noise(a, b))),
    ("OuHalfLife", (25,), 25,
     lambda a, b: (lambda p: None if p is None or p - 1 >= 0 else -np.log(2) / (p - 1))(ar1(spread(a, b), noise(a, b)))),
    ("SpreadHurst", (32,), 32, lambda a, b: hurst(spread(a, b), noise(a, b))),
    ("VarianceRatio", (30, 4), 30, lambda a, b: variance_ratio(a, b, 4)),
]


def aligned(b: dict[str, np.ndarray]) -> tuple[np.ndarray, np.ndarray, np.ndarray]:
    keep = kept(b)
    return b["close"][keep], b["reference"][keep], keep


def expand(values: np.ndarray, keep: np.ndarray) -> np.ndarray:
    out = np.full(len(keep), np.nan)
    out[keep] = values
    return out


def assert_close(ours: np.ndarray, want: np.ndarray, rel: float = 1e-9) -> None:
    differ = np.flatnonzero(np.isnan(ours) != np.isnan(want))
    assert differ.size == 0, f"a value on one side only at bars {differ[:8]}: ours {ours[differ[:3]]}, want {want[differ[:3]]}"
    m = ~np.isnan(want)
    scale = np.maximum(np.abs(want[m]), 1.0)
    err = np.abs(ours[m] - want[m]) / scale
    worst = int(np.argmax(err)) if err.size else 0
    assert err.size == 0 or err[worst] <= rel, f"bar {np.flatnonzero(m)[worst]}: ours {ours[m][worst]!r}, want {want[m][worst]!r}"


@pytest.mark.parametrize("name,params,n,f", WINDOWED, ids=[w[0] for w in WINDOWED])
@pytest.mark.parametrize("data", ["bars", "gappy"])
def test_windowed_members(name, params, n, f, data, request) -> None:
    b = request.getfixturevalue(data)
    a, r, keep = aligned(b)
    want = expand(rolling(a, r, n, f), keep)
    assert_close(series(name, params, b)["value"], want, rel=1e-9)


def test_flat_stretch_gives_the_stated_values(gappy) -> None:
    # The last bars of the flat stretch: both series constant over the whole window.
    t = 339
    assert series("Beta", (20,), gappy)["value"][t] == 0
    assert series("PearsonCorrelation", (20,), gappy)["value"][t] == 0
    assert series("SpearmanCorrelation", (20,), gappy)["value"][t] == 0
    assert series("KendallTau", (20,), gappy)["value"][t] == 0
    assert series("DistanceSsd", (20,), gappy)["value"][t] == 0
    assert series("PairSpreadZScore", (10, 10), gappy)["value"][t] == 0
    assert np.isnan(series("OuHalfLife", (20,), gappy)["value"][t])
    assert np.isnan(series("InformationRatio", (20,), gappy)["value"][t])
    bands = series("SpreadBollingerBands", (20, 2), gappy)
    assert bands["upper"][t] == bands["lower"][t] == bands["middle"][t] and bands["percent_b"][t] == 0.5


@pytest.mark.parametrize("data", ["bars", "gappy"])
def test_pair_spread_z_score(data, request) -> None:
    b = request.getfixturevalue(data)
    a, r, keep = aligned(b)
    assert_close(series("PairSpreadZScore", (20, 10), b)["value"], expand(spread_z(a, r, 20, 10), keep), rel=1e-9)


def test_spread_bollinger_bands(bars) -> None:
    a, r, keep = aligned(bars)
    got = series("SpreadBollingerBands", (20, 2), bars)
    for t in range(19, len(a)):
        s = spread(a[t - 19:t + 1], r[t - 19:t + 1])
        mid, sd = s.mean(), s.std()
        assert got["middle"][t] == pytest.approx(mid, rel=1e-9, abs=1e-9)
        assert got["upper"][t] == pytest.approx(mid + 2 * sd, rel=1e-9, abs=1e-9)
        assert got["lower"][t] == pytest.approx(mid - 2 * sd, rel=1e-9, abs=1e-9)
        assert got["percent_b"][t] == pytest.approx((s[-1] - (mid - 2 * sd)) / (4 * sd), rel=1e-7, abs=1e-7)


@pytest.mark.parametrize("data", ["bars", "gappy"])
def test_kalman_hedge_ratio(data, request) -> None:
    b = request.getfixturevalue(data)
    a, r, keep = aligned(b)
    delta, obs = 1e-4, 1e-3
    q = delta / (1 - delta)
    th, P = np.zeros(2), np.zeros((2, 2))
    want = np.full((len(a), 3), np.nan)
    for t in range(len(a)):
        if t > 0:
            P = P + q * np.eye(2)
        H = np.array([r[t], 1.0])
        e = a[t] - H @ th
        S = H @ P @ H + obs
        K = P @ H / S
        th = th + K * e
        P = P - np.outer(K, H @ P)
        want[t] = (th[0], th[1], e)
    got = series("KalmanHedgeRatio", (delta, obs), b)
    for k, col in enumerate(("hedge_ratio", "intercept", "spread")):
        assert_close(got[col], expand(want[:, k], keep), rel=1e-9)
    assert_close(got["value"], got["hedge_ratio"], rel=0)


@pytest.mark.parametrize("data", ["bars", "gappy"])
def test_lead_lag_cross_correlation(data, request) -> None:
    b = request.getfixturevalue(data)
    a, r, keep = aligned(b)
    w, m = 20, 3
    want = np.full(len(a), np.nan)
    for t in range(w + m - 1, len(a)):
        want[t] = lead_lag(a[:t + 1], r[:t + 1], w, m)
    got = series("LeadLagCrossCorrelation", (w, m), b)
    assert_close(got["value"], expand(want, keep), rel=1e-9)
    assert_close(got["correlation"], got["value"], rel=0)


@pytest.mark.parametrize("data", ["bars", "gappy"])
def test_relative_strength_ab(data, request) -> None:
    b = request.getfixturevalue(data)
    a, r, keep = aligned(b)
    ma, rp = 10, 14
    ratio = a / r
    change = np.concatenate(([0.0], np.diff(ratio)))
    up, down = np.maximum(change, 0), np.maximum(-change, 0)
    want = np.full((len(a), 3), np.nan)
    g, l = up[:rp].mean(), down[:rp].mean()
    for t in range(rp - 1, len(a)):
        if t >= rp:
            g = (g * (rp - 1) + up[t]) / rp
            l = (l * (rp - 1) + down[t]) / rp
        if t >= max(ma, rp) - 1:
            want[t] = (ratio[t], ratio[t - ma + 1:t + 1].mean(), 50.0 if g + l == 0 else 100 * g / (g + l))
    got = series("RelativeStrengthAB", (ma, rp), b)
    for k, col in enumerate(("ratio", "ratio_ma", "ratio_rsi")):
        assert_close(got[col], expand(want[:, k], keep), rel=1e-9)


# Textbook statistics against statsmodels.
sm = pytest.importorskip("statsmodels.api")
from statsmodels.tools.sm_exceptions import InfeasibleTestError  # noqa: E402
from statsmodels.tsa.stattools import adfuller, grangercausalitytests  # noqa: E402

pytestmark = pytest.mark.filterwarnings("ignore::FutureWarning", "ignore::RuntimeWarning")


@pytest.mark.parametrize("data", ["bars", "gappy"])
def test_cointegration_against_statsmodels(data, request) -> None:
    b = request.getfixturevalue(data)
    a, r, keep = aligned(b)
    n, lags = 60, 2
    got = series("Cointegration", (n, lags), b)
    want = np.full((len(a), 3), np.nan)
    for t in range(n - 1, len(a)):
        wa, wr = a[t - n + 1:t + 1], r[t - n + 1:t + 1]
        if np.var(wr) == 0:
            continue
        fit = sm.OLS(wa, sm.add_constant(wr)).fit()
        resid = fit.resid
        if np.all(resid == 0) or np.std(resid) < 1e-12:
            continue
        stat = adfuller(resid, maxlag=lags, regression="n", autolag=None)[0]
        want[t] = (fit.params[1], resid[-1], stat)
    for k, col in enumerate(("hedge_ratio", "spread", "adf_stat")):
        assert_close(got[col], expand(want[:, k], keep), rel=1e-9)
    assert_close(got["value"], got["hedge_ratio"], rel=0)


@pytest.mark.parametrize("data", ["bars", "gappy"])
def test_granger_causality_against_statsmodels(data, request) -> None:
    b = request.getfixturevalue(data)
    a, r, keep = aligned(b)
    n, lag = 40, 2
    want = np.full(len(a), np.nan)
    for t in range(n - 1, len(a)):
        x = np.column_stack([a[t - n + 1:t + 1], r[t - n + 1:t + 1]])
        if data == "gappy" and np.count_nonzero(x[:, 0] == 100.0) >= n // 2:
            want[t] = np.inf  # mostly flat: near-singular, the two guard differently; compared below
            continue
        try:
            res = grangercausalitytests(x, maxlag=[lag])
        except InfeasibleTestError:  # an exact fit: ours gives no value either
            continue
        want[t] = res[lag][0]["ssr_ftest"][0]
    ours, want = series("GrangerCausality", (n, lag), b)["value"], expand(want, keep)
    flat = np.isinf(want)
    assert not np.isinf(ours).any() and np.all(np.isnan(ours[flat]) | (np.abs(ours[flat]) < 1e6))
    ours[flat] = want[flat] = np.nan
    assert_close(ours, want, rel=1e-9)


def test_information_share_against_statsmodels_vecm_regressions(bars) -> None:
    a, r, keep = aligned(bars)
    n = 40
    la, lr = np.log(a), np.log(r)
    want = np.full(len(a), np.nan)
    for t in range(n + 1, len(a)):
        pa, pr = la[t - n - 1:t + 1], lr[t - n - 1:t + 1]
        X = sm.add_constant(np.column_stack([(pa - pr)[1:-1], np.diff(pa)[:-1], np.diff(pr)[:-1]]))
        fa, fr = sm.OLS(np.diff(pa)[1:], X).fit(), sm.OLS(np.diff(pr)[1:], X).fit()
        omega = np.cov(np.vstack([fa.resid, fr.resid]), bias=True)
        psi = np.array([fr.params[1], -fa.params[1]])
        total = psi @ omega @ psi
        first = (psi @ np.linalg.cholesky(omega)[:, 0]) ** 2 / total
        rev = np.linalg.cholesky(omega[::-1, ::-1])
        last = (psi[::-1] @ rev[:, 1]) ** 2 / total
        want[t] = (first + last) / 2
    assert_close(series("HasbrouckInformationShare", (n,), bars)["value"], expand(want, keep), rel=1e-9)
