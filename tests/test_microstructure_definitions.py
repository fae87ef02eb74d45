"""Order-book, trade, derivatives and breadth measures against their definitions written again in NumPy.

One synthetic market drives every check: per bar a book, prints, a derivatives tick and a cross-section,
some bars without them, some books, prints and ticks that fail validation (the tool withholds them as a run
does), a few bars with a NaN close, and a flat stretch where book, prints, tick and snapshot repeat. The
definitions below are streamed print by print and bar by bar in plain Python and NumPy, independently of
the library's running sums.
"""

from __future__ import annotations

import math

import numpy as np
import pytest

from series import random_walk, series

N = 400
FLAT = range(200, 260)  # bars where every input repeats


def _market(seed: int = 7):
    rng = np.random.default_rng(seed)
    bars = random_walk(N, seed)
    mids = 100 + 0.25 * np.cumsum(rng.integers(-2, 3, N))
    books, prints, ticks, crosses, extra = [], [], [], [], []
    close = np.array(mids, dtype=float)
    for i in range(N):
        flat = i in FLAT
        mid = 100.0 if flat else float(mids[i])
        sections = []
        # book: 1-4 levels a side on quarter ticks; 10 % absent, 5 % crossed (invalid, withheld)
        book = None
        kind = rng.random()
        if flat or kind > 0.15:
            levels = 3 if flat else int(rng.integers(1, 5))
            bids = [(mid - 0.125 - 0.25 * k, 1.5 if flat else 0.5 * float(rng.integers(0, 6))) for k in range(levels)]
            asks = [(mid + 0.125 + 0.25 * k, 2.0 if flat else 0.5 * float(rng.integers(0, 6))) for k in range(levels)]
            book = (bids, asks)
        elif kind > 0.10:
            bids, asks = [(mid + 1, 1.0)], [(mid - 1, 1.0)]  # crossed
            sections.append("bids:" + ",".join(f"{p!r},{s!r}" for p, s in bids))
            sections.append("asks:" + ",".join(f"{p!r},{s!r}" for p, s in asks))
        if book:
            sections.append("bids:" + ",".join(f"{p!r},{s!r}" for p, s in book[0]))
            sections.append("asks:" + ",".join(f"{p!r},{s!r}" for p, s in book[1]))
        books.append(book)
        # prints: 0-3 a bar; sizes in halves (some 0); 5 % fail validation (price 0) and are dropped
        valid, written = [], []
        count = 2 if flat else (0 if rng.random() < 0.1 else int(rng.integers(1, 4)))
        for _ in range(count):
            if flat:
                p, s, side = 100.0, 1.0, 0
            else:
                p, s, side = mid + 0.25 * float(rng.integers(-2, 3)), 0.5 * float(rng.integers(0, 6)), int(rng.integers(0, 2))
                if rng.random() < 0.05:
                    p = 0.0
            written.append((p, s, side))
            if p > 0:
                valid.append((p, s, 1.0 if side == 0 else -1.0))
        if written:
            sections.append("trades:" + ",".join(f"{p!r},{s!r},{d}" for p, s, d in written))
        prints.append(valid)
        # tick: 10 % absent, 5 % invalid (index 0)
        tick = None
        kind = rng.random()
        if flat or kind > 0.15:
            if flat:
                tick = [1e-4, 100.0, 99.5, 100.5, 500.0, 2.0, 1.0, 3.0, 2.0, 1.0, 0.0]
            else:
                tick = [float(rng.normal(0, 1e-4)), mid * (1 + float(rng.normal(0, 1e-3))), mid,
                        mid * (1 + float(rng.normal(0, 2e-3))), 100.0 * float(rng.integers(0, 6)),
                        float(rng.integers(0, 4)), float(rng.integers(0, 4)), float(rng.integers(0, 4)),
                        float(rng.integers(0, 4)), float(rng.integers(0, 3)), float(rng.integers(0, 3))]
            sections.append("tick:" + ",".join(map(repr, tick)))
        elif kind > 0.10:
            sections.append("tick:0.0001,100.0,0.0,100.0,1.0,1.0,1.0,1.0,1.0,1.0,1.0")
        ticks.append(tick)
        # cross-section: 8 members; 10 % absent, 5 % empty
        cross = None
        kind = rng.random()
        if flat or kind > 0.10:
            members = 0 if (not flat and kind < 0.15) else 8
            cross = []
            for k in range(members):
                if flat:
                    cross.append((1.0 if k < 5 else -1.0, 10.0, k == 0, k == 7, k < 3, k < 6))
                else:
                    cross.append((float(rng.integers(-1, 2)), float(rng.integers(0, 20)), bool(rng.random() < 0.2),
                                  bool(rng.random() < 0.2), bool(rng.random() < 0.5), bool(rng.random() < 0.5)))
            sections.append("cross:" + ",".join(f"{c!r},{v!r},{int(h)},{int(lo)},{int(a)},{int(b)}"
                                                for c, v, h, lo, a, b in cross))
        crosses.append(cross)
        extra.append("|".join(sections))
        if i % 37 == 11 and not flat:
            close[i] = np.nan
    bars["close"] = close
    bars["open"] = bars["high"] = bars["low"] = np.where(np.isnan(close), 100.0, close)
    bars["reference"] = np.where(np.arange(N) % 13 == 0, 0.0, close / 2)
    bars["extra"] = extra
    return bars, books, prints, ticks, crosses


