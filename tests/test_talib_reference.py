"""Indicator values against TA-Lib, for the types whose definition coincides with a TA-Lib function.

Each row runs one of our types through the test-only `tarvel_series` tool (built with the C++ tests,
in build/test unless TARVEL_SERIES_TOOL names it) and the TA-Lib function over the same seeded random
walk, then compares the values on the bars where both sides have left their warm-up. Where the two
differ only in how they start (KAMA's first value, MAMA's initial state) the row skips the bars over
which that start still shows; docs/indicators.md describes each such difference.

To add a row: our type and parameters, the TA-Lib function with its input columns and keyword
arguments, and which of its outputs to compare (index into a tuple result) with which of ours
("value" or a named output).
"""

from __future__ import annotations

from dataclasses import dataclass, field

import numpy as np
import pytest
from series import random_walk, series

talib = pytest.importorskip("talib", reason="the ta-lib package is not installed")

BARS = 3000


@dataclass(frozen=True)
class Row:
    ours: str                      # our type name
    params: tuple[float, ...]      # our parameters
    function: str                  # TA-Lib function name
    inputs: tuple[str, ...] = ("close",)  # bar columns passed to TA-Lib, in order
    kwargs: dict = field(default_factory=dict)  # TA-Lib options
    pick: int | None = None        # index of the TA-Lib output when it returns a tuple
    column: str = "value"          # our column: "value" or a named output
    settle: int = 0                # bars after both warm-ups over which a different start may show
    same_start: bool = True        # whether the first values fall on the same bar
    rel: float = 1e-9              # relative tolerance (of the larger magnitude, at least 1)
    magnitude: bool = False        # compare with the magnitude of TA-Lib's values (SAREXT's sign)

    def __str__(self) -> str:
        return f"{self.ours}{list(self.params)}~{self.function}"


