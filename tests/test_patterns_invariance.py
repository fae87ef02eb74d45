"""Two transformations of the prices whose effect on every signal is known in advance.

Scaling. Every pattern gives the same signals when all prices are multiplied by a power of two.

Such a scaling is exact in binary floating point, and each pattern's rule compares prices, their
differences and fixed fractions or ratios of them, so the rule gives bar for bar the same answer on the
scaled candles, as long as nothing overflows or falls into the subnormal numbers on the way. Scaled near
the top of the doubles, a sum of two prices (the midpoint of a body, the mean of five bodies) would
overflow when computed directly; scaled towards the bottom of the normal numbers, nothing may be lost.
Each member runs on the data its definition check uses (where it fires in every form), and the candle
members also on wide candles whose bodies are about half their price, so that a sum of bodies crosses the
largest double at the top scale.

Mirroring. Turning the candles upside down (each price x becomes K - x, so that highs become lows) turns
a symmetric pattern's bullish form into its bearish form, a pattern with one form into its mirror image
(a hammer into an inverted hammer), and leaves a doji a doji. The prices lie on binary ticks well below
K, so K - x is exact and every difference and midpoint is mirrored exactly. The patterns whose published
form has no mirror image (the gap side-by-side white lines, the three stars in the south, the neck
lines...) and the chart patterns, whose level tolerance is a fraction of the price itself, are left out.
"""

from __future__ import annotations

import functools
import math

import numpy as np
import pytest
import test_chart_patterns_definitions as chart
import test_patterns_definitions as candle
from series import series

PRICES = ("open", "high", "low", "close")
TOP = 1.5e308  # the highest price after scaling up: (1 + 0.05) x TOP, the swing threshold, stays finite
LOW_EXPONENT = -1000  # prices about 100 and their 1/256 ticks stay normal numbers


def scaled(bars: dict[str, np.ndarray], exponent: int) -> dict[str, np.ndarray]:
    out = dict(bars)
    for k in PRICES:
        out[k] = np.ldexp(bars[k], exponent)
    return out


def assert_same(got: np.ndarray, want: np.ndarray, what: str) -> None:
    """Equal bar for bar, NaN (no value) where the other is NaN."""
    wrong = np.flatnonzero(~((got == want) | (np.isnan(got) & np.isnan(want))))
    first = wrong[:5]
    assert wrong.size == 0, f"{what}: {wrong.size} bars differ, first at {first}: got {got[first]}, want {want[first]}"


def top_exponent(bars: dict[str, np.ndarray]) -> int:
    """The largest exponent that keeps every price at or below TOP."""
    highest = max(np.nanmax(np.abs(bars[k])) for k in PRICES)
    return math.floor(math.log2(TOP / highest))


@functools.cache
def wide_candles(n: int = 3000, seed: int = 17) -> dict[str, np.ndarray]:
    """Random candles whose opens and closes lie near 0.5 or near 2.5 and whose shadows reach up to 0.3
    (so that the top scale lifts the highest price, 3.3, close to TOP), on a 1/64 tick: long bodies of
    the order of the price, small bodies, dojis, shaven shadows and equal prices among them."""
    rng = np.random.default_rng(seed)

    def tick(x):
        return np.round(x * 64) / 64

    o, c = (tick(rng.choice([0.5, 2.5], n) + rng.uniform(0, 0.5, n)) for _ in range(2))
    doji = rng.random(n) < 0.15
    c[doji] = o[doji]
    up, down = (np.where(rng.random(n) < 0.3, 0.0, tick(rng.uniform(0, 0.3, n))) for _ in range(2))
    h, l = np.maximum(o, c) + up, np.minimum(o, c) - down
    return {"time": np.arange(n, dtype=np.int64) * 60_000, "open": o, "high": h, "low": l, "close": c,
            "volume": np.full(n, 500.0)}


CANDLES = list(candle.CANDLE_RULES)
# (name, params, the bars it is compared on)
MEMBERS = [
    *((name, (), "candles") for name in CANDLES),
    *((name, (), "wide") for name in CANDLES),
    *((name, params, "walk") for name, params, _ in candle.CASES if name not in CANDLES),
    *((name, params, "chart") for name, params, _ in chart.CASES),
]


