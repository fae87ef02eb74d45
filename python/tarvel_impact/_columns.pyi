"""Indicators over columns of bars (`tarvel_impact._columns`)."""

from collections.abc import Sequence
from typing import final, overload

from typing_extensions import Buffer

@overload
def compute(name: str, params: Sequence[float], n: int, time: Buffer | None, open: Buffer | None,
            high: Buffer | None, low: Buffer | None, close: Buffer | None, volume: Buffer | None,
            reference: Buffer | None, out: None = None, /) -> tuple[bytearray, tuple[tuple[str, bytearray], ...]]:
    """Run one indicator over n bars given as columns; (values, ((output, values), ...))."""
@overload
def compute(name: str, params: Sequence[float], n: int, time: Buffer | None, open: Buffer | None,
            high: Buffer | None, low: Buffer | None, close: Buffer | None, volume: Buffer | None,
            reference: Buffer | None, out: Buffer, /) -> None:
    """The same, the results written into `out`: n float64 per named output, or n for a single-output type."""

_Candles = tuple[Buffer, Buffer, Buffer, Buffer, Buffer, Buffer | None]
_Books = tuple[Buffer, Buffer, Buffer, Buffer, Buffer, Buffer]
_Prints = tuple[Buffer, Buffer, Buffer, Buffer, Buffer | None]
_Derivs = tuple[Buffer, Buffer, Buffer, Buffer, Buffer, Buffer, Buffer, Buffer, Buffer, Buffer, Buffer, Buffer | None]

@final
class Stream:
    """One indicator of the library, updated one bar at a time."""

    def __new__(cls, name: str, params: Sequence[float]) -> Stream: ...
    def update(self, time: int | None, open: float | None, high: float | None, low: float | None,
               close: float | None, volume: float | None, reference: float | None = None, /) -> float | None:
        """Feed one bar; its value, or None. None for a price reads as NaN."""
    def feed(self, time: Buffer, open: Buffer, high: Buffer, low: Buffer, close: Buffer, volume: Buffer | None = None,
             books: _Books | None = None, prints: _Prints | None = None, derivs: _Derivs | None = None,
             reference: _Candles | None = None,
             cross_section: tuple[Buffer, Buffer, Buffer, Buffer, Buffer, Buffer, Buffer] | None = None
             ) -> tuple[bytearray, tuple[tuple[str, bytearray], ...]]:
        """Feed the bars given as columns (the groups of run(); prices may be NaN), each as a run lends it to
        its indicators; cross_section: (offsets, change, volume, new_high, new_low, above_ma, bullish).
        (values, ((output, values), ...)) as bytearrays of float64, NaN without a value."""
    def outputs(self) -> dict[str, float]:
        """The named values of the last update that gave a value (empty before)."""
    @property
    def warmup_period(self) -> int: ...
    @property
    def name(self) -> str: ...
    @property
    def block_feed(self) -> str:
        """What a run over columns gives the indicator: "closes" (the close alone), "candles" or "bars"."""


def run(spec: str, capital: float, time: Buffer, open: Buffer, high: Buffer, low: Buffer, close: Buffer,
        volume: Buffer | None = None,
        books: _Books | None = None, prints: _Prints | None = None, derivs: _Derivs | None = None,
        reference: _Candles | None = None) -> RunResult | str:
    """Run a backtest over columns; a RunResult, or the error response text when the engine refuses the run.

    Times and offsets int64, values float64, print sides uint8 (0 buy, 1 sell). books: (bid_offsets,
    bid_price, bid_size, ask_offsets, ask_price, ask_size); prints: (offsets, price, size, side,
    timestamp); derivs: the eleven values and the timestamp; reference: like the candles."""

@final
class RunResult:
    """The outcome of a run over columns: metrics, equity, drawdown, trades and fills as bytes numpy reads
    without a copy, and the report text on demand."""

    @property
    def symbol(self) -> str: ...
    @property
    def timeframe(self) -> str: ...
    @property
    def bars(self) -> int: ...
    @property
    def values(self) -> dict[str, float | int]:
        """fees_paid, initial_capital, avg_slippage_bps, liquidity_consumed, orders_partially_filled."""
    @property
    def metrics(self) -> dict[str, float | int]:
        """The nine metrics in report order (num_trades an int)."""
    @property
    def equity_time(self) -> bytearray:
        """int64 times of the equity points."""
    @property
    def equity(self) -> bytearray:
        """float64 equity at each bar's close."""
    @property
    def drawdown(self) -> bytearray:
        """float64 percent below the running peak."""
    @property
    def trades(self) -> dict[str, bytearray | tuple[str, ...]]:
        """entry_time, exit_time (int64), entry_price, exit_price, qty, pnl, return_pct (float64), reason."""
    @property
    def fills(self) -> dict[str, bytearray]:
        """bar, book_bar, time (int64), sell, exit (uint8), qty, price, benchmark, slippage_bps, depth (float64)."""
    def report_text(self) -> str:
        """The report text, exactly as the run command answers it."""
