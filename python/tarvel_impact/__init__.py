"""A market-impact backtester with a native core, driven by JSON commands."""

from ._tarvel_impact import Impact, __version__

__all__ = ["Impact", "__version__"]
