"""The names, signatures and docstrings of the `tarvel_impact.ta` functions, made from the catalogue.

Shared by the module itself (which builds its functions at import) and by scripts/ta_stub.py (which
writes the ta.pyi stub at build time), so that help() and an editor show the same text. Imports nothing
from the package: the stub script loads this file on its own.
"""

from __future__ import annotations

import keyword
import re
import textwrap

# What each signature letter accepts, for the docstrings.
KINDS = {
    "C": ("int", "a positive integer"),
    "R": ("float", "a finite number"),
    "S": ("int", "a signed 32-bit integer"),
    "U": ("int", "an unsigned 32-bit integer"),
}

# Kline types that read the reference close beside the candle.
PAIR_FAMILIES = ("Pair", "Microstructure")

# The inputs each feed reads beside the candle data, as keyword arguments; the first is required.
FEED_INPUTS = {
    "Kline": (),
    "Orderbook": ("books",),
    "Trade": ("trades",),
    "TradeQuote": ("trades", "books"),
    "Derivatives": ("derivs",),
    "CrossSection": ("cross_section",),
}

# What each input is, for the docstrings.
INPUT_TEXT = {
    "books": "one order book per bar: run data's books ({\"bids\": [[price, size], ...], \"asks\": [...]}, "
             "best first), or columns bid_price, bid_size, ask_price, ask_size (2-d, one row per bar, or flat "
             "with bid_offsets and ask_offsets)",
    "trades": "one list of prints per bar: run data's trades ({\"price\", \"size\", \"side\": \"buy\"/\"sell\"}), "
              "or flat columns price, size, side (0 buy, 1 sell) with offsets (bar i: offsets[i]..offsets[i+1])",
    "derivs": "one derivatives record per bar: run data's derivs, or a table with the columns funding_rate, "
              "mark_price, index_price, futures_price, open_interest, long_size, short_size, taker_buy_volume, "
              "taker_sell_volume, long_liquidation, short_liquidation",
    "cross_section": "one cross-section per bar: a list of members ({\"change\", \"volume\", \"new_high\", "
                     "\"new_low\", \"above_ma\", \"bullish\"}) per bar, or flat columns of those with offsets",
}

# Names the module defines itself; a type whose function name would clash gets a trailing underscore.
RESERVED = frozenset({"compute", "Indicator", "function_name", "types"})


def snake(name: str) -> str:
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name).lower()


def function_name(type_name: str) -> str:
    """The ta function of a type: "Rsi" -> "rsi", "BollingerBands" -> "bollinger_bands"."""
    name = snake(type_name)
    return name + "_" if keyword.iskeyword(name) or name in RESERVED else name


def is_pair(feed: str, family: str) -> bool:
    return feed == "Kline" and family in PAIR_FAMILIES


def feed_inputs(feed: str) -> tuple[str, ...]:
    """The keyword inputs of a type of `feed` (native name: "Orderbook", "TradeQuote", ...)."""
    return FEED_INPUTS[feed]


def keyword_only_from(has_default: list[bool]) -> int:
    """The index of the first parameter that Python can only take by name: a parameter without a
    conventional value after one with a value (AwesomeOscillatorHistogram's signal after fast=5,
    slow=34) cannot follow it positionally in a signature; it and the rest become keyword-only there.
    The functions still accept every parameter by position."""
    for i, has in enumerate(has_default):
        if not has and any(has_default[:i]):
            return i
    return len(has_default)


def default_text(letter: str, value: str | None) -> str | None:
    """The default as Python source, or None when the parameter has no conventional value."""
    if value is None:
        return None
    number = float(value)
    if letter == "R":
        return repr(number)
    return str(int(number))


def docstring(name: str, feed: str, signature: str, family: str, params, outputs) -> str:
    """The docstring of a type's function, from its catalogue line."""
    lines = [f"The {name} indicator ({snake(family).replace('_', ' ')} family) over every bar of `data`.", ""]
    inputs = FEED_INPUTS[feed]
    if inputs:
        lines += textwrap.wrap(
            f"Reads {' and '.join(f'`{k}`' for k in inputs)}, one entry per bar: by keyword, as the keys of "
            f"run data given as `data` ({{\"candles\": [...], \"{inputs[0]}\": [...], ...}}), or as `data` "
            f"itself. Otherwise `data` holds the candles (a table of bars), or None for none. Every bar is "
            f"fed as a run feeds it: a book or derivatives record that fails its checks is absent, an "
            f"invalid print is dropped." + (" Without books the mid is the bar's close." if feed == "TradeQuote"
                                            else ""), 100)
        for key in inputs:
            lines += textwrap.wrap(f"{key}: {INPUT_TEXT[key]}.", 100, subsequent_indent="    ")
    elif is_pair(feed, family):
        lines.append("Reads the close of `data` against the close of `reference` (same length).")
    else:
        lines.append("`data`: a close series (array, Series) or a table of bars with open, high, low, close, "
                     "volume and, optionally, time.")
    lines.append("")
    if params:
        lines += ["Parameters", "----------"]
        for letter, (pname, value) in zip(signature, params):
            kind, meaning = KINDS[letter]
            default = default_text(letter, value)
            lines.append(f"{pname} : {kind}" + ("" if default is None else f", default {default}"))
            lines.append(f"    {meaning}.")
        lines.append("")
    lines += ["Returns", "-------"]
    if outputs:
        lines.append(f"A DataFrame with the columns {', '.join(outputs)} (a dict of arrays without pandas),")
    else:
        lines.append("A float64 array (a Series for pandas input),")
    lines.append("NaN on the bars without a value.")
    return "\n".join(lines)