BARS, BOOKS, PRINTS, TICKS, CROSSES = _market()
NONE = math.nan


def _check(type_name, params, want, column="value", rtol=1e-9, atol=1e-12):
    got = series(type_name, params, BARS)[column]
    np.testing.assert_allclose(got, np.asarray(want, dtype=float), rtol=rtol, atol=atol, equal_nan=True,
                               err_msg=f"{type_name} {params}")
    return got


def _mid(book):
    return (book[0][0][0] + book[1][0][0]) / 2


def _imbalance(b, a):
    return (b - a) / (b + a) if b + a > 0 else 0.0


def _slope(levels, mid, side):
    if len(levels) < 2:
        return None
    x = np.array([side * (p - mid) for p, _ in levels])
    y = np.cumsum([s for _, s in levels])
    k = len(levels)
    den = k * np.sum(x * x) - np.sum(x) ** 2
    return 0.0 if den == 0 else (k * np.sum(x * y) - np.sum(x) * np.sum(y)) / den


def _book_members():
    out = {name: [] for name in ("spread", "top1", "full", "top2", "micro", "slope", "ofi")}
    events, previous = [], None
    for book in BOOKS:
        if book is None:
            for v in out.values():
                v.append(NONE)
            continue
        (bids, asks), mid = book, _mid(book)
        (pb, qb), (pa, qa) = bids[0], asks[0]
        out["spread"].append((pa - pb) / mid * 1e4)
        out["top1"].append(_imbalance(qb, qa))
        out["full"].append(_imbalance(sum(s for _, s in bids), sum(s for _, s in asks)))
        out["top2"].append(_imbalance(sum(s for _, s in bids[:2]), sum(s for _, s in asks[:2])))
        out["micro"].append((qb * pa + pb * qa) / (qb + qa) if qb + qa > 0 else mid)
        sb, sa = _slope(bids, mid, -1), _slope(asks, mid, 1)
        out["slope"].append(0.0 if sb is None or sa is None else (sb + sa) / 2)
        if previous is not None:
            (ppb, pqb), (ppa, pqa) = previous
            events.append(qb * (pb >= ppb) - pqb * (pb <= ppb) - (qa * (pa <= ppa) - pqa * (pa >= ppa)))
        previous = ((pb, qb), (pa, qa))
        out["ofi"].append(sum(events[-5:]) if len(events) >= 5 else NONE)
    return out


