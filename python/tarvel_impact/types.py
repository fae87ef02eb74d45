"""Typed shapes of the specification, the run data and the report, so that editors complete keys.

They describe the keyed JSON form; they are plain dicts at run time:

    from tarvel_impact.types import ImpactSpec

    spec: ImpactSpec = {
        "strategy": {
            "symbol": "BTC-PERP", "timeframe": "1h",
            "indicators": {"fast": {"type": "Sma", "params": [10]}, "slow": {"type": "Sma", "params": [50]}},
            "entry": {"cross_above": ["fast", "slow"]},
            "exit": {"cross_below": ["fast", "slow"]},
            "sizing": {"type": "fixed_fraction", "fraction": 0.5},
        },
        "book_model": {"kind": "orderbook_walk", "levels": 10},
    }
"""

from __future__ import annotations

from typing import Dict, List, Literal, Optional, Sequence, TypedDict, Union

__all__ = [
    "Feed", "PriceField", "Expr", "Operand", "Rule", "BarsSinceEntry", "IndicatorSpec",
    "FixedFraction", "FixedQty", "FixedCash", "VolTarget", "RiskPerTrade", "Sizing",
    "FixedBps", "SpreadSlippage", "VolumeImpact", "Slippage", "Costs", "Risk", "Execution",
    "OrderbookWalk", "LinearImpact", "SquareRoot", "BookModel", "StrategySpec", "ImpactSpec",
    "Candle", "Level", "OrderBook", "TradePrint", "DerivativesTick", "RunData",
    "Metrics", "ClosedTrade", "EquityPoint", "ReportBody", "ImpactStats", "ReportDocument",
]

# ---- rules -------------------------------------------------------------------------------------

Feed = Literal["kline", "trade", "orderbook", "trade_quote", "derivatives", "cross_section"]
PriceField = Literal["open", "high", "low", "close", "volume", "hlc3", "ohlc4"]


class Expr(TypedDict, total=False):
    """An arithmetic operand: exactly one of the keys. Pairs are [a, b]; "prev" is [x, bars]."""

    price: PriceField
    prev: Sequence["Operand"]
    add: Sequence["Operand"]
    sub: Sequence["Operand"]
    mul: Sequence["Operand"]
    div: Sequence["Operand"]


# A declared indicator's name (or "name.output"), a constant, or an expression.
Operand = Union[str, float, Expr]


class BarsSinceEntry(TypedDict, total=False):
    """Exactly one comparison with a bar count."""

    gt: int
    lt: int
    ge: int
    le: int
    eq: int


# A rule node: exactly one of the keys. Comparisons take [a, b], "between" [x, lo, hi], "rising" and
# "falling" [x, bars]. Written functionally because "not" is a Python keyword.
Rule = TypedDict("Rule", {
    "gt": Sequence[Operand],
    "lt": Sequence[Operand],
    "ge": Sequence[Operand],
    "le": Sequence[Operand],
    "eq": Sequence[Operand],
    "ne": Sequence[Operand],
    "cross_above": Sequence[Operand],
    "cross_below": Sequence[Operand],
    "between": Sequence[Operand],
    "rising": Sequence[Operand],
    "falling": Sequence[Operand],
    "all": List["Rule"],
    "any": List["Rule"],
    "not": "Rule",
    "in_position": bool,
    "bars_since_entry": BarsSinceEntry,
}, total=False)


# ---- specification -----------------------------------------------------------------------------


class _IndicatorSpecRequired(TypedDict):
    type: str


class IndicatorSpec(_IndicatorSpecRequired, total=False):
    params: List[float]
    feed: Optional[Feed]


class FixedFraction(TypedDict):
    type: Literal["fixed_fraction"]
    fraction: float


class FixedQty(TypedDict):
    type: Literal["fixed_qty"]
    qty: float


class FixedCash(TypedDict):
    type: Literal["fixed_cash"]
    cash: float


class VolTarget(TypedDict):
    type: Literal["vol_target"]
    target_vol: float
    lookback: int


class RiskPerTrade(TypedDict):
    type: Literal["risk_per_trade"]
    risk_pct: float


Sizing = Union[FixedFraction, FixedQty, FixedCash, VolTarget, RiskPerTrade]


class FixedBps(TypedDict):
    type: Literal["fixed_bps"]
    bps: float


class SpreadSlippage(TypedDict):
    type: Literal["spread"]


