"""SMA(10/50) crossover, long only, in this engine and in the peer backtesters, with the same rules.

Rules every tool follows:
- signal on the bar's close: entry when SMA10 crosses above SMA50 (fast > slow now, fast <= slow on the
  previous bar), exit when it crosses below (fast < slow now, fast >= slow before); no signal until
  both averages have a value on the previous bar; an entry is looked at only while flat, an exit only
  while long;
- the order fills at the next bar's open, at exactly that price;
- all in: the quantity spends the whole cash including the entry fee, q = cash / (open x (1 + fee)),
  fractional, not rounded to whole units;
- a 10 bps fee on the value of both legs;
- a position still open after the last bar stays open: the final equity is cash + position x the last
  close, before any closing fee; "trades" counts entries (round trips, the open one included).

Why these and not the engine's fixed_fraction 1: that sizing buys cash / open and pays the fee on top,
leaving the cash slightly negative. backtrader and backtesting.py can be made to do that, but vectorbt
refuses any order whose value plus fee exceeds the cash. Spending the cash including the fee is the
native all-in of vectorbt (size=inf) and backtesting.py (a size fraction); the engine gets it with
fixed_fraction 1 / (1 + fee).

Each tool runs in its own process (`python crossover.py TOOL BARS [REPEATS]`), which prints one JSON
line: trades, final equity, stage times in seconds (the minimum over the repeats) and the peak resident
memory during the timed work.
"""

from __future__ import annotations

import gc
import json
import os
import sys
import warnings
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import synth  # noqa: E402
from common import Clock, best_of, measure, run_command  # noqa: E402

FAST, SLOW = 10, 50
FEE = 0.001          # 10 bps
CAPITAL = 1_000_000.0
VOLUME = 1e12        # far above any order: the engine's candle-volume fill takes the whole quantity
ALL_IN = 1 / (1 + FEE)


# ------------------------------------------------------------------------------------------------
# This engine

def ours_spec() -> dict:
    return {
        "strategy": {
            "symbol": "SYN",
            "timeframe": "1m",
            "indicators": {"fast": {"type": "Sma", "params": [FAST]}, "slow": {"type": "Sma", "params": [SLOW]}},
            "entry": {"cross_above": ["fast", "slow"]},
            "exit": {"cross_below": ["fast", "slow"]},
            "sizing": {"type": "fixed_fraction", "fraction": ALL_IN},
            "costs": {"taker_bps": FEE * 10_000},
        },
        # No books: the fill measures participation against the candle's volume, and a coefficient of 0
        # fills at the reference price, the next bar's open.
        "book_model": {"kind": "linear_impact", "coef": 0},
    }


def ours_command(bars) -> dict:
    import numpy as np
    rows = synth.candle_rows(bars, volume=np.full(bars["time"].size, VOLUME))
    return {"cmd": "run", "data": {"capital": CAPITAL, "candles": rows}}


def run_ours(bars, repeats: int) -> dict:
    import orjson
    from tarvel_impact import Impact

    command = ours_command(bars)
    handle = Impact(orjson.dumps(ours_spec()).decode())

    def once():
        clock, rep, text, response_len = run_command(handle, command, lambda c: orjson.dumps(c).decode())
        kept["text"] = text
        return clock, {"trades": rep["metrics"]["num_trades"], "final_equity": rep["equity"][-1]["equity"],
                       "text_mb": len(text) / 1e6, "report_mb": response_len / 1e6}

    kept: dict = {}
    out = measure(repeats, once)
    # The same text read by Python's fastest JSON parser alone (collector paused), and by the engine
    # alone: a specification that breaks a cross-field rule is refused only after the whole text is read.
    text = kept.pop("text")
    command = None  # the dict is no longer needed

    def loads():
        gc.disable()
        try:
            return orjson.loads(text)
        finally:
            gc.enable()

    out["orjson_loads_s"] = best_of(repeats, loads)[0]
    refusing = Impact(orjson.dumps({**ours_spec(), "participation_cap": 0}).decode())
    out["parse_only_s"] = best_of(repeats, lambda: refusing.command(text))[0]
    return out


def run_ours_columns(bars, repeats: int) -> dict:
    """The same run from the peers' DataFrame through `backtest`, which hands the columns to the engine
    (no JSON text); the report's values are read from the engine's columns, as a user reads them."""
    import numpy as np
    from tarvel_impact import backtest

    df = frame({**bars, "volume": np.full(bars["time"].size, VOLUME)})

    def once():
        clock = Clock()
        report = backtest(ours_spec(), df, capital=CAPITAL)
        clock.lap("run")
        result = {"trades": report.metrics["num_trades"], "final_equity": float(report.equity.iloc[-1])}
        clock.lap("results")
        return clock, result

    return measure(repeats, once)


# ------------------------------------------------------------------------------------------------
# Peers: each starts from a pandas DataFrame of the bars (built before the clock starts).

def frame(bars):
    import pandas as pd
    index = pd.to_datetime(bars["time"], unit="ms")
    return pd.DataFrame({"Open": bars["open"], "High": bars["high"], "Low": bars["low"], "Close": bars["close"],
                         "Volume": bars["volume"]}, index=index)


_CROSS = None