def test_book_members():
    want = _book_members()
    _check("QuotedSpread", (), want["spread"])
    _check("OrderBookImbalanceTop1", (), want["top1"])
    _check("OrderBookImbalanceFull", (), want["full"])
    _check("OrderBookImbalanceTopN", (2,), want["top2"])
    _check("Microprice", (), want["micro"])
    _check("DepthSlope", (), want["slope"])
    _check("OrderFlowImbalance", (5,), want["ofi"])


def _trade_members(n=8, amihud_n=6, units_per_bucket=3):
    names = ("signed", "cvd", "amihud", "pin", "imbalance", "autocorr", "roll", "vpin")
    out = {name: [] for name in names}
    every, total, ratios, previous, changes = [], 0.0, [], None, []
    buckets, open_units = [], [0, 0]
    for bar in PRINTS:
        if not bar:
            for v in out.values():
                v.append(NONE)
            continue
        for p, s, sign in bar:
            every.append((p, s, sign))
            total += sign * s
            if s > 0:
                if previous is not None:
                    ratios.append(abs(math.log(p / previous)) / (p * s))
                previous = p
            if len(every) > 1:
                changes.append(p - every[-2][0])
            for _ in range(round(s * 2)):  # half units; buckets of 1.5 are 3 of them
                open_units[0 if sign > 0 else 1] += 1
                if sum(open_units) == units_per_bucket:
                    buckets.append(abs(open_units[0] - open_units[1]) / units_per_bucket)
                    open_units = [0, 0]
        out["signed"].append(bar[-1][2] * bar[-1][1])
        out["cvd"].append(total)
        out["amihud"].append(np.mean(ratios[-amihud_n:]) if len(ratios) >= amihud_n else NONE)
        window = every[-n:]
        full = len(every) >= n
        signs = np.array([t[2] for t in window])
        buys = sum(t[1] for t in window if t[2] > 0)
        sells = sum(t[1] for t in window if t[2] < 0)
        out["pin"].append(abs(2 * np.sum(signs > 0) - n) / n if full else NONE)
        out["imbalance"].append(_imbalance(buys, sells) if full else NONE)
        out["autocorr"].append(np.sum(signs[1:] * signs[:-1]) / (n - 1) if full else NONE)
        if len(changes) >= n:
            d = np.array(changes[-n:])
            c = np.sum((d[1:] - d.mean()) * (d[:-1] - d.mean())) / (n - 1)
            out["roll"].append(2 * math.sqrt(-c) if c < 0 else (0.0 if c == 0 else NONE))
        else:
            out["roll"].append(NONE)
        out["vpin"].append(np.mean(buckets[-5:]) if buckets else NONE)
    return out


def test_trade_members():
    want = _trade_members()
    _check("SignedVolume", (), want["signed"])
    _check("CumulativeVolumeDelta", (), want["cvd"])
    _check("AmihudIlliquidity", (6,), want["amihud"])
    _check("Pin", (8,), want["pin"])
    _check("TradeImbalance", (8,), want["imbalance"])
    _check("TradeSignAutocorrelation", (8,), want["autocorr"])
    _check("RollMeasure", (8,), want["roll"], atol=1e-7)
    _check("Vpin", (1.5, 5), want["vpin"])


def _quote_members(n=4, kyle_n=6):
    out = {"effective": [], "realized": [], "kyle": []}
    queue, pairs, last_mid = [], [], None
    for i, bar in enumerate(PRINTS):
        book = BOOKS[i]
        mid = _mid(book) if book is not None else BARS["close"][i]
        if not bar or not (np.isfinite(mid) and mid > 0):
            for v in out.values():
                v.append(NONE)
            continue
        p, s, sign = bar[-1]
        out["effective"].append(2 * sign * (p - mid) / mid * 1e4)
        realized = NONE
        for p, s, sign in bar:
            queue.append((sign, p, mid))
            if len(queue) > n:
                s0, p0, m0 = queue.pop(0)
                realized = 2 * s0 * (p0 - mid) / m0 * 1e4
            if last_mid is not None:
                pairs.append((sign * s, mid - last_mid))
            last_mid = mid
        out["realized"].append(realized)
        if len(pairs) >= kyle_n:
            x, y = np.array(pairs[-kyle_n:]).T
            out["kyle"].append(np.sum((x - x.mean()) * (y - y.mean())) / np.sum((x - x.mean()) ** 2) if np.ptp(x) > 0 else NONE)
        else:
            out["kyle"].append(NONE)
    return out


