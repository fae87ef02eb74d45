"""Specifications the Python tests share."""


def minimal_spec(symbol: str = "X") -> dict:
    """The smallest specification that reads and runs: no indicators, rules that need none, one unit
    per entry, a linear impact that needs no books. A fresh dict every call."""
    return {
        "strategy": {
            "symbol": symbol,
            "timeframe": "1m",
            "indicators": {},
            "entry": {"in_position": False},
            "exit": {"in_position": True},
            "sizing": {"type": "fixed_qty", "qty": 1},
        },
        "book_model": {"kind": "linear_impact", "coef": 0.1},
    }
