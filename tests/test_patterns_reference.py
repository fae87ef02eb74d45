"""Candlestick patterns against TA-Lib's CDL functions.

TA-Lib judges "long", "short", "near" and "equal" against averages of the candles before the pattern;
our recognisers use fixed fractions of the pattern's own candles (docs/indicators.md). The two agree
exactly where a TA-Lib function uses no average (engulfing, three outside, hikkake, the gap three
methods); for the others this module checks that the signals never point in opposite directions on
random candles, and that TA-Lib also fires on our hand-built sequences once a run of calibration candles
gives its averages a scale. TA-Lib returns +-100 (hikkake +-200 for a later confirmation, engulfing +-80
when an end is equal) where we return +-1; our one-form patterns return +1 where TA-Lib returns -100.
"""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np
import pytest
from series import series

talib = pytest.importorskip("talib", reason="the ta-lib package is not installed")

BARS = 20000


def gapped_candles(n: int, seed: int = 3) -> dict[str, np.ndarray]:
    """Random-walk candles whose opens gap away from the previous close, so that no two prices are equal."""
    rng = np.random.default_rng(seed)
    close = 100 * np.exp(np.cumsum(0.01 * rng.standard_normal(n)))
    open_ = np.concatenate(([100.0], close[:-1])) * (1 + 0.004 * rng.standard_normal(n))
    high = np.maximum(open_, close) * (1 + 0.005 * np.abs(rng.standard_normal(n)))
    low = np.minimum(open_, close) * (1 - 0.005 * np.abs(rng.standard_normal(n)))
    return {"time": np.arange(n, dtype=np.int64) * 60_000, "open": open_, "high": high, "low": low,
            "close": close, "volume": np.ones(n)}


def signed(t: np.ndarray) -> np.ndarray:
    return np.sign(t)


def present(t: np.ndarray) -> np.ndarray:
    return (t != 0).astype(float)