def test_trade_and_quote_members():
    want = _quote_members()
    _check("EffectiveSpread", (), want["effective"])
    _check("RealizedSpread", (4,), want["realized"])
    _check("KylesLambda", (6,), want["kyle"])


def _tick_members(n=5, lag=3):
    keys = ("rate", "apr", "mean", "z", "basis", "term", "calendar", "ls", "taker", "oi_vol", "delta", "momentum",
            "divergence", "weighted", "net", "imbalance")
    out = {k: [] for k in keys}
    seen = []
    for t in TICKS:
        if t is None:
            for v in out.values():
                v.append(NONE)
            continue
        f, m, idx, fut, oi, long_, short, tb, ts, ll, sl = t
        seen.append(t)
        rates = np.array([x[0] for x in seen[-n:]])
        out["rate"].append(f)
        out["apr"].append(f * 1095)
        out["mean"].append(rates.mean() if len(seen) >= n else NONE)
        out["z"].append(NONE if len(seen) < n else (0.0 if np.ptp(rates) == 0 else (f - rates.mean()) / rates.std()))
        out["basis"].append((m - idx) / idx)
        out["term"].append((fut - idx) / idx)
        out["calendar"].append((fut - m) / m)
        out["ls"].append(long_ / short if short > 0 else 0.0)
        out["taker"].append(tb / ts if ts > 0 else 0.0)
        out["oi_vol"].append(oi / (tb + ts) if tb + ts > 0 else 0.0)
        out["delta"].append(oi - seen[-2][4] if len(seen) >= 2 else NONE)
        if len(seen) > lag:
            oi0, m0 = seen[-1 - lag][4], seen[-1 - lag][1]
            out["momentum"].append((oi - oi0) * 100 / oi0 if oi0 > 0 else 0.0)
            out["divergence"].append(((oi - oi0) / oi0 if oi0 > 0 else 0.0) - (m - m0) / m0)
        else:
            out["momentum"].append(NONE)
            out["divergence"].append(NONE)
        marks = np.array([x[1] for x in seen])
        interest = np.array([x[4] for x in seen])
        out["weighted"].append(np.sum(marks * interest) / np.sum(interest) if np.sum(interest) > 0 else m)
        out["net"].append(ll - sl)
        out["imbalance"].append(_imbalance(ll, sl))
    return out


def test_derivatives_members():
    want = _tick_members()
    _check("FundingRate", (), want["rate"])
    _check("FundingImpliedApr", (1095,), want["apr"])
    mean = _check("FundingRateMean", (5,), want["mean"])
    z = _check("FundingRateZScore", (5,), want["z"], atol=1e-7)
    _check("FundingBasis", (), want["basis"])
    _check("PerpetualPremiumIndex", (), want["basis"])
    _check("TermStructureBasis", (), want["term"])
    _check("CalendarSpread", (), want["calendar"])
    _check("LongShortRatio", (), want["ls"])
    _check("TakerBuySellRatio", (), want["taker"])
    _check("OiToVolumeRatio", (), want["oi_vol"])
    _check("OpenInterestDelta", (), want["delta"])
    _check("OpenInterestMomentum", (3,), want["momentum"])
    _check("OIPriceDivergence", (3,), want["divergence"])
    _check("OIWeighted", (), want["weighted"])
    _check("LiquidationFeatures", (), want["net"], column="net")
    _check("LiquidationFeatures", (), want["imbalance"], column="imbalance")
    # The flat stretch gives exactly the rate and exactly 0, not running-sum remainders.
    late_flat = list(FLAT)[10:]
    assert np.all(mean[late_flat] == 1e-4)
    assert np.all(z[late_flat] == 0.0)


