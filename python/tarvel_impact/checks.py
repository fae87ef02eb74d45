"""Mistakes the engine lets pass, caught before a run: misspelt keys, unknown indicator types, candles out
of order or impossible, a timeframe that does not match the data, an impact model without the volume it
measures against.

The engine skips keys it does not know and runs on whatever candles it is given, as its protocol says;
these checks are the package's own. `check(spec, candles, ...)` lists every finding without running
anything; `backtest()` runs the same checks, raises on errors and warns on the rest (with `strict=True`
unknown keys and types are errors too). `locate(text, line, column)` turns an engine position inside a
text the package wrote into the key path of the user's value.
"""

from __future__ import annotations

import difflib
import re
import typing
from collections.abc import Mapping, Sequence
from dataclasses import dataclass
from typing import Any, Literal, Union

from . import types as _types
from .catalogue import indicator_types

__all__ = ["Finding", "TarvelWarning", "check", "check_run", "locate", "spec_findings", "data_findings"]


class TarvelWarning(UserWarning):
    """A probable mistake in a backtest's input that does not stop the run."""


@dataclass(frozen=True)
class Finding:
    """One thing found wrong: `level` "error" (the run would be wrong or is refused) or "warning";
    `where` the key path or rows it concerns ("strategy.risk.stoploss_pct", "candles[3]"); `message`
    what is wrong; `code` a short word for the kind ("unknown_key", "unknown_type", "unsorted_times",
    "invalid_candles", "timeframe", "missing_volume")."""

    level: Literal["error", "warning"]
    where: str
    message: str
    code: str

    def __str__(self) -> str:
        return f"{self.level}: {self.where}: {self.message}"


# ---------------------------------------------------------------------------------------------
# The specification against the typed shapes


_ALIASES = {"Bollinger": "BollingerBands", "Macd": "MacdIndicator"}


def _suggest(word: str, choices: Sequence[str]) -> str:
    close = difflib.get_close_matches(word, list(choices), n=1, cutoff=0.6)
    if not close:
        lowered = {c.lower(): c for c in choices}
        close = [lowered[word.lower()]] if word.lower() in lowered else []
    return f"; did you mean {close[0]!r}?" if close else ""


def _is_typed_dict(t: Any) -> bool:
    return isinstance(t, type) and issubclass(t, dict) and hasattr(t, "__annotations__")


def _hints(t: Any) -> dict[str, Any]:
    return typing.get_type_hints(t, vars(_types))


def _literal_values(t: Any) -> tuple[Any, ...]:
    return typing.get_args(t) if typing.get_origin(t) is Literal else ()


class _SpecWalker:
    def __init__(self) -> None:
        self.findings: list[Finding] = []
        self.known_types = {t.name for t in indicator_types()}

    def unknown(self, where: str, key: str, allowed: Sequence[str]) -> None:
        self.findings.append(Finding("warning", f"{where}.{key}" if where else key,
                                     f"unknown key {key!r}, which the engine skips{_suggest(key, allowed)}",
                                     "unknown_key"))

    def walk(self, value: Any, t: Any, where: str) -> None:
        origin = typing.get_origin(t)
        if t is Any or value is None:
            return
        if t is _types.Rule or t == "Rule":
            self.rule(value, where)
        elif t is _types.Expr:
            self.operand(value, where)
        elif origin is Union:
            self.union(value, typing.get_args(t), where)
        elif _is_typed_dict(t):
            self.record(value, t, where)
        elif origin in (list, Sequence, typing.List) or origin is getattr(typing, "Sequence", None):
            (item,) = typing.get_args(t) or (Any,)
            if isinstance(value, Sequence) and not isinstance(value, (str, bytes)):
                for i, v in enumerate(value):
                    self.walk(v, item, f"{where}[{i}]")
        elif origin in (dict, typing.Dict):
            _, item = typing.get_args(t)
            if isinstance(value, Mapping):
                for k, v in value.items():
                    self.walk(v, item, f"{where}.{k}")

    def union(self, value: Any, members: tuple[Any, ...], where: str) -> None:
        records = [m for m in members if _is_typed_dict(m)]
        if not records:
            for m in members:
                if m is not type(None):
                    self.walk(value, m, where)
                    return
            return
        if not isinstance(value, Mapping):
            return
        # Tagged records ("type" or "kind"): the member whose tag matches; an unknown tag is the engine's.
        for m in records:
            for tag, hint in _hints(m).items():
                if _literal_values(hint) and value.get(tag) in _literal_values(hint):
                    self.record(value, m, where)
                    return

    def record(self, value: Any, t: Any, where: str) -> None:
        if not isinstance(value, Mapping):
            return
        hints = _hints(t)
        for key, v in value.items():
            if key not in hints:
                self.unknown(where, str(key), list(hints))
            else:
                self.walk(v, hints[key], f"{where}.{key}" if where else str(key))
        if t is _types.IndicatorSpec and isinstance(value.get("type"), str):
            name = value["type"]
            if name not in self.known_types and name not in _ALIASES:
                self.findings.append(Finding(
                    "warning", f"{where}.type",
                    f"unknown indicator type {name!r}{_suggest(name, sorted(self.known_types | set(_ALIASES)))}",
                    "unknown_type"))

    def rule(self, value: Any, where: str) -> None:
        if not isinstance(value, Mapping):
            return
        hints = _hints(_types.Rule)
        for key, v in value.items():
            if key not in hints:
                self.unknown(where, str(key), list(hints))
            elif key in ("all", "any") and isinstance(v, Sequence):
                for i, r in enumerate(v):
                    self.rule(r, f"{where}.{key}[{i}]")
            elif key == "not":
                self.rule(v, f"{where}.not")
            elif key == "bars_since_entry":
                self.record(v, _types.BarsSinceEntry, f"{where}.{key}")
            elif isinstance(v, Sequence) and not isinstance(v, (str, bytes)):
                for i, operand in enumerate(v):
                    self.operand(operand, f"{where}.{key}[{i}]")

    def operand(self, value: Any, where: str) -> None:
        if not isinstance(value, Mapping):
            return
        hints = _hints(_types.Expr)
        for key, v in value.items():
            if key not in hints:
                self.unknown(where, str(key), list(hints))
            elif key != "price" and isinstance(v, Sequence) and not isinstance(v, (str, bytes)):
                for i, operand in enumerate(v):
                    self.operand(operand, f"{where}.{key}[{i}]")


