"""`backtest`: one run from Python objects to a `Report`."""

from __future__ import annotations

import json
from collections.abc import Mapping
from typing import TYPE_CHECKING, Any, Union

from ._serialise import CANDLE, DERIVS, encode_value, read_table, run_data_text
from ._tarvel_impact import Impact
from .errors import error_from_message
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
             use_orjson: bool | None = None) -> Report:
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
    """
    text, spec_value = spec_text(spec, use_orjson)
    candle_table = read_table(candles, CANDLE, "candles")
    data = run_data_text(
        candle_table, capital, books=books, trades=trades,
        derivs=read_table(derivs, DERIVS, "derivs") if derivs is not None else None,
        reference=read_table(reference, CANDLE, "reference") if reference is not None else None,
        use_orjson=use_orjson)
    try:
        handle = Impact(text)
    except ValueError as e:
        raise error_from_message(str(e)) from None
    response = handle.command('{"cmd":"run","data":' + data + "}")
    if response.startswith('{"ok":false'):
        raise error_from_message(json.loads(response)["error"], response)
    return Report(response, spec=spec_value, candles=candle_table, books=books)
