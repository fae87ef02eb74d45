"""The HTML report: one file with the plotting library inlined, so it opens anywhere without a network."""

from __future__ import annotations

import html
import math
from datetime import datetime, timezone
from typing import TYPE_CHECKING, Any

from ._format import METRIC_LABELS, date_axis, drawdown_pct, fmt, number, when
from ._tarvel_impact import __version__

if TYPE_CHECKING:
    from ._serialise import Table

# Candles are drawn as candlesticks up to this many bars, as a close line beyond.
CANDLESTICK_LIMIT = 5000

_CONFIG = {"displaylogo": False, "responsive": True, "scrollZoom": False,
           "modeBarButtonsToRemove": ["select2d", "lasso2d"]}
_UP, _DOWN, _LINE, _MUTED = "#1a9850", "#d73027", "#2c5b9e", "#7f7f7f"

_STYLE = """
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; margin: 0; color: #1d2733;
       background: #f5f7fa; }
header { background: #1d2733; color: #fff; padding: 18px 28px; }
header h1 { margin: 0 0 4px; font-size: 22px; font-weight: 600; }
header p { margin: 0; color: #c5ceda; font-size: 13px; }
main { padding: 18px 28px 40px; max-width: 1500px; margin: 0 auto; }
section { background: #fff; border-radius: 6px; box-shadow: 0 1px 3px rgba(0,0,0,.08); margin: 0 0 18px;
          padding: 14px 18px; }
h2 { font-size: 16px; margin: 0 0 10px; font-weight: 600; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(150px, 1fr)); gap: 10px; }
.card { border: 1px solid #e3e8ef; border-radius: 5px; padding: 8px 10px; }
.card .label { font-size: 12px; color: #5b6878; }
.card .value { font-size: 19px; font-variant-numeric: tabular-nums; margin-top: 2px; }
.pos { color: #1a7f43; } .neg { color: #c0392b; }
table { border-collapse: collapse; width: 100%; font-size: 13px; font-variant-numeric: tabular-nums; }
th, td { padding: 4px 8px; border-bottom: 1px solid #edf0f4; text-align: right; white-space: nowrap; }
th { position: sticky; top: 0; background: #fff; color: #5b6878; font-weight: 600; }
td.text, th.text { text-align: left; }
.scroll { max-height: 480px; overflow: auto; }
.note { color: #5b6878; font-size: 12px; margin: 6px 0 0; }
"""


def _plotly() -> Any:
    try:
        import plotly.graph_objects as go
        import plotly.io as pio
        from plotly.offline import get_plotlyjs
        from plotly.subplots import make_subplots
    except ImportError:
        raise ImportError('the HTML report needs plotly: pip install "tarvel-impact[plot]"') from None
    return go, pio, get_plotlyjs, make_subplots


def _iso(ms: int) -> str:
    """A time as date-axis text, to the millisecond."""
    return datetime.fromtimestamp(ms / 1000, tz=timezone.utc).strftime("%Y-%m-%d %H:%M:%S.%f")[:-3]


def _times(ms: list[int], dates: bool = True) -> Any:
    """Many times for a date axis (numpy's datetimes are written much faster than text), or the
    milliseconds themselves when the axis cannot be one of dates."""
    if not dates:
        return list(ms)
    try:
        import numpy as np
    except ImportError:
        return [_iso(t) for t in ms]
    return np.asarray(ms, dtype="int64").astype("datetime64[ms]")


def _signed(value: Any) -> str:
    if isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value) and value != 0:
        return "pos" if value > 0 else "neg"
    return ""


def _card_number(value: Any) -> str:
    if isinstance(value, float) and math.isfinite(value) and abs(value) >= 1000:
        return f"{value:,.2f}"
    return fmt(value)


def _cards(items: list[tuple[str, Any, bool]]) -> str:
    out = []
    for label, value, coloured in items:
        cls = f"value {_signed(value)}" if coloured else "value"
        out.append(f'<div class="card"><div class="label">{html.escape(label)}</div>'
                   f'<div class="{cls}">{html.escape(_card_number(value))}</div></div>')
    return '<div class="cards">' + "".join(out) + "</div>"


def _trades_table(trades: list[dict[str, Any]]) -> str:
    head = ("<tr><th>#</th><th class=text>side</th><th class=text>entry (UTC)</th><th class=text>exit (UTC)</th>"
            "<th>qty</th><th>entry price</th><th>exit price</th><th>pnl</th><th>return %</th>"
            "<th class=text>reason</th></tr>")
    rows = []
    for n, t in enumerate(trades, 1):
        side = "null" if t["qty"] is None else "long" if t["qty"] > 0 else "short"
        pnl_cls = _signed(t["pnl"])
        qty = None if t["qty"] is None else abs(t["qty"])
        rows.append(
            f"<tr><td>{n}</td><td class=text>{side}</td><td class=text>{html.escape(when(t['entry_time']))}</td>"
            f"<td class=text>{html.escape(when(t['exit_time']))}</td><td>{number(qty, ',.6g')}</td>"
            f"<td>{number(t['entry_price'], ',.2f')}</td>"
            f"<td>{number(t['exit_price'], ',.2f')}</td><td class='{pnl_cls}'>{fmt(t['pnl'])}</td>"
            f"<td class='{_signed(t['return_pct'])}'>{fmt(t['return_pct'])}</td>"
            f"<td class=text>{html.escape(str(t['reason']))}</td></tr>")
    if not rows:
        return '<p class="note">No closed trades.</p>'
    return f'<div class="scroll"><table><thead>{head}</thead><tbody>{"".join(rows)}</tbody></table></div>'