class VolumeImpact(TypedDict):
    type: Literal["volume_impact"]
    coef: float


Slippage = Union[FixedBps, SpreadSlippage, VolumeImpact]


class Costs(TypedDict, total=False):
    maker_bps: float
    taker_bps: float
    slippage: Slippage
    funding: bool


class Risk(TypedDict, total=False):
    stop_loss_pct: Optional[float]
    take_profit_pct: Optional[float]
    trailing_stop_pct: Optional[float]
    max_leverage: Optional[float]
    max_position_pct: Optional[float]
    liquidation: bool


class Execution(TypedDict, total=False):
    order_type: Literal["market", "limit", "stop", "stop_limit"]
    fill_timing: Literal["next_open", "close"]
    limit_offset_pct: Optional[float]
    stop_offset_pct: Optional[float]
    latency_bars: int
    partial_fills: bool
    max_participation: Optional[float]


class _OrderbookWalkRequired(TypedDict):
    kind: Literal["orderbook_walk"]


class OrderbookWalk(_OrderbookWalkRequired, total=False):
    levels: Optional[int]


class LinearImpact(TypedDict):
    kind: Literal["linear_impact"]
    coef: float


class SquareRoot(TypedDict):
    kind: Literal["square_root"]
    coef: float


BookModel = Union[OrderbookWalk, LinearImpact, SquareRoot]


class _StrategySpecRequired(TypedDict):
    symbol: str
    timeframe: str
    indicators: Dict[str, IndicatorSpec]
    entry: Rule
    exit: Rule
    sizing: Sizing


class StrategySpec(_StrategySpecRequired, total=False):
    spec_version: int
    ref_symbol: Optional[str]
    short_entry: Optional[Rule]
    short_exit: Optional[Rule]
    costs: Costs
    risk: Risk
    execution: Execution
    warmup: Optional[int]


class _ImpactSpecRequired(TypedDict):
    strategy: StrategySpec
    book_model: BookModel


class ImpactSpec(_ImpactSpecRequired, total=False):
    participation_cap: float
    latency_ms: int


# ---- run data ----------------------------------------------------------------------------------


class _CandleRequired(TypedDict):
    time: int
    open: float
    high: float
    low: float
    close: float


class Candle(_CandleRequired, total=False):
    volume: float


class Level(TypedDict):
    price: float
    size: float


class OrderBook(TypedDict):
    bids: List[Level]
    asks: List[Level]


class _TradePrintRequired(TypedDict):
    price: float
    size: float
    side: Literal["buy", "sell"]


class TradePrint(_TradePrintRequired, total=False):
    timestamp: int


class _DerivativesTickRequired(TypedDict):
    funding_rate: float
    mark_price: float
    index_price: float
    futures_price: float
    open_interest: float
    long_size: float
    short_size: float
    taker_buy_volume: float
    taker_sell_volume: float
    long_liquidation: float
    short_liquidation: float


class DerivativesTick(_DerivativesTickRequired, total=False):
    timestamp: int


class _RunDataRequired(TypedDict):
    candles: List[Candle]


class RunData(_RunDataRequired, total=False):
    capital: float
    books: Optional[List[OrderBook]]
    reference: Optional[List[Candle]]
    derivs: Optional[List[DerivativesTick]]
    trades: Optional[List[List[TradePrint]]]


# ---- report ------------------------------------------------------------------------------------


class Metrics(TypedDict):
    pnl: float
    return_pct: float
    sharpe: float
    sortino: float
    calmar: Optional[float]  # null when unbounded
    max_drawdown: float
    win_rate: float
    profit_factor: Optional[float]  # null when unbounded
    num_trades: int


class ClosedTrade(TypedDict):
    entry_time: int
    exit_time: int
    entry_price: float
    exit_price: float
    qty: float
    pnl: float
    return_pct: float
    reason: str


class EquityPoint(TypedDict):
    time: int
    equity: float


class ReportBody(TypedDict):
    schema_version: int
    symbol: str
    timeframe: str
    metrics: Metrics
    trades: List[ClosedTrade]
    equity: List[EquityPoint]
    fees_paid: float
    initial_capital: float


class ImpactStats(TypedDict):
    avg_slippage_bps: float
    liquidity_consumed: float
    orders_partially_filled: int


class ReportDocument(TypedDict):
    report: ReportBody
    impact_stats: ImpactStats