# Our type -> (TA-Lib function, TA-Lib value -> our signal). One-form patterns are +1 whatever TA-Lib's sign.
FUNCTIONS = {
    "Doji": ("CDLDOJI", present), "DragonflyDoji": ("CDLDRAGONFLYDOJI", present),
    "GravestoneDoji": ("CDLGRAVESTONEDOJI", present), "LongLeggedDoji": ("CDLLONGLEGGEDDOJI", present),
    "RickshawMan": ("CDLRICKSHAWMAN", present), "Hammer": ("CDLHAMMER", present),
    "HangingMan": ("CDLHANGINGMAN", present), "InvertedHammer": ("CDLINVERTEDHAMMER", present),
    "ShootingStar": ("CDLSHOOTINGSTAR", present), "Takuri": ("CDLTAKURI", present),
    "Marubozu": ("CDLMARUBOZU", signed), "ClosingMarubozu": ("CDLCLOSINGMARUBOZU", signed),
    "SpinningTop": ("CDLSPINNINGTOP", signed), "HighWave": ("CDLHIGHWAVE", signed),
    "BeltHold": ("CDLBELTHOLD", signed), "Engulfing": ("CDLENGULFING", signed), "Harami": ("CDLHARAMI", signed),
    "HaramiCross": ("CDLHARAMICROSS", signed), "DojiStar": ("CDLDOJISTAR", signed),
    "Counterattack": ("CDLCOUNTERATTACK", signed), "HomingPigeon": ("CDLHOMINGPIGEON", present),
    "InNeck": ("CDLINNECK", present), "OnNeck": ("CDLONNECK", present), "Thrusting": ("CDLTHRUSTING", present),
    "Kicking": ("CDLKICKING", signed), "KickingByLength": ("CDLKICKINGBYLENGTH", signed),
    "MatchingLow": ("CDLMATCHINGLOW", present), "SeparatingLines": ("CDLSEPARATINGLINES", signed),
    "AbandonedBaby": ("CDLABANDONEDBABY", signed), "AdvanceBlock": ("CDLADVANCEBLOCK", present),
    "EveningDojiStar": ("CDLEVENINGDOJISTAR", present), "MorningDojiStar": ("CDLMORNINGDOJISTAR", present),
    "GapSideBySideWhite": ("CDLGAPSIDESIDEWHITE", signed),
    "Hikkake": ("CDLHIKKAKE", lambda t: np.where(np.abs(t) == 100, np.sign(t), 0.0)),  # not the confirmations
    "IdenticalThreeCrows": ("CDLIDENTICAL3CROWS", present), "StalledPattern": ("CDLSTALLEDPATTERN", present),
    "StickSandwich": ("CDLSTICKSANDWICH", present), "TasukiGap": ("CDLTASUKIGAP", signed),
    "ThreeInside": ("CDL3INSIDE", signed), "ThreeOutside": ("CDL3OUTSIDE", signed),
    "ThreeStarsInSouth": ("CDL3STARSINSOUTH", present), "Tristar": ("CDLTRISTAR", signed),
    "TwoCrows": ("CDL2CROWS", present), "UniqueThreeRiver": ("CDLUNIQUE3RIVER", present),
    "UpsideGapTwoCrows": ("CDLUPSIDEGAP2CROWS", present), "ConcealingBabySwallow": ("CDLCONCEALBABYSWALL", present),
    "HikkakeModified": ("CDLHIKKAKEMOD", lambda t: np.where(np.abs(t) == 100, np.sign(t), 0.0)),
    "ThreeLineStrike": ("CDL3LINESTRIKE", signed), "Breakaway": ("CDLBREAKAWAY", signed),
    "LadderBottom": ("CDLLADDERBOTTOM", present), "MatHold": ("CDLMATHOLD", present),
    "LongLine": ("CDLLONGLINE", signed), "ShortLine": ("CDLSHORTLINE", signed),
    "UpsideGapThreeMethods": ("CDLXSIDEGAP3METHODS", lambda t: (t > 0).astype(float)),
    "DownsideGapThreeMethods": ("CDLXSIDEGAP3METHODS", lambda t: (t < 0).astype(float)),
    "RisingThreeMethods": ("CDLRISEFALL3METHODS", lambda t: (t > 0).astype(float)),
    "FallingThreeMethods": ("CDLRISEFALL3METHODS", lambda t: (t < 0).astype(float)),
    "ThreeSoldiersOrCrows": ("CDL3WHITESOLDIERS", signed), "PiercingDarkCloud": ("CDLPIERCING", signed),
    "MorningEveningStar": ("CDLMORNINGSTAR", signed),
}

# The rule is TA-Lib's with no average in it (HighWave: its average-based "short body" never decides on
# these candles), so the signals agree bar for bar.
EXACT = ["Engulfing", "ThreeOutside", "Hikkake", "UpsideGapThreeMethods", "DownsideGapThreeMethods", "HighWave"]

WARMUP = 20  # bars skipped at the start: longer than any TA-Lib average period used here


def ours_and_talib(name: str, bars: dict[str, np.ndarray]) -> tuple[np.ndarray, np.ndarray]:
    function, convert = FUNCTIONS[name]
    ours = series(name, (), bars)["value"]
    theirs = getattr(talib, function)(bars["open"], bars["high"], bars["low"], bars["close"]).astype(float)
    return ours[WARMUP:], convert(theirs)[WARMUP:]


@pytest.fixture(scope="module")
def bars() -> dict[str, np.ndarray]:
    return gapped_candles(BARS)


@pytest.mark.parametrize("name", EXACT)
def test_signals_equal_talib_where_the_rules_coincide(name: str, bars) -> None:
    ours, theirs = ours_and_talib(name, bars)
    assert np.count_nonzero(ours) > 50
    np.testing.assert_array_equal(ours, theirs)