def _price_chart(r: dict[str, Any], candles: Table | None, go: Any, make_subplots: Any) -> Any:
    equity = r["equity"]
    times = [p["time"] for p in equity]
    values = [p["equity"] for p in equity]
    trades = r["trades"]
    candle_times = [int(t) for t in candles.columns["time"]] if candles is not None and candles.rows else []
    # One shared axis: of dates when every time is one, else of epoch milliseconds.
    dates = date_axis(times + candle_times + [t[k] for t in trades for k in ("entry_time", "exit_time")])

    def iso(ms: int) -> Any:
        return _iso(ms) if dates else ms

    def won(t: dict[str, Any]) -> bool:
        return t["pnl"] is not None and t["pnl"] > 0

    def long(t: dict[str, Any]) -> bool:
        return t["qty"] is not None and t["qty"] > 0

    fig = make_subplots(rows=3, cols=1, shared_xaxes=True, vertical_spacing=0.04, row_heights=[0.5, 0.3, 0.2],
                        subplot_titles=("Price and trades", "Equity", "Drawdown (%)"))
    if candle_times:
        c = candles.columns
        x = _times(candle_times, dates)
        if candles.rows <= CANDLESTICK_LIMIT:
            fig.add_trace(go.Candlestick(x=x, open=c["open"], high=c["high"], low=c["low"], close=c["close"],
                                         name="price", increasing_line_color="#5aa469",
                                         decreasing_line_color="#c9605a", line_width=1, showlegend=False),
                          row=1, col=1)
        else:
            fig.add_trace(go.Scatter(x=x, y=c["close"], mode="lines", name="close", line=dict(color=_MUTED, width=1)),
                          row=1, col=1)
    if trades:
        # Each trade as a segment from entry to exit, coloured by its outcome.
        for winning, colour, name in ((True, _UP, "winning trade"), (False, _DOWN, "losing trade")):
            xs: list[Any] = []
            ys: list[Any] = []
            for t in trades:
                if won(t) == winning:
                    xs += [iso(t["entry_time"]), iso(t["exit_time"]), None]
                    ys += [t["entry_price"], t["exit_price"], None]
            if xs:
                fig.add_trace(go.Scatter(x=xs, y=ys, mode="lines", name=name, hoverinfo="skip",
                                         line=dict(color=colour, width=2, dash="dot")), row=1, col=1)
        for is_long, symbol, colour, name in ((True, "triangle-up", _UP, "long entry"),
                                              (False, "triangle-down", _DOWN, "short entry")):
            chosen = [(n, t) for n, t in enumerate(trades, 1) if long(t) == is_long]
            if chosen:
                fig.add_trace(go.Scatter(
                    x=[iso(t["entry_time"]) for _, t in chosen], y=[t["entry_price"] for _, t in chosen],
                    mode="markers", name=name, marker=dict(symbol=symbol, size=11, color=colour,
                                                           line=dict(width=1, color="#222")),
                    text=[f"trade {n}: {name}<br>qty {number(None if t['qty'] is None else abs(t['qty']), ',.6g')} "
                          f"at {number(t['entry_price'], ',.2f')}" for n, t in chosen],
                    hoverinfo="text+x"), row=1, col=1)
        fig.add_trace(go.Scatter(
            x=[iso(t["exit_time"]) for t in trades], y=[t["exit_price"] for t in trades], mode="markers", name="exit",
            marker=dict(symbol="x", size=9, color=[_UP if won(t) else _DOWN for t in trades],
                        line=dict(width=1, color="#222")),
            text=[f"trade {n}: exit ({html.escape(str(t['reason']))})<br>at {number(t['exit_price'], ',.2f')}, "
                  f"pnl {number(t['pnl'], ',.2f')} ({number(t['return_pct'], '.2f')}%)"
                  for n, t in enumerate(trades, 1)],
            hoverinfo="text+x"), row=1, col=1)
    x = _times(times, dates)
    fig.add_trace(go.Scatter(x=x, y=values, mode="lines", name="equity", line=dict(color=_LINE, width=1.5)),
                  row=2, col=1)
    fig.add_hline(y=r["initial_capital"], line=dict(color=_MUTED, width=1, dash="dash"), row=2, col=1)
    fig.add_trace(go.Scatter(x=x, y=drawdown_pct(values), mode="lines", name="drawdown", fill="tozeroy",
                             line=dict(color=_DOWN, width=1), fillcolor="rgba(215,48,39,0.25)"), row=3, col=1)
    fig.update_layout(height=900, margin=dict(l=60, r=20, t=70, b=30), template="plotly_white",
                      hovermode="closest", legend=dict(orientation="h", y=1.0, yanchor="top", x=0, yref="container"),
                      xaxis_rangeslider_visible=False)
    fig.update_yaxes(title_text="price", row=1, col=1)
    fig.update_yaxes(title_text="equity", row=2, col=1)
    fig.update_yaxes(title_text="% below peak", autorange="reversed", row=3, col=1)
    return fig