def cross_strategy():
    """backtesting.py's strategy (n_fast, n_slow: 10 and 50 unless optimised), made once and reachable at
    module level: backtesting.py's optimisation pool pickles the class by name."""
    global _CROSS
    if _CROSS is None:
        import pandas as pd
        from backtesting import Strategy

        def sma(values, n):
            return pd.Series(values).rolling(n).mean().to_numpy()

        class Cross(Strategy):
            n_fast = FAST
            n_slow = SLOW

            def init(self):
                self.fast = self.I(sma, self.data.Close, self.n_fast)
                self.slow = self.I(sma, self.data.Close, self.n_slow)

            def next(self):
                f, s = self.fast, self.slow
                if self.position:
                    if f[-1] < s[-1] and f[-2] >= s[-2]:
                        self.position.close()
                elif f[-1] > s[-1] and f[-2] <= s[-2]:
                    # A size below 1 is a share of the available cash, reduced so that the fee fits: the
                    # largest double below 1 spends all of it.
                    self.buy(size=1 - 2**-53)

        Cross.__qualname__ = "_CROSS"
        _CROSS = Cross
    return _CROSS


def run_backtesting(bars, repeats: int) -> dict:
    from backtesting.lib import FractionalBacktest

    Cross = cross_strategy()
    df = frame(bars)

    def once():
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            clock = Clock()
            # Whole units of 1e-8 shares (its default fractional unit): fractional quantities.
            bt = FractionalBacktest(df, Cross, cash=CAPITAL, commission=FEE, trade_on_close=False,
                                    exclusive_orders=False, finalize_trades=False)
            clock.lap("prepare")
            stats = bt.run()
            clock.lap("run")
        canceled = sum("canceled" in str(w.message) for w in caught)
        return clock, {"trades": int(stats["# Trades"]) + len(stats._strategy.trades),
                       "final_equity": float(stats["Equity Final [$]"]), "canceled_orders": canceled}

    return measure(repeats, once)


def run_backtrader(bars, repeats: int) -> dict:
    import backtrader as bt

    class Cross(bt.Strategy):
        def __init__(self):
            self.fast = bt.indicators.SMA(self.data.close, period=FAST)
            self.slow = bt.indicators.SMA(self.data.close, period=SLOW)
            self.signal = 0
            self.entries = 0
            self.refused = 0

        def next(self):  # the bar's close
            f, s = self.fast, self.slow
            self.signal = 0
            if self.position:
                if f[0] < s[0] and f[-1] >= s[-1]:
                    self.signal = -1
            elif f[0] > s[0] and f[-1] <= s[-1]:
                self.signal = 1

        def next_open(self):  # the next bar's open, before the broker fills (cheat-on-open)
            if self.signal == 1:
                # All in at this open: backtrader has no fractional all-in sizer, so the size is
                # computed here; the last factor keeps rounding from asking a hair more than the cash.
                cash = self.broker.getcash()
                self.buy(size=cash / (self.data.open[0] * (1 + FEE)) * (1 - 1e-12))
            elif self.signal == -1:
                self.close()
            self.signal = 0

        def notify_order(self, order):
            if order.status == order.Completed and order.isbuy():
                self.entries += 1
            elif order.status in (order.Margin, order.Rejected, order.Canceled):
                self.refused += 1

    df = frame(bars)

    def once():
        clock = Clock()
        cerebro = bt.Cerebro(stdstats=False, cheat_on_open=True)
        cerebro.adddata(bt.feeds.PandasData(dataname=df))
        cerebro.addstrategy(Cross)
        cerebro.broker.setcash(CAPITAL)
        cerebro.broker.setcommission(commission=FEE)  # a share of the traded value, on every fill
        cerebro.broker.set_coo(True)
        clock.lap("prepare")
        strat = cerebro.run()[0]
        clock.lap("run")
        return clock, {"trades": strat.entries, "final_equity": cerebro.broker.getvalue(),
                       "canceled_orders": strat.refused}

    return measure(repeats, once)


def run_vectorbt(bars, repeats: int) -> dict:
    import numpy as np
    import vectorbt as vbt

    def signals(close):
        fast = vbt.MA.run(close, FAST).ma
        slow = vbt.MA.run(close, SLOW).ma
        # Signals on the close act at the next bar's open: shift them one bar and trade at the open.
        entries = fast.vbt.crossed_above(slow).shift(1, fill_value=False)
        exits = fast.vbt.crossed_below(slow).shift(1, fill_value=False)
        return entries, exits

    def simulate(close, open_, entries, exits):
        return vbt.Portfolio.from_signals(close, entries, exits, price=open_, fees=FEE, size=np.inf,
                                          init_cash=CAPITAL, direction="longonly", freq="1min")

    df = frame(bars)
    close, open_ = df["Close"], df["Open"]
    # Numba compiles on first use: one small run first, outside the clock.
    small = simulate(close.iloc[:2000], open_.iloc[:2000], *signals(close.iloc[:2000]))
    small.final_value(), small.trades.count()

    def once():
        clock = Clock()
        entries, exits = signals(close)
        clock.lap("signals")
        pf = simulate(close, open_, entries, exits)
        clock.lap("simulate")
        result = {"final_equity": float(pf.final_value()), "trades": int(pf.trades.count())}
        clock.lap("results")
        return clock, result

    return measure(repeats, once)


TOOLS = {"ours": run_ours, "ours_columns": run_ours_columns, "backtesting": run_backtesting, "backtrader": run_backtrader, "vectorbt": run_vectorbt}
PACKAGES = {"ours": "tarvel_impact", "ours_columns": "tarvel_impact", "backtesting": "backtesting", "backtrader": "backtrader", "vectorbt": "vectorbt"}


def main() -> None:
    tool, n = sys.argv[1], int(float(sys.argv[2]))
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    bars = synth.candles(n)
    out = TOOLS[tool](bars, repeats)
    out.update(tool=tool, bars=n, repeats=repeats, pid=os.getpid())
    print(json.dumps(out))


if __name__ == "__main__":
    main()