ROWS = [
    Row("Sma", (20,), "SMA", kwargs={"timeperiod": 20}),
    Row("Sma", (1,), "SMA", kwargs={"timeperiod": 1}),
    Row("Ema", (20,), "EMA", kwargs={"timeperiod": 20}),
    Row("Wma", (20,), "WMA", kwargs={"timeperiod": 20}),
    Row("Dema", (15,), "DEMA", kwargs={"timeperiod": 15}),
    Row("Tema", (10,), "TEMA", kwargs={"timeperiod": 10}),
    Row("Trima", (20,), "TRIMA", kwargs={"timeperiod": 20}),
    Row("Trima", (15,), "TRIMA", kwargs={"timeperiod": 15}),
    Row("T3", (5, 0.7), "T3", kwargs={"timeperiod": 5, "vfactor": 0.7}),
    # TA-Lib fixes fast 2 and slow 30, starts from the previous close instead of the window's oldest one
    # and counts a window without movement as fully efficient; the start decays within a few hundred bars.
    Row("Kama", (10, 2, 30), "KAMA", kwargs={"timeperiod": 10}, settle=600),
    # TA-Lib's MAMA starts its cycle-period estimate differently; both forget their start geometrically.
    Row("Mama", (0.5, 0.05), "MAMA", kwargs={"fastlimit": 0.5, "slowlimit": 0.05}, pick=0, column="mama",
        settle=600),
    Row("Mama", (0.5, 0.05), "MAMA", kwargs={"fastlimit": 0.5, "slowlimit": 0.05}, pick=1, column="fama",
        settle=600),
    Row("Fama", (0.5, 0.05), "MAMA", kwargs={"fastlimit": 0.5, "slowlimit": 0.05}, pick=1, settle=600),
    Row("MidPoint", (14,), "MIDPOINT", kwargs={"timeperiod": 14}),
    Row("MidPrice", (14,), "MIDPRICE", inputs=("high", "low"), kwargs={"timeperiod": 14}),
    # Volatility, dispersion and the linear-regression family.
    Row("Variance", (20,), "VAR", kwargs={"timeperiod": 20, "nbdev": 1}),
    Row("StdDev", (20,), "STDDEV", kwargs={"timeperiod": 20, "nbdev": 1}),
    Row("StdDev", (2,), "STDDEV", kwargs={"timeperiod": 2, "nbdev": 1}),
    Row("LinearRegression", (14,), "LINEARREG", kwargs={"timeperiod": 14}),
    Row("LinRegSlope", (14,), "LINEARREG_SLOPE", kwargs={"timeperiod": 14}),
    Row("LinRegIntercept", (14,), "LINEARREG_INTERCEPT", kwargs={"timeperiod": 14}),
    Row("LinRegAngle", (14,), "LINEARREG_ANGLE", kwargs={"timeperiod": 14}),
    Row("Tsf", (14,), "TSF", kwargs={"timeperiod": 14}),
    Row("Tsf", (2,), "TSF", kwargs={"timeperiod": 2}),
    # TA-Lib gives no true range for the first bar; ours is its high - low.
    Row("TrueRange", (), "TRANGE", inputs=("high", "low", "close"), same_start=False),
    # TA-Lib seeds with the mean of the true ranges of bars 2 .. n + 1, ours with bars 1 .. n (the first
    # being high - low); Wilder's smoothing forgets the seed geometrically.
    Row("Atr", (14,), "ATR", inputs=("high", "low", "close"), kwargs={"timeperiod": 14}, same_start=False,
        settle=600),
    Row("Natr", (14,), "NATR", inputs=("high", "low", "close"), kwargs={"timeperiod": 14}, same_start=False,
        settle=600),
    Row("AvgPrice", (), "AVGPRICE", inputs=("open", "high", "low", "close")),
    Row("MedianPrice", (), "MEDPRICE", inputs=("high", "low")),
    Row("TypicalPrice", (), "TYPPRICE", inputs=("high", "low", "close")),
    Row("WeightedClose", (), "WCLPRICE", inputs=("high", "low", "close")),
    # Cycle filters: the Hilbert-transform members. TA-Lib starts the pipeline later (after 12 or 37 closes
    # instead of 4), with an unclamped first period, and publishes from its own lookback (32 or 63 bars);
    # both forget the start within 300 bars, after which they agree.
    Row("HilbertDominantCycle", (), "HT_DCPERIOD", same_start=False, settle=300),
    Row("HtDcPhase", (), "HT_DCPHASE", same_start=False, settle=300),
    Row("SineWave", (), "HT_SINE", pick=0, same_start=False, settle=300),
    Row("HtTrendMode", (), "HT_TRENDMODE", same_start=False, settle=300),
    Row("HtPhasor", (), "HT_PHASOR", pick=0, column="inphase", same_start=False, settle=300),
    Row("HtPhasor", (), "HT_PHASOR", pick=1, column="quadrature", same_start=False, settle=300),
    # Multi-line oscillators and the momentum members built on the same blocks.
    # TA-Lib's MACD starts its fast EMA late so that both EMAs seed on the same bar; ours seeds each on its
    # own first closes. The difference decays geometrically.
    Row("MacdIndicator", (12, 26, 9), "MACD", kwargs={"fastperiod": 12, "slowperiod": 26, "signalperiod": 9},
        pick=0, column="macd", settle=600),
    Row("MacdIndicator", (12, 26, 9), "MACD", kwargs={"fastperiod": 12, "slowperiod": 26, "signalperiod": 9},
        pick=1, column="signal", settle=600),
    Row("MacdIndicator", (12, 26, 9), "MACD", kwargs={"fastperiod": 12, "slowperiod": 26, "signalperiod": 9},
        pick=2, column="histogram", settle=600),
    Row("MacdHistogram", (5, 13, 4), "MACD", kwargs={"fastperiod": 5, "slowperiod": 13, "signalperiod": 4},
        pick=2, settle=600),
    # TA-Lib's MACDFIX rounds its alphas to 0.15 and 0.075; ours keeps 2 / (n + 1), so MacdFix is MACD 12, 26.
    Row("MacdFix", (9,), "MACD", kwargs={"fastperiod": 12, "slowperiod": 26, "signalperiod": 9}, pick=0,
        column="macd", settle=600),
    Row("Apo", (12, 26), "APO", kwargs={"fastperiod": 12, "slowperiod": 26, "matype": 1}),
    Row("Ppo", (12, 26), "PPO", kwargs={"fastperiod": 12, "slowperiod": 26, "matype": 1}),
    # TA-Lib seeds the Wilder sums with n - 1 moves and its first smoothing step; ours with the plain sum of
    # n moves. The difference decays geometrically.
    Row("Adx", (14,), "ADX", inputs=("high", "low", "close"), kwargs={"timeperiod": 14}, column="adx",
        settle=600),
    Row("Adx", (14,), "PLUS_DI", inputs=("high", "low", "close"), kwargs={"timeperiod": 14},
        column="plus_di", same_start=False, settle=600),  # published with the ADX
    Row("Adx", (14,), "MINUS_DI", inputs=("high", "low", "close"), kwargs={"timeperiod": 14},
        column="minus_di", same_start=False, settle=600),  # published with the ADX
    Row("PlusDi", (14,), "PLUS_DI", inputs=("high", "low", "close"), kwargs={"timeperiod": 14}, settle=600),
    Row("MinusDi", (14,), "MINUS_DI", inputs=("high", "low", "close"), kwargs={"timeperiod": 14}, settle=600),
    Row("PlusDm", (14,), "PLUS_DM", inputs=("high", "low"), kwargs={"timeperiod": 14}, same_start=False,
        settle=600),
    Row("MinusDm", (14,), "MINUS_DM", inputs=("high", "low"), kwargs={"timeperiod": 14}, same_start=False,
        settle=600),
    Row("Dx", (14,), "DX", inputs=("high", "low", "close"), kwargs={"timeperiod": 14}, settle=600),
    Row("Adxr", (14,), "ADXR", inputs=("high", "low", "close"), kwargs={"timeperiod": 14}, settle=600),
    Row("Aroon", (14,), "AROON", inputs=("high", "low"), kwargs={"timeperiod": 14}, pick=1, column="up"),
    Row("Aroon", (14,), "AROON", inputs=("high", "low"), kwargs={"timeperiod": 14}, pick=0, column="down"),
    Row("AroonOscillator", (14,), "AROONOSC", inputs=("high", "low"), kwargs={"timeperiod": 14}),
    Row("Stochastic", (14, 3), "STOCHF", inputs=("high", "low", "close"),
        kwargs={"fastk_period": 14, "fastd_period": 3, "fastd_matype": 0}, pick=0, column="k"),
    Row("Stochastic", (14, 3), "STOCHF", inputs=("high", "low", "close"),
        kwargs={"fastk_period": 14, "fastd_period": 3, "fastd_matype": 0}, pick=1, column="d"),
    # STOCH with a slow %K of one bar is STOCHF: its slow %D is our %D.
    Row("Stochastic", (14, 3), "STOCH", inputs=("high", "low", "close"),
        kwargs={"fastk_period": 14, "slowk_period": 1, "slowk_matype": 0, "slowd_period": 3, "slowd_matype": 0},
        pick=1, column="d"),
    # Bands, channels, stops and price levels.
    *(Row(name, (20, 2), "BBANDS", kwargs={"timeperiod": 20, "nbdevup": 2, "nbdevdn": 2}, pick=i, column=col)
      for name in ("BollingerBands", "Bollinger") for i, col in enumerate(("upper", "middle", "lower"))),
    Row("BollingerBands", (2, 1.5), "BBANDS", kwargs={"timeperiod": 2, "nbdevup": 1.5, "nbdevdn": 1.5}, pick=0,
        column="upper"),
    Row("Donchian", (20,), "MIDPRICE", inputs=("high", "low"), kwargs={"timeperiod": 20}, column="middle"),
    Row("Donchian", (20,), "MAX", inputs=("high",), kwargs={"timeperiod": 20}, column="upper"),
    Row("Donchian", (20,), "MIN", inputs=("low",), kwargs={"timeperiod": 20}, column="lower"),
    *(Row("DoubleBollinger", (20, 1, 2.5), "BBANDS", kwargs={"timeperiod": 20, "nbdevup": k, "nbdevdn": k}, pick=i,
          column=col)
      for k, i, col in ((1, 0, "upper_inner"), (1, 2, "lower_inner"), (2.5, 0, "upper_outer"), (2.5, 2, "lower_outer"))),
    # The Murrey lines split the Donchian channel in eighths: the 8/8 and 0/8 lines are its edges, 4/8 its middle.
    Row("MurreyMathLines", (20,), "MIDPRICE", inputs=("high", "low"), kwargs={"timeperiod": 20}, column="mm4_8"),
    Row("MurreyMathLines", (20,), "MAX", inputs=("high",), kwargs={"timeperiod": 20}, column="mm8_8"),
    Row("MurreyMathLines", (20,), "MIN", inputs=("low",), kwargs={"timeperiod": 20}, column="mm0_8"),
    Row("MaEnvelope", (20, 0.05), "SMA", kwargs={"timeperiod": 20}, column="middle"),
    # Our second bar starts the trend without a reversal test and the first two bars bound the next
    # stop; TA-Lib already tests the second bar and bounds by it alone. Both meet at a common reversal
    # (bar 14 of this walk).
    Row("Psar", (0.02, 0.02, 0.2), "SAR", inputs=("high", "low"), kwargs={"acceleration": 0.02, "maximum": 0.2},
        settle=50),
    Row("SarExt", (0, 0, 0.02, 0.02, 0.2, 0.02, 0.02, 0.2), "SAREXT", inputs=("high", "low"), magnitude=True),
    Row("SarExt", (0, 0.01, 0.01, 0.03, 0.25, 0.02, 0.01, 0.1), "SAREXT", inputs=("high", "low"),
        kwargs={"startvalue": 0, "offsetonreverse": 0.01, "accelerationinitlong": 0.01, "accelerationlong": 0.03,
                "accelerationmaxlong": 0.25, "accelerationinitshort": 0.02, "accelerationshort": 0.01,
                "accelerationmaxshort": 0.1}, magnitude=True),
    Row("SarExt", (-200, 0, 0.02, 0.02, 0.2, 0.02, 0.02, 0.2), "SAREXT", inputs=("high", "low"),
        kwargs={"startvalue": -200}, magnitude=True),
    # Momentum: relative strength, rates of change, triple-smoothed rate of change.
    Row("Rsi", (14,), "RSI", kwargs={"timeperiod": 14}),
    Row("Rsi", (2,), "RSI", kwargs={"timeperiod": 2}),
    # No CMO row: TA-Lib Wilder-smooths the gains and losses, ours sums the last n of them (Chande).
    Row("StochRsi", (14, 5), "STOCHRSI", kwargs={"timeperiod": 14, "fastk_period": 5, "fastd_period": 1}, pick=0),
    Row("Mom", (10,), "MOM", kwargs={"timeperiod": 10}),
    Row("Roc", (10,), "ROC", kwargs={"timeperiod": 10}),
    Row("Rocp", (10,), "ROCP", kwargs={"timeperiod": 10}),
    Row("Rocr", (10,), "ROCR", kwargs={"timeperiod": 10}),
    Row("Rocr100", (10,), "ROCR100", kwargs={"timeperiod": 10}),
    Row("Trix", (15,), "TRIX", kwargs={"timeperiod": 15}),
    # TA-Lib starts both EMAs of the A/D line at its first value, ours at the mean of the first n values.
    Row("ChaikinOscillator", (3, 10), "ADOSC", inputs=("high", "low", "close", "volume"),
        kwargs={"fastperiod": 3, "slowperiod": 10}, settle=600),
    # Range and candle oscillators and volume flow.
    Row("Cci", (14,), "CCI", inputs=("high", "low", "close"), kwargs={"timeperiod": 14}),
    Row("Cci", (2,), "CCI", inputs=("high", "low", "close"), kwargs={"timeperiod": 2}),
    Row("WilliamsR", (14,), "WILLR", inputs=("high", "low", "close"), kwargs={"timeperiod": 14}),
    Row("UltimateOscillator", (7, 14, 28), "ULTOSC", inputs=("high", "low", "close"),
        kwargs={"timeperiod1": 7, "timeperiod2": 14, "timeperiod3": 28}),
    # TA-Lib sorts the three periods as well: the weights 4, 2, 1 go from the shortest to the longest.
    Row("UltimateOscillator", (28, 7, 14), "ULTOSC", inputs=("high", "low", "close"),
        kwargs={"timeperiod1": 7, "timeperiod2": 14, "timeperiod3": 28}),
    Row("Mfi", (14,), "MFI", inputs=("high", "low", "close", "volume"), kwargs={"timeperiod": 14}),
    Row("Adl", (), "AD", inputs=("high", "low", "close", "volume")),
    Row("BalanceOfPower", (), "BOP", inputs=("open", "high", "low", "close")),
]