@pytest.mark.parametrize("name", sorted(FUNCTIONS))
def test_signals_never_contradict_talib(name: str, bars) -> None:
    ours, theirs = ours_and_talib(name, bars)
    assert not np.any(np.isnan(ours))
    both = (ours != 0) & (theirs != 0)
    assert np.all(ours[both] == theirs[both])


@dataclass(frozen=True)
class Hand:
    ours: str
    function: str
    prefix: str  # calibration candles before the pattern (a scale for TA-Lib's averages)
    candles: list[tuple[float, float, float, float]]  # open, high, low, close
    expected: int  # our signal (and TA-Lib's, converted) on the last candle

    def __str__(self) -> str:
        return f"{self.ours}~{self.function}:{self.expected}"


PREFIXES = {"none": [], "quiet": [(100.0, 104.0, 96.0, 101.0)] * 12, "wide": [(100.0, 106.0, 94.0, 103.0)] * 12}

# Our hand-built sequences that fire (tarvel-core/tests/patterns_test.cpp), on which TA-Lib fires too.
HAND = [
    # open = close inside a range
    Hand("Doji", "CDLDOJI", "quiet", [(105.0, 110.0, 100.0, 105.0)], 1),
    # body 1 of 10 is still a doji
    Hand("Doji", "CDLDOJI", "wide", [(105.0, 110.0, 100.0, 106.0)], 1),
    # no upper shadow, long lower one
    Hand("DragonflyDoji", "CDLDRAGONFLYDOJI", "quiet", [(110.0, 110.0, 100.0, 109.5)], 1),
    # no lower shadow, long upper one
    Hand("GravestoneDoji", "CDLGRAVESTONEDOJI", "quiet", [(100.0, 110.0, 100.0, 100.5)], 1),
    # shadows 5 and 5
    Hand("LongLeggedDoji", "CDLLONGLEGGEDDOJI", "quiet", [(105.0, 110.0, 100.0, 105.0)], 1),
    # body 105..105.5 touches the middle band 104..106
    Hand("RickshawMan", "CDLRICKSHAWMAN", "quiet", [(105.0, 110.0, 100.0, 105.5)], 1),
    # lower 8 >= 3, upper 0.5 very short
    Hand("HangingMan", "CDLHANGINGMAN", "wide", [(108.0, 110.0, 100.0, 109.5)], 1),
    # lower 9.5 >= 3 x body 0.5
    Hand("Takuri", "CDLTAKURI", "quiet", [(109.5, 110.0, 100.0, 110.0)], 1),
    # a dragonfly doji is a takuri
    Hand("Takuri", "CDLTAKURI", "quiet", [(110.0, 110.0, 100.0, 110.0)], 1),
    # no shadows, bullish
    Hand("Marubozu", "CDLMARUBOZU", "quiet", [(100.0, 110.0, 100.0, 110.0)], 1),
    # no shadows, bearish
    Hand("Marubozu", "CDLMARUBOZU", "quiet", [(110.0, 110.0, 100.0, 100.0)], -1),
    # shadows of 0.5 are allowed
    Hand("Marubozu", "CDLMARUBOZU", "quiet", [(100.5, 110.0, 100.0, 109.5)], 1),
    # closes on the high, lower shadow 2
    Hand("ClosingMarubozu", "CDLCLOSINGMARUBOZU", "quiet", [(102.0, 110.0, 100.0, 110.0)], 1),
    # closes on the low, upper shadow 2
    Hand("ClosingMarubozu", "CDLCLOSINGMARUBOZU", "quiet", [(108.0, 110.0, 100.0, 100.0)], -1),
    # opens on the low
    Hand("BeltHold", "CDLBELTHOLD", "quiet", [(100.0, 110.0, 100.0, 108.0)], 1),
    # a marubozu is a belt hold
    Hand("BeltHold", "CDLBELTHOLD", "quiet", [(100.0, 110.0, 100.0, 110.0)], 1),
    # opens on the high, body 7
    Hand("BeltHold", "CDLBELTHOLD", "quiet", [(110.0, 110.0, 100.0, 103.0)], -1),
    # body 2, shadows 4 and 4
    Hand("SpinningTop", "CDLSPINNINGTOP", "wide", [(104.0, 110.0, 100.0, 106.0)], 1),
    # bearish
    Hand("SpinningTop", "CDLSPINNINGTOP", "wide", [(106.0, 110.0, 100.0, 104.0)], -1),
    # body 1, shadows 4.5 >= 2
    Hand("HighWave", "CDLHIGHWAVE", "wide", [(104.5, 110.0, 100.0, 105.5)], 1),
    # bearish 104 -> 102 engulfed by 101.5 -> 104.5
    Hand("Engulfing", "CDLENGULFING", "quiet", [(104.0, 105.0, 101.0, 102.0), (101.5, 106.0, 100.0, 104.5)], 1),
    # bullish engulfed by bearish
    Hand("Engulfing", "CDLENGULFING", "quiet", [(102.0, 105.0, 101.0, 104.0), (104.5, 106.0, 100.0, 101.5)], -1),
    # 104..106 inside 100..110 after a bearish long body
    Hand("Harami", "CDLHARAMI", "wide", [(110.0, 111.0, 99.0, 100.0), (104.0, 107.0, 102.0, 106.0)], 1),
    # after a bullish long body
    Hand("Harami", "CDLHARAMI", "wide", [(100.0, 111.0, 99.0, 110.0), (106.0, 107.0, 102.0, 104.0)], -1),
    # a doji inside
    Hand("HaramiCross", "CDLHARAMICROSS", "quiet", [(110.0, 111.0, 99.0, 100.0), (105.0, 107.0, 103.0, 105.0)], 1),
    # doji above a bullish body
    Hand("DojiStar", "CDLDOJISTAR", "quiet", [(100.0, 111.0, 99.0, 110.0), (112.0, 114.0, 111.0, 112.0)], -1),
    # doji below a bearish body
    Hand("DojiStar", "CDLDOJISTAR", "quiet", [(110.0, 111.0, 99.0, 100.0), (98.0, 99.0, 96.0, 98.0)], 1),
    # closes 100 and 100
    Hand("Counterattack", "CDLCOUNTERATTACK", "quiet", [(110.0, 111.0, 99.0, 100.0), (90.0, 101.0, 89.0, 100.0)], 1),
    # closes 0.5 above the close (<= 0.6)
    Hand("InNeck", "CDLINNECK", "wide", [(110.0, 111.0, 99.0, 100.0), (97.0, 100.5, 96.0, 100.5)], 1),
    # closes 0.2 from the low 99
    Hand("OnNeck", "CDLONNECK", "quiet", [(110.0, 111.0, 99.0, 100.0), (97.0, 99.2, 96.0, 99.2)], 1),
    # closes at 104, into the body below its midpoint 105
    Hand("Thrusting", "CDLTHRUSTING", "quiet", [(110.0, 111.0, 99.0, 100.0), (97.0, 104.0, 96.0, 104.0)], 1),
    # bearish then bullish marubozu with a window
    Hand("Kicking", "CDLKICKING", "quiet", [(110.0, 110.0, 100.0, 100.0), (112.0, 122.0, 112.0, 122.0)], 1),
    # bullish then bearish
    Hand("Kicking", "CDLKICKING", "quiet", [(100.0, 110.0, 100.0, 110.0), (98.0, 98.0, 88.0, 88.0)], -1),
    # the longer (15) is bullish
    Hand("KickingByLength", "CDLKICKINGBYLENGTH", "quiet", [(110.0, 110.0, 100.0, 100.0), (112.0, 127.0, 112.0, 127.0)], 1),
    # the longer (10) is bearish
    Hand("KickingByLength", "CDLKICKINGBYLENGTH", "quiet", [(110.0, 110.0, 100.0, 100.0), (112.0, 117.0, 112.0, 117.0)], -1),
    # closes 100 and 100.2 (<= 0.6)
    Hand("MatchingLow", "CDLMATCHINGLOW", "quiet", [(110.0, 111.0, 99.0, 100.0), (105.0, 106.0, 99.5, 100.2)], 1),
    # opens below 99, closes at 106 past the midpoint 105
    Hand("PiercingDarkCloud", "CDLPIERCING", "quiet", [(110.0, 111.0, 99.0, 100.0), (98.0, 107.0, 97.0, 106.0)], 1),
    # opens above 111, closes at 104 below the midpoint
    Hand("PiercingDarkCloud", "CDLDARKCLOUDCOVER", "quiet", [(100.0, 111.0, 99.0, 110.0), (112.0, 113.0, 103.0, 104.0)], -1),
    # same open 110, bullish belt hold
    Hand("SeparatingLines", "CDLSEPARATINGLINES", "quiet", [(110.0, 111.0, 99.0, 100.0), (110.0, 121.0, 110.0, 120.0)], 1),
    # doji with windows on both sides, closes 7 into the body
    Hand("AbandonedBaby", "CDLABANDONEDBABY", "quiet", [(110.0, 111.0, 99.0, 100.0), (97.0, 98.0, 96.0, 97.0), (100.0, 108.0, 99.0, 107.0)], 1),
    # the gap is filled from inside the second body
    Hand("UpsideGapThreeMethods", "CDLXSIDEGAP3METHODS", "none", [(100.0, 106.0, 99.0, 105.0), (107.0, 113.0, 106.0, 112.0), (110.0, 111.0, 102.0, 103.0)], 1),
    # the gap is filled from inside the second body
    Hand("DownsideGapThreeMethods", "CDLXSIDEGAP3METHODS", "none", [(112.0, 113.0, 106.0, 107.0), (105.0, 106.0, 99.0, 100.0), (102.0, 110.0, 101.0, 109.0)], 1),
    # closes at 103 < 110 - 3
    Hand("EveningDojiStar", "CDLEVENINGDOJISTAR", "quiet", [(100.0, 111.0, 99.0, 110.0), (112.0, 114.0, 111.0, 112.0), (109.0, 110.0, 102.0, 103.0)], 1),
    # closes at 107 > 100 + 3
    Hand("MorningDojiStar", "CDLMORNINGDOJISTAR", "quiet", [(110.0, 111.0, 99.0, 100.0), (98.0, 99.0, 96.0, 98.0), (101.0, 108.0, 100.0, 107.0)], 1),
    # small star below, bullish third
    Hand("MorningEveningStar", "CDLMORNINGSTAR", "quiet", [(110.0, 111.0, 99.0, 100.0), (97.0, 99.5, 95.5, 98.0), (101.0, 108.0, 100.0, 107.0)], 1),
    # small star above, bearish third
    Hand("MorningEveningStar", "CDLEVENINGSTAR", "quiet", [(100.0, 111.0, 99.0, 110.0), (113.0, 114.5, 110.5, 112.0), (109.0, 110.0, 102.0, 103.0)], -1),
    # two white lines above the gap, opens 0.2 apart
    Hand("GapSideBySideWhite", "CDLGAPSIDESIDEWHITE", "quiet", [(100.0, 106.0, 99.0, 105.0), (107.0, 112.0, 106.0, 111.0), (107.2, 111.5, 106.5, 111.0)], 1),
    # inside bar, then a lower high and lower low
    Hand("Hikkake", "CDLHIKKAKE", "quiet", [(100.0, 110.0, 95.0, 105.0), (102.0, 108.0, 98.0, 104.0), (101.0, 106.0, 96.0, 97.0)], 1),
    # inside bar, then a higher high and higher low
    Hand("Hikkake", "CDLHIKKAKE", "quiet", [(100.0, 110.0, 95.0, 105.0), (102.0, 108.0, 98.0, 104.0), (105.0, 109.0, 99.0, 108.0)], -1),
    # each opens at the previous close
    Hand("IdenticalThreeCrows", "CDLIDENTICAL3CROWS", "quiet", [(110.0, 111.0, 99.5, 100.0), (100.0, 100.5, 90.5, 91.0), (91.0, 91.5, 81.5, 82.0)], 1),
    # a small third on the second's shoulder
    Hand("StalledPattern", "CDLSTALLEDPATTERN", "quiet", [(100.0, 111.0, 99.0, 110.0), (105.0, 118.0, 104.0, 117.5), (117.5, 119.0, 117.0, 118.0)], 1),
    # closes 100 and 100.2 around a white candle
    Hand("StickSandwich", "CDLSTICKSANDWICH", "quiet", [(110.0, 111.0, 99.0, 100.0), (101.0, 108.0, 100.5, 107.0), (108.0, 109.0, 99.8, 100.2)], 1),
    # upside: closes at 106, inside the gap 105..107
    Hand("TasukiGap", "CDLTASUKIGAP", "quiet", [(100.0, 106.0, 99.0, 105.0), (107.0, 113.0, 106.0, 112.0), (111.0, 112.0, 105.5, 106.0)], 1),
    # downside: closes at 99, inside the gap 98..100
    Hand("TasukiGap", "CDLTASUKIGAP", "quiet", [(105.0, 106.0, 99.0, 100.0), (98.0, 99.0, 92.0, 93.0), (94.0, 99.5, 93.5, 99.0)], -1),
    # harami, then a close above 110
    Hand("ThreeInside", "CDL3INSIDE", "wide", [(110.0, 111.0, 99.0, 100.0), (104.0, 107.0, 102.0, 106.0), (106.0, 112.0, 105.0, 111.0)], 1),
    # engulfing, then a higher close
    Hand("ThreeOutside", "CDL3OUTSIDE", "quiet", [(104.0, 105.0, 101.0, 102.0), (101.5, 106.0, 100.0, 104.5), (104.5, 107.0, 104.0, 106.0)], 1),
    # three soldiers
    Hand("ThreeSoldiersOrCrows", "CDL3WHITESOLDIERS", "quiet", [(100.0, 110.5, 99.5, 110.0), (105.0, 115.5, 104.5, 115.0), (110.0, 120.5, 109.5, 120.0)], 1),
    # middle doji below both
    Hand("Tristar", "CDLTRISTAR", "quiet", [(105.0, 106.0, 104.0, 105.0), (102.0, 103.0, 101.0, 102.0), (104.0, 105.0, 103.0, 104.0)], 1),
    # middle doji above both
    Hand("Tristar", "CDLTRISTAR", "quiet", [(105.0, 106.0, 104.0, 105.0), (108.0, 109.0, 107.0, 108.0), (106.0, 107.0, 105.0, 106.0)], -1),
    # closes at 105 inside the first body
    Hand("TwoCrows", "CDL2CROWS", "quiet", [(100.0, 111.0, 99.0, 110.0), (113.0, 114.0, 111.0, 112.0), (112.5, 113.0, 104.0, 105.0)], 1),
    # harami with a lower low, then a small white body
    Hand("UniqueThreeRiver", "CDLUNIQUE3RIVER", "quiet", [(110.0, 111.0, 99.0, 100.0), (106.0, 107.0, 96.0, 101.0), (99.0, 100.5, 98.5, 99.5)], 1),
    # the gap stays open
    Hand("UpsideGapTwoCrows", "CDLUPSIDEGAP2CROWS", "quiet", [(100.0, 111.0, 99.0, 110.0), (113.0, 114.5, 111.5, 112.5), (114.0, 115.0, 110.5, 111.0)], 1),
    # the fourth engulfs the third's shadows
    Hand("ConcealingBabySwallow", "CDLCONCEALBABYSWALL", "quiet", [(110.0, 110.0, 100.0, 100.0), (100.0, 100.0, 90.0, 90.0), (88.0, 92.0, 85.0, 86.0), (93.0, 93.0, 84.0, 84.5)], 1),
    # three up, struck down below 100
    Hand("ThreeLineStrike", "CDL3LINESTRIKE", "quiet", [(100.0, 106.0, 99.0, 105.0), (103.0, 109.0, 102.0, 108.0), (106.0, 112.0, 105.0, 111.0), (112.0, 113.0, 98.0, 99.0)], 1),
    # gap down, two lower bars, closes in the gap 97..100
    Hand("Breakaway", "CDLBREAKAWAY", "quiet", [(110.0, 111.0, 99.0, 100.0), (97.0, 98.0, 94.0, 95.0), (94.0, 96.0, 92.0, 93.0), (92.0, 94.0, 90.0, 91.0), (91.0, 99.0, 90.5, 98.0)], 1),
    # three small falling bodies, then a close above 110
    Hand("RisingThreeMethods", "CDLRISEFALL3METHODS", "quiet", [(100.0, 111.0, 99.0, 110.0), (108.0, 109.5, 104.5, 107.5), (107.0, 108.0, 103.0, 106.5), (106.0, 107.0, 102.0, 105.5), (106.0, 116.5, 105.5, 116.0)], 1),
    # three small rising bodies, then a close below 100
    Hand("FallingThreeMethods", "CDLRISEFALL3METHODS", "quiet", [(110.0, 111.0, 99.0, 100.0), (102.0, 105.5, 100.5, 102.5), (103.0, 107.0, 102.0, 103.5), (104.0, 108.0, 103.0, 104.5), (104.0, 104.5, 93.5, 94.0)], 1),
    # three lower black candles, a fourth with an upper shadow, a white close above 100
    Hand("LadderBottom", "CDLLADDERBOTTOM", "quiet", [(110.0, 111.0, 104.0, 105.0), (106.0, 107.0, 100.0, 101.0), (102.0, 103.0, 96.0, 97.0), (98.0, 100.0, 95.0, 96.0), (99.0, 102.0, 98.5, 101.0)], 1),
    # body 10 > mean 3.6, 10 of 11
    Hand("LongLine", "CDLLONGLINE", "quiet", [(100.0, 103.0, 99.0, 102.0), (100.0, 103.0, 99.0, 102.0), (100.0, 103.0, 99.0, 102.0), (100.0, 103.0, 99.0, 102.0), (100.0, 110.5, 99.5, 110.0)], 1),
    # bearish
    Hand("LongLine", "CDLLONGLINE", "quiet", [(100.0, 103.0, 99.0, 102.0), (100.0, 103.0, 99.0, 102.0), (100.0, 103.0, 99.0, 102.0), (100.0, 103.0, 99.0, 102.0), (110.0, 110.5, 99.5, 100.0)], -1),
    # body 1 < mean 3.4, shadows 0.5
    Hand("ShortLine", "CDLSHORTLINE", "quiet", [(100.0, 105.0, 99.0, 104.0), (100.0, 105.0, 99.0, 104.0), (100.0, 105.0, 99.0, 104.0), (100.0, 105.0, 99.0, 104.0), (100.0, 101.5, 99.5, 101.0)], 1),
]


@pytest.mark.parametrize("case", HAND, ids=str)
def test_talib_fires_on_our_hand_built_sequences(case: Hand) -> None:
    candles = PREFIXES[case.prefix] + case.candles
    o, h, l, c = (np.array([x[i] for x in candles]) for i in range(4))
    bars = {"time": np.arange(len(candles), dtype=np.int64) * 60_000, "open": o, "high": h, "low": l, "close": c,
            "volume": np.ones(len(candles))}
    assert series(case.ours, (), bars)["value"][-1] == case.expected
    theirs = float(getattr(talib, case.function)(o, h, l, c)[-1])
    assert theirs != 0 and (case.ours not in SIGNED or np.sign(theirs) == case.expected)


# Our two-form patterns, whose sign must match TA-Lib's on the hand-built sequences.
SIGNED = {name for name, (_, convert) in FUNCTIONS.items() if convert is signed} | {"Hikkake"}
