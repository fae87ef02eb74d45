"""Indicators over columns of bars (`tarvel_impact._columns`)."""

from collections.abc import Sequence
from typing import final

from typing_extensions import Buffer

def compute(name: str, params: Sequence[float], n: int, time: Buffer | None, open: Buffer | None,
            high: Buffer | None, low: Buffer | None, close: Buffer | None, volume: Buffer | None,
            reference: Buffer | None, /) -> tuple[bytearray, tuple[tuple[str, bytearray], ...]]:
    """Run one indicator over n bars given as columns; (values, ((output, values), ...))."""

@final
class Stream:
    """One indicator of the library, updated one bar at a time."""

    def __new__(cls, name: str, params: Sequence[float]) -> Stream: ...
    def update(self, time: int | None, open: float | None, high: float | None, low: float | None,
               close: float | None, volume: float | None, reference: float | None = None, /) -> float | None:
        """Feed one bar; its value, or None. None for a price reads as NaN."""
    def outputs(self) -> dict[str, float]:
        """The named values of the last update that gave a value (empty before)."""
    @property
    def warmup_period(self) -> int: ...
    @property
    def name(self) -> str: ...