@pytest.fixture(scope="module")
def bars() -> dict[str, np.ndarray]:
    return random_walk(BARS)


def ours(row: Row, bars: dict[str, np.ndarray]) -> np.ndarray:
    """Our values for every bar (NaN where there is none)."""
    return series(row.ours, row.params, bars)[row.column]


def theirs(row: Row, bars: dict[str, np.ndarray]) -> np.ndarray:
    out = getattr(talib, row.function)(*(bars[c] for c in row.inputs), **row.kwargs)
    out = np.asarray(out[row.pick] if row.pick is not None else out, dtype=float)
    return np.abs(out) if row.magnitude else out


@pytest.mark.parametrize("row", ROWS, ids=str)
def test_agrees_with_talib(row: Row, bars: dict[str, np.ndarray]) -> None:
    a, b = ours(row, bars), theirs(row, bars)
    first_a, first_b = int(np.argmax(~np.isnan(a))), int(np.argmax(~np.isnan(b)))
    assert not np.isnan(a[-1]) and not np.isnan(b[-1])
    if row.same_start:
        assert first_a == first_b, "the first values fall on different bars"
    start = max(first_a, first_b) + row.settle
    assert start < BARS - 1000, "too few bars left to compare"
    a, b = a[start:], b[start:]
    assert not np.isnan(a).any() and not np.isnan(b).any()
    scale = np.maximum(np.maximum(np.abs(a), np.abs(b)), 1.0)
    worst = int(np.argmax(np.abs(a - b) / scale))
    assert abs(a[worst] - b[worst]) <= row.rel * scale[worst], (
        f"bar {start + worst}: ours {a[worst]!r}, TA-Lib {b[worst]!r}")


def test_obv_is_talibs_less_the_first_volume(bars: dict[str, np.ndarray]) -> None:
    """TA-Lib's OBV starts its total at the first bar's volume, ours at 0; the steps are the same."""
    ours_obv = series("Obv", (), bars)["value"]
    theirs_obv = talib.OBV(bars["close"], bars["volume"])
    assert not np.isnan(ours_obv).any()
    np.testing.assert_allclose(ours_obv + bars["volume"][0], theirs_obv, rtol=1e-12, atol=1e-9)