def spec_findings(spec: Any) -> list[Finding]:
    """Unknown keys anywhere in a specification (a dict), with the nearest known key, and indicator
    types that are not in the catalogue."""
    walker = _SpecWalker()
    walker.record(spec, _types.ImpactSpec, "")
    return walker.findings


# ---------------------------------------------------------------------------------------------
# The run data


_UNIT_MS = {"s": 1000, "m": 60_000, "h": 3_600_000, "d": 86_400_000, "w": 604_800_000}


def _timeframe_ms(text: Any) -> int | None:
    m = re.fullmatch(r"\s*([0-9]+)([smhdw])\s*", text) if isinstance(text, str) else None
    return int(m.group(1)) * _UNIT_MS[m.group(2)] if m and int(m.group(1)) > 0 else None


def _rows(rows: Sequence[int]) -> str:
    shown = ", ".join(map(str, rows[:5]))
    return shown + (f" and {len(rows) - 5} more" if len(rows) > 5 else "")


def _middle(np: Any, values: Any) -> int:
    """The element at the middle of the sorted values (index len // 2). A value that fills more than
    half of them is that element, whatever the order: regular spacing is found without sorting."""
    first = values[0]
    if 2 * int(np.count_nonzero(values == first)) > len(values):
        return int(first)
    middle = len(values) // 2
    return int(np.partition(values, middle)[middle])


