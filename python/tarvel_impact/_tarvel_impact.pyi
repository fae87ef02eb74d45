"""The native module (`tarvel_impact._tarvel_impact`)."""

from typing import final

__version__: str

class ForeignThreadError(BaseException):
    """Raised when a handle is used on a thread other than the one that created it."""

PanicException = ForeignThreadError  # the former name

@final
class Impact:
    """A market-impact backtest driven by JSON commands.

    `unsendable`: the handle caches the last report, so it is bound to the thread
    that created it.
    """

    def __new__(cls, spec_json: str) -> Impact: ...
    def command(self, cmd_json: str) -> str:
        """Apply a command JSON and return the response JSON."""
    @staticmethod
    def version() -> str:
        """The library version."""
