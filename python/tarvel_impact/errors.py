"""Exceptions for failed commands: one class per stage of the engine that can refuse a run."""

from __future__ import annotations

__all__ = ["TarvelError", "ParseError", "SpecError", "DataError", "BacktestError", "error_from_message"]


class TarvelError(ValueError):
    """A command the engine refused.

    `kind` names the stage that failed ("parse", "bad_spec", "data" or "backtest"), `message` is the
    engine's text without its stage label, and `response` is the engine's answer exactly as written
    (the JSON error envelope, or the constructor's message when the handle could not be created).
    """

    kind: str = ""
    label: str = ""

    def __init__(self, message: str, response: str = "") -> None:
        super().__init__(message)
        self.message = message
        self.response = response

    def __str__(self) -> str:
        return f"{self.label}{self.message}"

    def __reduce__(self):  # keep the response when pickled (e.g. across process pools)
        return (type(self), (self.message, self.response))


class ParseError(TarvelError):
    """The command, the specification or the run data could not be read."""

    kind = "parse"
    label = "parse: "


class SpecError(TarvelError):
    """The specification reads but breaks a rule (an undeclared reference, an out-of-range setting)."""

    kind = "bad_spec"
    label = "bad spec: "


class DataError(TarvelError):
    """The run data reads but cannot be backtested (no candles, series of the wrong length)."""

    kind = "data"
    label = "data: "


class BacktestError(TarvelError):
    """The run could not start, for example because an indicator refused its parameters."""

    kind = "backtest"
    label = "backtest: "


_BY_LABEL = tuple((cls.label, cls) for cls in (ParseError, SpecError, DataError, BacktestError))


def error_from_message(text: str, response: str | None = None) -> TarvelError:
    """The exception for an engine error text such as "data: no candles"."""
    for label, cls in _BY_LABEL:
        if text.startswith(label):
            return cls(text[len(label):], text if response is None else response)
    # Every engine error carries one of the labels; anything else is reported whole.
    error = TarvelError(text, text if response is None else response)
    error.kind = "unknown"
    return error