def bars_of(kind: str) -> dict[str, np.ndarray]:
    if kind == "candles":
        return candle.candle_bars()
    if kind == "wide":
        return wide_candles()
    if kind == "walk":
        return candle.walk("random")
    return chart.bars("random")


@pytest.mark.parametrize("name,params,kind", MEMBERS, ids=[f"{n}{list(p) or ''}-{k}" for n, p, k in MEMBERS])
def test_signals_survive_scaling_by_a_power_of_two(name, params, kind) -> None:
    bars = bars_of(kind)
    want = series(name, params, bars)["value"]
    for exponent in (top_exponent(bars), LOW_EXPONENT):
        assert_same(series(name, params, scaled(bars, exponent))["value"], want, f"scaled by 2**{exponent}")


# Mirror image of each pattern: (the pattern the mirrored candles give, the sign it comes with)
MIRRORED = {
    **{name: (name, -1) for name in (
        "Marubozu", "ClosingMarubozu", "OpeningMarubozu", "SpinningTop", "HighWave", "BeltHold", "Engulfing",
        "Harami", "HaramiCross", "DojiStar", "Counterattack", "Kicking", "KickingByLength", "PiercingDarkCloud",
        "SeparatingLines", "Tweezer", "AbandonedBaby", "MorningEveningStar", "Hikkake", "HikkakeModified",
        "TasukiGap", "ThreeInside", "ThreeOutside", "ThreeSoldiersOrCrows", "TowerTopBottom", "Tristar",
        "ThreeLineStrike", "Breakaway", "LongLine", "ShortLine", "TdCamouflage", "TdClop", "TdClopwin", "TdOpen",
        "TdPropulsion", "TdTrap")},
    **{name: (name, 1) for name in ("Doji", "LongLeggedDoji", "RickshawMan")},
    **{a: (b, 1) for pair in (("DragonflyDoji", "GravestoneDoji"), ("Hammer", "InvertedHammer"),
                              ("HangingMan", "ShootingStar"), ("MorningDojiStar", "EveningDojiStar"),
                              ("RisingThreeMethods", "FallingThreeMethods"),
                              ("UpsideGapThreeMethods", "DownsideGapThreeMethods"))
       for a, b in (pair, pair[::-1])},
}
# The walk members, all symmetric: each with the parameters of its definition check
WALK_MEMBERS = [(name, params) for name, params, _ in candle.CASES if name not in CANDLES and name != "DoubleTopBottom"]


def mirrored(bars: dict[str, np.ndarray]) -> dict[str, np.ndarray]:
    k = 2.0 ** math.ceil(math.log2(2 * np.nanmax(bars["high"])))
    out = dict(bars)
    out["open"], out["high"], out["low"], out["close"] = (k - bars[c] for c in ("open", "low", "high", "close"))
    return out


@functools.cache
def tick_walk() -> dict[str, np.ndarray]:
    """The walk of the definition checks with its prices on a 2**-20 tick, so that K - x is exact."""
    bars = dict(candle.walk("random"))
    for k in PRICES:
        bars[k] = np.round(bars[k] * 2.0**20) / 2.0**20
    return bars


CASES_MIRRORED = [*((name, (), kind) for name in MIRRORED for kind in ("candles", "wide")),
                  *((name, params, "walk") for name, params in WALK_MEMBERS)]


@pytest.mark.parametrize("name,params,kind", CASES_MIRRORED,
                         ids=[f"{n}{list(p) or ''}-{k}" for n, p, k in CASES_MIRRORED])
def test_mirrored_candles_give_the_mirrored_pattern(name, params, kind) -> None:
    bars = tick_walk() if kind == "walk" else bars_of(kind)
    image, sign = MIRRORED.get(name, (name, -1))
    want = sign * series(image, params, bars)["value"]
    assert_same(series(name, params, mirrored(bars))["value"], want, f"mirrored, against {sign:+d} x {image}")
    assert np.count_nonzero(want) > 0
