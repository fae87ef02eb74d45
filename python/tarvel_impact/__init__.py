"""A market-impact backtester with a native core, driven by JSON commands.

`backtest(spec, candles, ...)` runs one backtest from Python objects and returns a `Report`;
`sweep(spec, grid, data)` runs it over many parameter sets on every core or a cluster;
`Impact` is the native handle underneath, which speaks JSON text. `tarvel_impact.ta` runs the indicator
library on your own data (imported on first use: it needs numpy).
"""

from ._run import backtest
from ._sweep import SweepError, WalkForward, optuna_objective, sweep, walk_forward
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
    "SweepError",
    "TarvelError",
    "TarvelWarning",
    "WalkForward",
    "__version__",
    "backtest",
    "check",
    "indicator_type",
    "indicator_types",
    "optuna_objective",
    "sweep",
    "walk_forward",
]


def __getattr__(name: str):
    # `tarvel_impact.ta` without an explicit import; loaded on first use so that importing the package
    # needs neither numpy nor the column module.
    if name == "ta":
        import importlib

        return importlib.import_module(".ta", __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