def test_estimated_leverage_ratio_reads_the_reference():
    close, reference = BARS["close"], BARS["reference"]
    want = np.where(np.isnan(close), np.nan, np.where(reference > 0, close / np.where(reference > 0, reference, 1), 0.0))
    _check("EstimatedLeverageRatio", (), want)


def _breadth_members(n=5):
    keys = ("tick", "ratio", "trin", "updown", "ad", "mco", "msi", "hli", "thrust", "above")
    out = {k: [] for k in keys}
    ad = msi = 0.0
    fast = slow = None
    percents, shares = [], []
    thrust = None
    for cross in CROSSES:
        if cross is None:
            for v in out.values():
                v.append(NONE)
            continue
        c = np.array([m[0] for m in cross]) if cross else np.zeros(0)
        vol = np.array([m[1] for m in cross]) if cross else np.zeros(0)
        a, d = float(np.sum(c > 0)), float(np.sum(c < 0))
        uv, dv = float(np.sum(vol[c > 0])), float(np.sum(vol[c < 0]))
        nh, nl = sum(m[2] for m in cross), sum(m[3] for m in cross)
        out["tick"].append(a - d)
        out["ratio"].append(a / (d if d else 1))
        out["trin"].append((a / (d if d else 1)) / (max(uv, 1) / max(dv, 1)))
        out["updown"].append(uv / max(dv, 1))
        ad += a - d
        out["ad"].append(ad)
        r = (a - d) / ((a + d) if a + d else 1) * 1000
        if fast is None:
            fast = slow = r
        else:
            fast += 0.1 * (r - fast)
            slow += 0.05 * (r - slow)
        out["mco"].append(fast - slow)
        msi += fast - slow
        out["msi"].append(msi)
        percents.append(100 * nh / (nh + nl) if nh + nl else 0.0)
        out["hli"].append(np.mean(percents[-n:]) if len(percents) >= n else NONE)
        shares.append(a / ((a + d) if a + d else 1))
        if len(shares) == n:
            thrust = np.mean(shares)
        elif len(shares) > n:
            thrust = thrust + 2 / (n + 1) * (shares[-1] - thrust)
        out["thrust"].append(thrust if len(shares) >= n else NONE)
        out["above"].append(100 * sum(m[4] for m in cross) / len(cross) if cross else NONE)
    return out


def test_breadth_members_over_cross_sections():
    want = _breadth_members()
    _check("TickIndex", (), want["tick"])
    _check("AdvanceDeclineRatio", (), want["ratio"])
    _check("Trin", (), want["trin"])
    _check("UpDownVolumeRatio", (), want["updown"])
    _check("AdvanceDecline", (), want["ad"])
    _check("McClellanOscillator", (), want["mco"], atol=1e-9)
    _check("McClellanSummationIndex", (), want["msi"], atol=1e-7)
    hli = _check("HighLowIndex", (5,), want["hli"])
    _check("BreadthThrust", (5,), want["thrust"])
    _check("PercentAboveMa", (), want["above"])
    assert np.all(hli[list(FLAT)[10:]] == 50.0)  # one new high and one new low each flat bar


def test_flat_stretch_gives_the_defined_constants():
    late_flat = list(FLAT)[10:]
    for type_name, params, value in [("Pin", (8,), 1.0), ("TradeSignAutocorrelation", (8,), 1.0),
                                     ("AmihudIlliquidity", (6,), 0.0), ("RollMeasure", (8,), 0.0),
                                     ("TradeImbalance", (8,), 1.0), ("Vpin", (1.5, 5), 1.0)]:
        got = series(type_name, params, BARS)["value"][late_flat]
        assert np.all(got == value), (type_name, got)
    # equal signed sizes leave Kyle's lambda without a slope
    assert np.all(np.isnan(series("KylesLambda", (6,), BARS)["value"][late_flat]))