def _scan(times: Sequence[int], o: Sequence[float], h: Sequence[float], lo: Sequence[float],
          c: Sequence[float]) -> tuple[list[int], list[int], list[int], int | None]:
    """Rows whose time is before the previous row's, rows that repeat it, impossible candles, and the
    median spacing of increasing times (None with fewer than two rows). NumPy does it in bulk when
    installed; the loops give the same answers."""
    try:
        import numpy as np
    except ImportError:
        np = None
    if np is not None and len(times) > 64:
        t = np.asarray(times, dtype=np.int64)
        d = np.diff(t)
        backwards = (np.flatnonzero(d < 0) + 1).tolist()
        repeated = (np.flatnonzero(d == 0) + 1).tolist()
        forward = d[d > 0]
        steps = _middle(np, forward) if len(forward) else None
        bad: list[int] = []
        if len(c):
            oa, ha, la, ca = (np.asarray(x, dtype=np.float64) for x in (o, h, lo, c))
            ok = (la <= np.minimum(oa, ca)) & (np.maximum(oa, ca) <= ha) & (la > 0)
            bad = np.flatnonzero(~ok).tolist()
        return backwards, repeated, bad, steps
    backwards = [i for i in range(1, len(times)) if times[i] < times[i - 1]]
    repeated = [i for i in range(1, len(times)) if times[i] == times[i - 1]]
    forward = sorted(b - a for a, b in zip(times, times[1:]) if b > a)
    bad = [i for i in range(len(c)) if not (lo[i] <= min(o[i], c[i]) and max(o[i], c[i]) <= h[i] and lo[i] > 0)]
    return backwards, repeated, bad, forward[len(forward) // 2] if forward else None


def data_findings(spec: Any, columns: Mapping[str, Sequence[Any]], *, has_books: bool = False,
                  what: str = "candles") -> list[Finding]:
    """Candles out of order or repeated, impossible candles, a timeframe that does not match the
    spacing of the times, and an impact model that needs candle volume on data without it. `columns`
    maps "time", "open", "high", "low", "close" and optionally "volume" to equal-length sequences."""
    found: list[Finding] = []
    times, o, h, lo, c = (() if columns.get(k) is None else columns[k] for k in ("time", "open", "high", "low", "close"))
    backwards, repeated, bad, steps = _scan(times, o, h, lo, c)
    if backwards:
        found.append(Finding("error", f"{what}.time",
                             f"times go backwards at rows {_rows(backwards)} (each earlier than the row before)",
                             "unsorted_times"))
    if repeated:
        found.append(Finding("error", f"{what}.time", f"rows {_rows(repeated)} repeat the time of the row before",
                             "unsorted_times"))
    if bad:
        found.append(Finding("warning", what,
                             f"{len(bad)} candles have high below low, open or close outside [low, high], or a "
                             f"price at or below 0 (rows {_rows(bad)}); indicators skip them",
                             "invalid_candles"))

    strategy = spec.get("strategy", {}) if isinstance(spec, Mapping) else {}
    bar_ms = _timeframe_ms(strategy.get("timeframe")) if isinstance(strategy, Mapping) else None
    if bar_ms and steps:
        typical = steps
        if typical != bar_ms:
            found.append(Finding("warning", "strategy.timeframe",
                                 f"{strategy.get('timeframe')!r} is {bar_ms} ms, but the candles are mostly {typical} ms "
                                 f"apart; latency_ms is converted to bars with the timeframe", "timeframe"))

    model = spec.get("book_model", {}) if isinstance(spec, Mapping) else {}
    kind = model.get("kind") if isinstance(model, Mapping) else None
    volume = columns.get("volume")
    if kind in ("linear_impact", "square_root") and not has_books and (
            volume is None or not (bool((volume > 0).any()) if hasattr(volume, "dtype") else any(v > 0 for v in volume))):
        found.append(Finding("error", "book_model.kind",
                             f"{kind!r} without order books measures each order against the candle volume, and the "
                             f"candles have {'no volume column' if volume is None else 'no volume'}: nothing would fill",
                             "missing_volume"))
    return found


def check(spec: Any, candles: Any = None, *, books: Any = None, strict: bool = False) -> list[Finding]:
    """Every finding for a specification (a dict or JSON text) and, when given, its candles (any table
    `backtest` accepts), without running anything. With `strict`, unknown keys and types are errors."""
    from ._run import spec_text
    from ._serialise import CANDLE, read_table

    _, value = spec_text(spec)
    if candles is None:
        found = spec_findings(value) if isinstance(value, Mapping) else []
        return [Finding("error", f.where, f.message, f.code) if strict else f for f in found]
    return check_run(value, read_table(candles, CANDLE, "candles"), has_books=books is not None, strict=strict)


# ---------------------------------------------------------------------------------------------
# Positions in texts the package wrote


_TOKEN = re.compile(r'\s*(?:"((?:[^"\\]|\\.)*)"|([{}\[\],:])|([^\s{}\[\],:"]+))', re.S)


def _path(slots: Sequence[Any], prefix: str) -> str:
    parts = [prefix] if prefix else []
    for slot in slots:
        if isinstance(slot, int):
            parts.append(f"[{slot}]")
        elif slot is not None:
            parts.append(("." if parts else "") + slot)
    return "".join(parts)


def locate(text: str, line: int, column: int, prefix: str = "") -> str | None:
    """The key path ("book_model", "strategy.sizing.qty", "candles[500]") of the value that ends at an
    engine position (lines from 1, columns counting the bytes of the line before the place) in a JSON
    text; `prefix` starts the path. None when the position is outside the text."""
    data = text.encode("utf-8")
    start = 0
    for _ in range(line - 1):
        start = data.find(b"\n", start) + 1
        if start == 0:
            return None
    if start + column > len(data):
        return None
    offset = len(data[:start + column].decode("utf-8", errors="ignore"))
    # slots[k] is where the k-th open container sits in its parent; current is the key or index being
    # read in the innermost one.
    slots: list[Any] = []
    kinds: list[str] = []
    current: Any = None
    found: str | None = None
    pos = 0
    while True:
        m = _TOKEN.match(text, pos)
        if not m or m.end() > offset:
            return found
        pos = m.end()
        string, punct = m.group(1), m.group(2)
        if punct in ("{", "["):
            slots.append(current)
            kinds.append(punct)
            current = None if punct == "{" else 0
            found = _path(slots, prefix)
        elif punct in ("}", "]"):
            found = _path(slots, prefix)
            if slots:
                current = slots.pop()
                kinds.pop()
        elif punct == ",":
            current = current + 1 if kinds and kinds[-1] == "[" else None
        elif punct == ":":
            pass
        elif string is not None and kinds and kinds[-1] == "{" and current is None:
            current = string  # a key
            found = _path([*slots, current], prefix)
        else:
            found = _path([*slots, current], prefix)


def check_run(spec: Any, table: Any, *, has_books: bool, strict: bool) -> list[Finding]:
    """The findings for a specification value (None when it is not a dict) and a candle table that
    `read_table` produced."""
    found = spec_findings(spec) if isinstance(spec, Mapping) else []
    found += data_findings(spec if isinstance(spec, Mapping) else {}, table.columns, has_books=has_books)
    if strict:
        found = [Finding("error", f.where, f.message, f.code) if f.code in ("unknown_key", "unknown_type") else f
                 for f in found]
    return found
