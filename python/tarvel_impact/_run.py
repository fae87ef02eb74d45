"""`backtest`: one run from Python objects to a `Report`."""

from __future__ import annotations

import json
import re
import warnings
from collections.abc import Mapping
from typing import TYPE_CHECKING, Any, Union

from ._columnar import ColumnsUnfit, RunColumns, column_entry, is_book_columns, is_print_columns
from ._serialise import CANDLE, DERIVS, encode_value, read_table, run_data_text
from ._tarvel_impact import Impact
from .checks import Finding, TarvelWarning, check_run, locate
from .errors import TarvelError, error_from_message
from .report import Report, Rerun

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
    record order), or a polars or pyarrow table. Times are datetimes (naive ones count as UTC) or
    integer epoch milliseconds. `books` (one order book per candle) and `trades` (one list of prints
    per candle) are JSON-like values, or columns:

    - books: a dict of "bid_price", "bid_size", "ask_price", "ask_size", either 2-d arrays with one
      row of levels per candle (best first), or flat arrays with "bid_offsets" and "ask_offsets"
      (one per candle and one more: the bids of candle i are bid_price[bid_offsets[i]:bid_offsets[i + 1]]);
    - trades: a dict of flat "price", "size", "side" (0 or "buy", 1 or "sell") and optionally
      "timestamp", with "offsets" (the prints of candle i are offsets[i] .. offsets[i + 1]).

    The engine runs straight over the columns of the data (no JSON text is written) unless books or
    prints are JSON-like values; the report is the same either way.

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
    # Data that become columns run through the column entry; books and prints given as JSON-like
    # values go as JSON text, where the engine reads them and says exactly what is wrong with one.
    columnar = column_entry() is not None and (books is None or is_book_columns(books)) and (
        trades is None or is_print_columns(trades))
    candle_table = read_table(candles, CANDLE, "candles", arrays=columnar)
    found = check_run(spec_value, candle_table, has_books=books is not None, strict=strict)
    # What the engine would refuse anyway (a specification it cannot read, no candles) is its to say;
    # a run it would accept but get wrong is refused here, after it has said nothing.
    _raise_errors([f for f in found if f.level == "error" and f.code != "missing_volume"])
    derivs_table = read_table(derivs, DERIVS, "derivs", arrays=columnar) if derivs is not None else None
    reference_table = read_table(reference, CANDLE, "reference", arrays=columnar) if reference is not None else None
    columns = None
    if columnar:
        try:
            columns = RunColumns.of(capital, candle_table, books, trades, derivs_table, reference_table)
        except ColumnsUnfit:  # a value the JSON reader is to judge
            pass
    if columns is None:
        data = run_data_text(
            candle_table, capital, books=_as_values(books, "books"), trades=_as_values(trades, "trades"),
            derivs=derivs_table, reference=reference_table, use_orjson=use_orjson)
    try:
        handle = Impact(text)
    except ValueError as e:
        error = error_from_message(str(e))
        raise (_in_user_terms(error, text) if not isinstance(spec, (str, bytes)) else error) from None
    if columns is None:
        response = handle.command('{"cmd":"run","data":' + data + "}")
        if response.startswith('{"ok":false'):
            raise error_from_message(json.loads(response)["error"], response)
    else:
        result = columns.run(text)
        if isinstance(result, str):
            raise error_from_message(json.loads(result)["error"], result)
    _raise_errors([f for f in found if f.level == "error"])
    for f in found:
        warnings.warn(f"{f.where}: {f.message}", TarvelWarning, stacklevel=2)
    if columns is None:
        report = Report(response, spec=spec_value, candles=candle_table, books=books)
        report._rerun = Rerun(text, float(capital), trades, derivs_table, reference_table)
    else:
        report = Report._of_result(result, spec=spec_value, candles=candle_table, books=books)
    report.warnings = tuple(f"{f.where}: {f.message}" for f in found)
    return report


def _as_values(value: Any, what: str) -> Any:
    """Books or prints for the JSON text: given as columns, they have no JSON form here."""
    if value is not None and (is_book_columns(value) or is_print_columns(value)):
        raise ValueError(f"{what} given as columns need candle, derivs and reference times that fit in 64 bits")
    return value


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