def _slippage_chart(fills: list[dict[str, Any]], go: Any) -> Any:
    fig = go.Figure()
    for action, symbol in (("entry", "circle"), ("exit", "diamond")):
        for side, colour in (("buy", _UP), ("sell", _DOWN)):
            chosen = [f for f in fills if f["action"] == action and f["side"] == side]
            if not chosen:
                continue
            text = []
            for f in chosen:
                line = f"{when(f['time'])}<br>{side} {f['qty']:,.6g} at {f['price']:,.2f} (mid {f['benchmark']:,.2f})"
                if f["participation"] is not None:
                    line += f"<br>{f['participation'] * 100:.1f}% of the visible depth"
                text.append(line)
            fig.add_trace(go.Scatter(x=[f["qty"] for f in chosen], y=[f["slippage_bps"] for f in chosen],
                                     mode="markers", name=f"{action}, {side}", text=text, hoverinfo="text+y",
                                     marker=dict(symbol=symbol, size=9, color=colour, opacity=0.8,
                                                 line=dict(width=1, color="#222"))))
    fig.update_layout(height=440, margin=dict(l=60, r=20, t=50, b=50), template="plotly_white",
                      xaxis_title="fill size (quantity)", yaxis_title="slippage (bps)",
                      legend=dict(orientation="h", y=1.0, yanchor="top", x=0, yref="container"))
    fig.add_hline(y=0, line=dict(color=_MUTED, width=1))
    return fig


def render(raw: dict[str, Any], metrics: dict[str, Any], *, candles: Table | None, fills: list[dict[str, Any]],
           title: str | None = None) -> str:
    """The whole HTML document for the engine's parsed response `raw`, with its `metrics` (unbounded
    ratios as inf, other nulls as None), the candles it ran on (or None: no price chart) and its fills (see
    Report.fills)."""
    go, pio, get_plotlyjs, make_subplots = _plotly()
    r = raw["report"]
    stats = raw["impact_stats"]
    title = title or f"{r['symbol']} {r['timeframe']} backtest"
    equity = r["equity"]
    span = f"{len(equity):,} bars"
    if equity:
        first, last = equity[0]["time"], equity[-1]["time"]
        span += f" from {when(first)} to {when(last)}" + (" UTC" if date_axis([first, last]) else "")

    def chart(fig: Any) -> str:
        return pio.to_html(fig, full_html=False, include_plotlyjs=False, config=_CONFIG, default_height="auto")

    metric_cards = _cards([(METRIC_LABELS[k], v, k in ("pnl", "return_pct", "sharpe", "sortino", "calmar"))
                           for k, v in metrics.items()])
    impact_cards = _cards([("Avg slippage (bps)", stats["avg_slippage_bps"], False),
                           ("Liquidity consumed", stats["liquidity_consumed"], False),
                           ("Orders partially filled", stats["orders_partially_filled"], False),
                           ("Fees paid", r["fees_paid"], False),
                           ("Initial capital", r["initial_capital"], False)])
    if fills:
        with_book = sum(f.get("depth") is not None for f in fills)
        if with_book == len(fills):
            against = "each against the mid of the order book it met"
        elif with_book == 0:
            against = ("each against its reference price (the bar's open, or its close with fills at the close): "
                       "the run met no order book")
        else:
            against = ("each against the mid of the order book it met, or its reference price where that bar had no "
                       "two-sided book")
        fill_section = (chart(_slippage_chart(fills, go)) +
                        f'<p class="note">{len(fills)} fills of entries and signal exits, {against}. '
                        "Stops, take-profits, liquidations and the close at the end of the data are not fills of "
                        "the impact model.</p>")
    else:
        fill_section = ('<p class="note">No fills to show: the report has no trades, or it was read from text '
                        "without the inputs it ran on.</p>")
    return f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="generator" content="tarvel-impact {html.escape(__version__)}">
<title>{html.escape(title)}</title>
<style>{_STYLE}</style>
<script>{get_plotlyjs()}</script>
</head>
<body>
<header><h1>{html.escape(title)}</h1><p>{html.escape(span)}; tarvel-impact {html.escape(__version__)}</p></header>
<main>
<section id="metrics"><h2>Performance</h2>{metric_cards}</section>
<section id="impact"><h2>Market impact</h2>{impact_cards}</section>
<section id="charts">{chart(_price_chart(r, candles, go, make_subplots))}</section>
<section id="slippage"><h2>Slippage against fill size</h2>{fill_section}</section>
<section id="trades"><h2>Trades ({len(r['trades'])})</h2>{_trades_table(r['trades'])}</section>
</main>
</body>
</html>
"""
