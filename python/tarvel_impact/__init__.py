"""A market-impact backtester with a native core, driven by JSON commands.

`backtest(spec, candles, ...)` runs one backtest from Python objects and returns a `Report`;
`Impact` is the native handle underneath, which speaks JSON text.
"""

from ._run import backtest
from ._tarvel_impact import Impact, __version__
from .catalogue import IndicatorType, indicator_type, indicator_types
from .checks import Finding, TarvelWarning, check
from .errors import BacktestError, DataError, ParseError, SpecError, TarvelError
from .report import Report

__all__ = [
    "BacktestError",
    "DataError",
    "Finding",
    "Impact",
    "IndicatorType",
    "ParseError",
    "Report",
    "SpecError",
    "TarvelError",
    "TarvelWarning",
    "__version__",
    "backtest",
    "check",
    "indicator_type",
    "indicator_types",
]
