"""`backtest`: one run from Python objects to a `Report`."""

from __future__ import annotations

import json
import re
import warnings
from collections.abc import Mapping
from typing import TYPE_CHECKING, Any, Union

from ._serialise import CANDLE, DERIVS, encode_value, read_table, run_data_text
from ._tarvel_impact import Impact
from .checks import Finding, TarvelWarning, check_run, locate
from .errors import TarvelError, error_from_message
from .report import Report

if TYPE_CHECKING:
    from collections.abc import Sequence

    import numpy as np
    import pandas as pd

    from .types import Candle, DerivativesTick, ImpactSpec, OrderBook, TradePrint

    # A table: a DataFrame, a structured array, a dict of columns, or rows (dicts or positional lists).
    CandleTable = Union[pd.DataFrame, np.ndarray, Mapping[str, Sequence[Any]], Sequence[Candle], Sequence[Sequence[Any]]]
    DerivsTable = Union[pd.DataFrame, np.ndarray, Mapping[str, Sequence[Any]], Sequence[DerivativesTick],
                        Sequence[Sequence[Any]]]
    SpecInput = Union[ImpactSpec, Mapping[str, Any], str, bytes]

__all__ = ["backtest", "spec_text"]


def spec_text(spec: SpecInput, use_orjson: bool | None = None) -> tuple[str, Any]:
    """The specification as JSON text, and as a Python value when it can be read as one."""
    if isinstance(spec, bytes):
        spec = spec.decode("utf-8")
    if isinstance(spec, str):
        try:
            return spec, json.loads(spec)
        except ValueError:
            return spec, None  # the engine reports what is wrong with it
    if isinstance(spec, Mapping):
        return encode_value(dict(spec), use_orjson), spec
    raise TypeError(f"spec must be a dict or JSON text, not {type(spec).__name__}")


def backtest(spec: SpecInput, candles: CandleTable, *, books: Sequence[OrderBook] | None = None,
             trades: Sequence[Sequence[TradePrint]] | None = None, derivs: DerivsTable | None = None,
             reference: CandleTable | None = None, capital: float = 100000.0,
             use_orjson: bool | None = None, strict: bool = False) -> Report:
    """Run one backtest and return its `Report`.

    `spec` is the specification as a dict or JSON text. `candles` (and `reference`, and `derivs`)
    are tables: a pandas DataFrame (times from a DatetimeIndex or a "time" column; column names in
    any case), a numpy structured array, a dict of columns, or a list of rows (dicts, or lists in
    record order). Times are datetimes (naive ones count as UTC) or integer epoch milliseconds.
    `books` (one order book per candle) and `trades` (one list of prints per candle) are passed on
    as JSON-like values.

    A run the engine refuses raises `TarvelError` (ParseError, SpecError, DataError or
    BacktestError); its `response` holds the engine's answer. Bad Python input raises TypeError,
    ValueError or KeyError before the engine is called. `use_orjson=False` forces the standard
    library's json module for the data.

    Before the run the input is checked for mistakes the engine would let pass (see
    `tarvel_impact.checks`): candles out of order and an impact model without the volume it needs
    raise ValueError; unknown keys and indicator types, impossible candles and a timeframe that does
    not match the data warn (`TarvelWarning`, also listed in `Report.warnings`). With `strict=True`
    unknown keys and types raise too.
    """
    text, spec_value = spec_text(spec, use_orjson)
    candle_table = read_table(candles, CANDLE, "candles")
    found = check_run(spec_value, candle_table, has_books=books is not None, strict=strict)
    # What the engine would refuse anyway (a specification it cannot read, no candles) is its to say;
    # a run it would accept but get wrong is refused here, after it has said nothing.
    _raise_errors([f for f in found if f.level == "error" and f.code != "missing_volume"])
    data = run_data_text(
        candle_table, capital, books=books, trades=trades,
        derivs=read_table(derivs, DERIVS, "derivs") if derivs is not None else None,
        reference=read_table(reference, CANDLE, "reference") if reference is not None else None,
        use_orjson=use_orjson)
    try:
        handle = Impact(text)
    except ValueError as e:
        error = error_from_message(str(e))
        raise (_in_user_terms(error, text) if not isinstance(spec, (str, bytes)) else error) from None
    response = handle.command('{"cmd":"run","data":' + data + "}")
    if response.startswith('{"ok":false'):
        raise error_from_message(json.loads(response)["error"], response)
    _raise_errors([f for f in found if f.level == "error"])
    for f in found:
        warnings.warn(f"{f.where}: {f.message}", TarvelWarning, stacklevel=2)
    report = Report(response, spec=spec_value, candles=candle_table, books=books)
    report.warnings = tuple(f"{f.where}: {f.message}" for f in found)
    return report


def _raise_errors(errors: list[Finding]) -> None:
    if errors:
        raise ValueError("\n".join(f"{f.where}: {f.message}" for f in errors))


_POSITION = re.compile(r"(.*) at line (\d+) column (\d+)$", re.S)


def _in_user_terms(error: TarvelError, text: str) -> TarvelError:
    """An engine message that points into a text the package wrote, rewritten to name the key path in
    the user's value instead ("book_model: missing field `coef`"); `response` keeps the engine's text."""
    m = _POSITION.match(error.message)
    where = locate(text, int(m.group(2)), int(m.group(3))) if m else None
    if m is None or not where:
        return error
    translated = type(error)(f"{where}: {m.group(1)}", error.response)
    translated.kind = error.kind
    return translated
