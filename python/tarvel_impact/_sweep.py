"""Parameter sweeps: one specification run over many parameter sets, on every core or on a cluster.

The run data is turned once into the columns the engine runs on (`_columns.run`), or, when it cannot
be (JSON text given, or books and prints in a form only the JSON reader takes), into the run
command's text, and placed on each worker once; a task carries only its specification text. The
data do not depend on the specification, so a worker runs every task over the very same columns (or
text): nothing is copied or concatenated per task. A worker sends back the metrics only, as a tuple:
over columns no report text is written at all, over text they are found in the response without
reading its equity curve; the full reports kept are made again in the calling process, once the best
rows are known.

The sweep's own process pool forks where that is safe, so its processes inherit the data and the
specification texts; each runs one job that claims tasks from a shared counter and writes each
result into a shared table, so the calling process does no work per task and no process waits on
it. Other executors take the tasks in batches that shrink toward the end of the sweep, the data
placed once per worker (a file read once per process, Dask's `scatter(broadcast=True)`, Ray's object
store).
"""
from __future__ import annotations

import copy
import itertools
import json
import math
import os
import pickle
import sys
import tempfile
import threading
import warnings
from collections.abc import Callable, Iterable, Mapping, Sequence
from concurrent.futures import Executor, ProcessPoolExecutor, ThreadPoolExecutor, as_completed, wait
from typing import Any, NamedTuple

from ._columnar import RunColumns
from ._serialise import CANDLE, DERIVS, Table, encode_value, read_table, run_data_text
from ._tarvel_impact import Impact
from .checks import TarvelWarning
from .errors import TarvelError, error_from_message
from .report import Report, Rerun

__all__ = ["sweep", "walk_forward", "WalkForward", "optuna_objective", "SweepError", "METRIC_COLUMNS"]

# Every number a row carries for a run, in this order.
METRIC_COLUMNS = ("pnl", "return_pct", "sharpe", "sortino", "calmar", "max_drawdown", "win_rate", "profit_factor",
                  "num_trades", "fees_paid", "avg_slippage_bps", "liquidity_consumed", "orders_partially_filled")
# Metrics where a smaller value is the better one, when ranking by them.
_SMALLER_IS_BETTER = frozenset({"max_drawdown", "fees_paid", "avg_slippage_bps"})
_UNBOUNDED = ("calmar", "profit_factor")  # null in the report means unbounded (no loss at all)


class SweepError(ValueError):
    """Every parameter set of a sweep failed. `errors` lists (parameters, exception) for each."""

    def __init__(self, message: str, errors: list[tuple[dict[str, Any], BaseException]]) -> None:
        super().__init__(message)
        self.errors = errors

    def __reduce__(self) -> tuple[Any, ...]:
        return (type(self), (self.args[0], self.errors))


# ---------------------------------------------------------------------------------------------
# The worker side: module-level so that every executor can pickle it by name.

_DECODER = json.JSONDecoder()


def _object_after(text: str, key: str, start: int = 0, last: bool = False) -> Any:
    """The JSON value written after `"key":` in the engine's compact response. A key's quoted name
    cannot occur inside a JSON string (quotes there are escaped), so a plain search finds the key."""
    needle = f'"{key}":'
    at = text.rfind(needle) if last else text.find(needle, start)
    if at < 0:
        raise ValueError(f"the engine's response has no {key!r}")
    return _DECODER.raw_decode(text, at + len(needle))[0]


def metrics_from_response(text: str) -> dict[str, Any]:
    """The metrics, fees and impact statistics of a run response, read without the equity curve and
    trades (which make up nearly all of its text). An unbounded calmar or profit factor is inf, any
    other value the engine could not compute nan, as in `Report.metrics`."""
    if text.startswith('{"ok":false'):
        raise error_from_message(json.loads(text)["error"], text)
    out = dict(_object_after(text, "metrics"))
    for key, value in out.items():
        if value is None:
            out[key] = math.inf if key in _UNBOUNDED else math.nan
    out["fees_paid"] = _object_after(text, "fees_paid", last=True)
    out.update(_object_after(text, "impact_stats", last=True))
    return out


def _run_columns(columns: RunColumns, spec_text: str) -> Any:
    """The engine's result over the columns (`_columns.RunResult`); a refusal raises its `TarvelError`."""
    try:
        result = columns.run(spec_text)
    except ValueError as e:  # the specification does not read
        raise error_from_message(str(e)) from None
    if isinstance(result, str):
        raise error_from_message(json.loads(result)["error"], result)
    return result


def _plain(value: Any) -> Any:
    return None if isinstance(value, float) and not math.isfinite(value) else value


def metrics_from_result(result: Any) -> dict[str, Any]:
    """The same values as `metrics_from_response`, read from the engine's result of a run over columns."""
    out = {}
    for key, value in result.metrics.items():
        value = _plain(value)
        out[key] = (math.inf if key in _UNBOUNDED else math.nan) if value is None else value
    values = result.values
    out["fees_paid"] = _plain(values["fees_paid"])
    for key in ("avg_slippage_bps", "liquidity_consumed", "orders_partially_filled"):
        out[key] = _plain(values[key])
    return out


# What a worker runs over: the run command's text, or the run data as columns.
Payload = Any


def _run_payload(spec_text: str, payload: Payload) -> dict[str, Any]:
    if isinstance(payload, RunColumns):
        return metrics_from_result(_run_columns(payload, spec_text))
    return metrics_from_response(_run_text(spec_text, payload))


def _run_text(spec_text: str, command: str) -> str:
    try:
        handle = Impact(spec_text)
    except ValueError as e:
        raise error_from_message(str(e)) from None
    try:
        return handle.command(command)
    finally:
        # A handle belongs to the thread that made it: release it here, even when another thread holds
        # this frame (Dask's profiler samples the frames of running tasks).
        del handle


# A run's numbers as they travel back to the calling process: METRIC_COLUMNS in order.
Values = tuple[Any, ...]
# A task of a batch: (its position in the sweep, the specification text, the index of its payload).
Task = tuple[int, str, int]
# What a batch gives back for each task: (position, values, None) or (position, None, the error).
Outcome = tuple[int, "Values | None", "Exception | None"]


def _values(metrics: Mapping[str, Any]) -> Values:
    return tuple(metrics.get(key, math.nan) for key in METRIC_COLUMNS)


def _sendable(error: Exception) -> Exception:
    """The error itself when it can travel to another process, else a RuntimeError with its text."""
    try:
        pickle.dumps(error)
    except Exception:  # noqa: BLE001 - whatever stops it from pickling
        return RuntimeError(f"{type(error).__name__}: {error}")
    return error


def _run_batch(payloads: Sequence[Payload], tasks: Sequence[Task]) -> list[Outcome]:
    """Runs a batch of tasks; a failed run leaves its error in its place and the others go on."""
    out: list[Outcome] = []
    for position, spec_text, index in tasks:
        try:
            out.append((position, _values(_run_payload(spec_text, payloads[index])), None))
        except Exception as e:  # noqa: BLE001 - the set's own error, shown in its row
            out.append((position, None, _sendable(e)))
    return out


def _payloads_from_file(path: str) -> tuple[Payload, ...]:
    payloads = _FILED.get(path)
    if payloads is None:
        with open(path, "rb") as f:
            payloads = tuple(pickle.load(f))
        _FILED.clear()  # one sweep's data at a time in a process that outlives a sweep
        _FILED[path] = payloads
    return payloads


def _batch_file(path: str, tasks: Sequence[Task]) -> list[Outcome]:
    return _run_batch(_payloads_from_file(path), tasks)


# Payloads read from a file, by its path: once per process of an executor the sweep did not make.
_FILED: dict[str, tuple[Payload, ...]] = {}

# The state of a task in the shared table of the sweep's own pool.
_PENDING, _DONE, _FAILED = 0, 1, 2


class _Shared(NamedTuple):
    """What the processes of the sweep's own pool share: the next task to claim and how many are
    finished (under `lock`), and for every task its numbers (`values`, with `ints` marking those that
    are integers) and its state. A result is written here as soon as it is made, so a process lost
    midway loses only the task in its hands."""

    lock: Any
    next: Any
    finished: Any
    values: Any
    ints: Any
    state: Any


class _Placed(NamedTuple):
    """Everything a pool process holds for one sweep, placed once when the process starts."""

    payloads: tuple[Payload, ...]
    specs: tuple[str, ...]
    tasks: tuple[tuple[int, int], ...]  # (specification, payload) of every task
    shared: _Shared


_PLACED: dict[str, _Placed] = {}


def _init_pool_process(key: str, placed: _Placed) -> None:
    _PLACED.clear()
    _PLACED[key] = placed


def _drain(key: str) -> list[tuple[int, Exception]]:
    """A pool process's only job: claim the next task until none is left, each result written to the
    shared table. A process takes its next task the moment it is free, from a counter, not from the
    calling process: nothing waits on the caller, and the tail is at most one run long. The errors
    (few, of any size) come back at the end."""
    placed = _PLACED[key]
    shared, tasks, width = placed.shared, placed.tasks, len(METRIC_COLUMNS)
    errors: list[tuple[int, Exception]] = []
    finished = 0
    while True:
        with shared.lock:
            shared.finished.value += finished
            position = shared.next.value
            shared.next.value = position + 1
        if position >= len(tasks):
            return errors
        finished = 1
        spec, payload = tasks[position]
        try:
            values = _values(_run_payload(placed.specs[spec], placed.payloads[payload]))
            numbers = [float(v) for v in values]
        except Exception as e:  # noqa: BLE001 - the set's own error, shown in its row
            errors.append((position, _sendable(e)))
            shared.state[position] = _FAILED
            continue
        start = position * width
        shared.values[start:start + width] = numbers
        shared.ints[start:start + width] = [type(v) is int for v in values]
        shared.state[position] = _DONE


# ---------------------------------------------------------------------------------------------
# Backends: where the tasks run and how the payloads get there, once per worker.

Tick = Callable[[int], None]
Outcomes = tuple[list["Values | None"], list["BaseException | None"]]


def _cores() -> int:
    """The cores this process may run on (a container or taskset may allow fewer than the machine has)."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):  # not on Linux
        return os.cpu_count() or 1


def _batches(count: int, workers: int) -> list[range]:
    """Task positions in batches that shrink as the work runs out: large ones first (little overhead per
    task), single tasks at the end (no worker idles long while another finishes a large one)."""
    out, start = [], 0
    while start < count:
        size = max(1, (count - start) // (4 * max(1, workers)))
        out.append(range(start, start + size))
        start += size
    return out


class _Backend:
    """An executor the sweep did not make: the tasks go to it in batches, each a list of
    (position, specification text, payload index)."""

    workers = 1
    futures: Sequence[Any] = ()
    finished = False

    def submit(self, batch: list[Task]) -> Any:
        raise NotImplementedError

    def completed(self, futures: list[Any]) -> Iterable[tuple[int, Any, BaseException | None]]:
        """(position in futures, result, error) in the order the futures finish."""
        position = {id(f): i for i, f in enumerate(futures)}
        for f in as_completed(futures):
            error = f.exception()
            yield position[id(f)], None if error else f.result(), error

    def run(self, specs: Sequence[str], tasks: Sequence[tuple[int, int]], tick: Tick | None) -> Outcomes:
        results: list[Values | None] = [None] * len(tasks)
        errors: list[BaseException | None] = [None] * len(tasks)
        batches = _batches(len(tasks), self.workers)
        futures = [self.submit([(p, specs[tasks[p][0]], tasks[p][1]) for p in batch]) for batch in batches]
        self.futures = futures
        for index, outcomes, error in self.completed(futures):
            if error is not None:  # the batch as a whole was lost (its worker died, the cluster went away)
                for p in batches[index]:
                    errors[p] = error
            else:
                for p, values, failure in outcomes:
                    results[p], errors[p] = values, failure
            if tick is not None:
                tick(len(batches[index]))
        self.finished = True
        return results, errors

    def close(self) -> None:
        if not self.finished:  # an early stop: the batches not started yet leave the executor
            for f in self.futures:
                self.cancel(f)

    def cancel(self, future: Any) -> None:
        future.cancel()


def _start_method() -> Any:
    """Fork on Linux while this process runs no other thread: the processes then inherit the
    interpreter, the package and the data, with nothing imported or unpickled. Otherwise the
    platform's default start method, as any process pool would use (a fork server or spawn, where the
    data are pickled once per process, need the usual `if __name__ == "__main__":` guard)."""
    import multiprocessing

    if sys.platform.startswith("linux") and threading.active_count() == 1:
        return multiprocessing.get_context("fork")
    return multiprocessing.get_context()


class _PoolBackend:
    """A process pool made for this sweep. Its processes start at once, each with the payloads, the
    specification texts and the task list (inherited where they fork), and each runs a single job
    that claims tasks from a shared counter until they run out."""

    def __init__(self, payloads: tuple[Payload, ...], workers: int | None, specs: Sequence[str],
                 tasks: Sequence[tuple[int, int]]) -> None:
        context = _start_method()
        count, width = len(tasks), len(METRIC_COLUMNS)
        self.shared = _Shared(context.Lock(), context.RawValue("q", 0), context.RawValue("q", 0),
                              context.RawArray("d", count * width), context.RawArray("b", count * width),
                              context.RawArray("b", count))
        placed = _Placed(payloads, tuple(specs), tuple(tasks), self.shared)
        key = f"pool-{os.getpid()}-{id(placed)}"
        processes = min(workers or _cores(), count)
        self.pool = ProcessPoolExecutor(max_workers=processes, mp_context=context, initializer=_init_pool_process,
                                        initargs=(key, placed))
        self.count = count
        try:
            self.futures = [self.pool.submit(_drain, key) for _ in range(processes)]
        except BaseException:  # the processes could not start (out of memory, a process limit)
            self.pool.shutdown(wait=True, cancel_futures=True)
            raise

    def run(self, specs: Sequence[str], tasks: Sequence[tuple[int, int]], tick: Tick | None) -> Outcomes:
        shared, shown = self.shared, 0
        pending = set(self.futures)
        while pending:
            # Without a bar the caller sleeps until the last job ends; with one it looks in now and then.
            _, pending = wait(pending, timeout=None if tick is None else 0.1)
            if tick is not None:
                finished = shared.finished.value
                tick(finished - shown)
                shown = finished
        results: list[Values | None] = [None] * self.count
        errors: list[BaseException | None] = [None] * self.count
        lost: BaseException | None = None
        for f in self.futures:
            error = f.exception()
            if error is not None:  # a process died: its task in hand, and any not yet claimed, are lost
                lost = error
                continue
            for position, failure in f.result():
                errors[position] = failure
        width, state, values, ints = len(METRIC_COLUMNS), shared.state, shared.values, shared.ints
        for position in range(self.count):
            if state[position] == _DONE:
                start = position * width
                results[position] = tuple(int(v) if i else v for v, i in
                                          zip(values[start:start + width], ints[start:start + width]))
            elif errors[position] is None:
                errors[position] = lost or RuntimeError("the run did not finish")
        if tick is not None:
            tick(self.count - shown)
        return results, errors

    def close(self) -> None:
        # No process claims another task (on an early stop: an error, an interrupt). A process killed
        # inside the claim would hold the lock for ever, so the wait for it is bounded; the store alone
        # still stops the others but for a claim racing with it.
        locked = self.shared.lock.acquire(timeout=1.0)
        self.shared.next.value = self.count
        if locked:
            self.shared.lock.release()
        self.pool.shutdown(wait=True, cancel_futures=True)


def _workers_of(executor: Executor) -> int:
    return getattr(executor, "_max_workers", None) or _cores()


class _ThreadBackend(_Backend):
    def __init__(self, executor: Executor, payloads: tuple[Payload, ...]) -> None:
        self.executor, self.payloads, self.workers = executor, payloads, _workers_of(executor)

    def submit(self, batch: list[Task]) -> Any:
        return self.executor.submit(_run_batch, self.payloads, batch)


class _FileBackend(_Backend):
    """Any other executor (its processes made without our initializer): the data go into a temporary
    file that each process reads once, on its first batch, and keeps."""

    def __init__(self, executor: Executor, payloads: tuple[Payload, ...]) -> None:
        self.executor, self.workers = executor, _workers_of(executor)
        fd, self.path = tempfile.mkstemp(prefix="tarvel-sweep-", suffix=".pickle")  # readable by this user only
        with os.fdopen(fd, "wb") as f:
            pickle.dump(list(payloads), f, protocol=pickle.HIGHEST_PROTOCOL)

    def submit(self, batch: list[Task]) -> Any:
        return self.executor.submit(_batch_file, self.path, batch)

    def close(self) -> None:
        super().close()
        try:
            os.unlink(self.path)
        except OSError:
            pass


class _DaskBackend(_Backend):
    """A `distributed.Client`: the payloads are scattered to every worker once; each batch names them."""

    def __init__(self, client: Any, payloads: tuple[Payload, ...]) -> None:
        self.client = client
        self.workers = sum(client.nthreads().values()) or 1
        self.placed = client.scatter(payloads, broadcast=True, hash=False)

    def submit(self, batch: list[Task]) -> Any:
        return self.client.submit(_run_batch, self.placed, batch, pure=False)

    def completed(self, futures: list[Any]) -> Iterable[tuple[int, Any, BaseException | None]]:
        from distributed import as_completed as dask_completed

        position = {f.key: i for i, f in enumerate(futures)}
        for f in dask_completed(futures):
            if f.status == "error":
                yield position[f.key], None, f.exception()
            else:
                yield position[f.key], f.result(), None

    def close(self) -> None:
        # The batches' futures go with the data, in one message, so nothing of the sweep stays behind.
        self.client.cancel([self.placed, *self.futures])


class _RayBackend(_Backend):
    """Ray: the payloads go into the object store once; every batch reads them from there."""

    def __init__(self, payloads: tuple[Payload, ...]) -> None:
        import ray

        if not ray.is_initialized():
            ray.init()
        self.ray = ray
        self.workers = max(1, int(ray.cluster_resources().get("CPU", 1)))
        self.placed: Any = ray.put(payloads)
        self.remote = ray.remote(_run_batch)

    def submit(self, batch: list[Task]) -> Any:
        return self.remote.remote(self.placed, batch)

    def cancel(self, future: Any) -> None:
        self.ray.cancel(future)

    def completed(self, futures: list[Any]) -> Iterable[tuple[int, Any, BaseException | None]]:
        position = {f: i for i, f in enumerate(futures)}
        pending = list(futures)
        while pending:
            done, pending = self.ray.wait(pending, num_returns=1)
            for f in done:
                try:
                    yield position[f], self.ray.get(f), None
                except Exception as e:  # noqa: BLE001 - the batch's error, whatever Ray wraps it in
                    cause = getattr(e, "cause", None)
                    yield position[f], None, cause if isinstance(cause, BaseException) else e


def _check_executor(executor: Any) -> None:
    if executor is None or executor == "ray":
        return
    if isinstance(executor, int) and not isinstance(executor, bool):
        if executor < 1:
            raise ValueError(f"executor: a number of workers must be at least 1, not {executor}")
        return
    if (type(executor).__module__.startswith("distributed") and hasattr(executor, "scatter")) \
            or isinstance(executor, Executor):
        return
    raise TypeError("executor must be None, a number of processes, a concurrent.futures.Executor, "
                    f"a distributed.Client or \"ray\", not {type(executor).__name__}")


def _backend(executor: Any, payloads: tuple[Payload, ...], specs: Sequence[str],
             tasks: Sequence[tuple[int, int]]) -> _Backend | _PoolBackend:
    """The backend for `executor` (checked by `_check_executor`); only a pool the sweep made itself is
    shut down after it."""
    if executor is None or isinstance(executor, int):
        return _PoolBackend(payloads, executor, specs, tasks)
    if executor == "ray":
        return _RayBackend(payloads)
    if type(executor).__module__.startswith("distributed") and hasattr(executor, "scatter"):
        return _DaskBackend(executor, payloads)
    if isinstance(executor, ThreadPoolExecutor):
        return _ThreadBackend(executor, payloads)
    return _FileBackend(executor, payloads)


# ---------------------------------------------------------------------------------------------
# Parameter sets


def _path_parts(path: str) -> list[str]:
    parts = path.split(".")
    if not path or any(not p for p in parts):
        raise ValueError(f"grid: {path!r} is not a path such as \"strategy.indicators.fast.params.0\"")
    return parts


def set_path(spec: dict[str, Any], path: str, value: Any) -> None:
    """Sets the value at a dotted path ("strategy.indicators.fast.params.0"): a number indexes a list,
    anything else names an object key (created when missing)."""
    parts = _path_parts(path)
    node: Any = spec
    for depth, part in enumerate(parts):
        last = depth == len(parts) - 1
        where = ".".join(parts[:depth]) or "the specification"
        if isinstance(node, list):
            if not part.isdigit() or int(part) >= len(node):
                raise ValueError(f"grid: {path!r}: {where} is a list of {len(node)}, {part!r} is not an index in it")
            if last:
                node[int(part)] = value
            else:
                node = node[int(part)]
        elif isinstance(node, dict):
            if last:
                node[part] = value
            else:
                node = node.setdefault(part, {})
        else:
            raise ValueError(f"grid: {path!r}: {where} is a {type(node).__name__}, not an object or a list")


def deep_merge(base: Any, change: Any) -> Any:
    """`change` laid over `base`: objects merge key by key, any other value replaces."""
    if isinstance(base, Mapping) and isinstance(change, Mapping):
        out = dict(base)
        for key, value in change.items():
            out[key] = deep_merge(base[key], value) if key in base else copy.deepcopy(value)
        return out
    return copy.deepcopy(change)


def _flatten(value: Any, prefix: str = "") -> dict[str, Any]:
    if isinstance(value, Mapping) and value:
        out: dict[str, Any] = {}
        for key, inner in value.items():
            out.update(_flatten(inner, f"{prefix}{key}."))
        return out
    return {prefix[:-1]: value}


def parameter_sets(spec: Mapping[str, Any], grid: Any) -> list[tuple[dict[str, Any], dict[str, Any]]]:
    """(parameters, full specification) for every point of the grid: a dict of lists over spec paths
    (every combination, the first path varying slowest) or an iterable of partial specifications."""
    if isinstance(grid, Mapping):
        paths = list(grid)
        values = []
        for path in paths:
            _path_parts(path)
            options = grid[path]
            if isinstance(options, (str, bytes, Mapping)) or not isinstance(options, Iterable):
                raise TypeError(f"grid: {path!r} must map to a list of values, not {type(options).__name__}")
            values.append(list(options))
        out = []
        for combination in itertools.product(*values):
            full = copy.deepcopy(dict(spec))
            for path, value in zip(paths, combination):
                set_path(full, path, value)
            out.append((dict(zip(paths, combination)), full))
        return out
    if isinstance(grid, (str, bytes)) or not isinstance(grid, Iterable):
        raise TypeError(f"grid must be a dict of lists or an iterable of partial specifications, "
                        f"not {type(grid).__name__}")
    out = []
    for i, partial in enumerate(grid):
        if not isinstance(partial, Mapping):
            raise TypeError(f"grid: entry {i} must be a partial specification (a dict), not {type(partial).__name__}")
        out.append((_flatten(partial), deep_merge(spec, partial)))
    return out


# ---------------------------------------------------------------------------------------------
# Data and splits


class _RunData(NamedTuple):
    candles: Table
    capital: float
    books: Any
    trades: Any
    derivs: Table | None
    reference: Table | None

    def text(self, use_orjson: bool | None) -> str:
        return run_data_text(self.candles, self.capital, books=self.books, trades=self.trades, derivs=self.derivs,
                             reference=self.reference, use_orjson=use_orjson)

    def payload(self, use_orjson: bool | None) -> Payload:
        """The data as columns, or as the run command's text when books or prints (or a time beyond
        64 bits) take the JSON reader."""
        from ._columnar import ColumnsUnfit, column_entry

        if column_entry() is None:
            return _command(self.text(use_orjson))
        try:
            return RunColumns.of(self.capital, self.candles, self.books, self.trades, self.derivs, self.reference)
        except ColumnsUnfit:
            return _command(self.text(use_orjson))

    def window(self, start: int, stop: int) -> _RunData:
        from ._columnar import is_book_columns, is_print_columns

        if is_book_columns(self.books) or is_print_columns(self.trades):
            raise ValueError("splits: books and trades given as columns are not cut into windows; give them as "
                             "one book (one list of prints) per candle")

        def rows(table: Table | None) -> Table | None:
            return None if table is None else Table(table.names, stop - start, records=table.records()[start:stop])

        return _RunData(rows(self.candles), self.capital,  # type: ignore[arg-type]
                        None if self.books is None else list(self.books)[start:stop],
                        None if self.trades is None else list(self.trades)[start:stop],
                        rows(self.derivs), rows(self.reference))


def _read_data(data: Any, capital: float | None) -> _RunData | str:
    """The run data: JSON text of the data object (kept as it is), a dict like that object
    ("candles" and optionally "books", "trades", "derivs", "reference", "capital"), or a candle table."""
    if isinstance(data, bytes):
        data = data.decode("utf-8")
    if isinstance(data, str):
        return data
    if isinstance(data, Mapping) and "candles" in data:
        unknown = set(data) - {"candles", "books", "trades", "derivs", "reference", "capital"}
        if unknown:
            raise KeyError(f"data: unknown key(s) {sorted(unknown)}")
        derivs, reference = data.get("derivs"), data.get("reference")
        return _RunData(read_table(data["candles"], CANDLE, "candles"),
                        float(data.get("capital", 100000.0) if capital is None else capital),
                        data.get("books"), data.get("trades"),
                        read_table(derivs, DERIVS, "derivs") if derivs is not None else None,
                        read_table(reference, CANDLE, "reference") if reference is not None else None)
    return _RunData(read_table(data, CANDLE, "candles"), 100000.0 if capital is None else float(capital),
                    None, None, None, None)


class WalkForward(NamedTuple):
    """Rolling windows of `n_train` bars followed by `n_test` bars, moved on by `step` bars (by
    `n_test` when None). Every window is a run of its own, so indicators warm up inside it."""

    n_train: int
    n_test: int
    step: int | None = None

    def windows(self, bars: int) -> list[tuple[tuple[int, int], tuple[int, int]]]:
        """((train start, stop), (test start, stop)) for every window that fits in `bars`."""
        step = self.step or self.n_test
        out, start = [], 0
        while start + self.n_train + self.n_test <= bars:
            middle = start + self.n_train
            out.append(((start, middle), (middle, middle + self.n_test)))
            start += step
        return out


def walk_forward(n_train: int, n_test: int, step: int | None = None) -> WalkForward:
    """Walk-forward splits for `sweep(..., splits=...)`: in-sample runs over `n_train` bars, each followed
    by an out-of-sample run over the next `n_test` bars; the windows move on by `step` (default n_test)."""
    for name, value in (("n_train", n_train), ("n_test", n_test), ("step", step)):
        if value is not None and (isinstance(value, bool) or not isinstance(value, int) or value < 1):
            raise ValueError(f"walk_forward: {name} must be a whole number of bars, at least 1, not {value!r}")
    return WalkForward(n_train, n_test, step)


def _command(data_text: str) -> str:
    return '{"cmd":"run","data":' + data_text + "}"


# ---------------------------------------------------------------------------------------------
# The sweep


def _progress_bar(progress: Any, total: int) -> Any:
    if progress is False or progress is None:
        return None
    if progress is True and not sys.stderr.isatty():
        return None
    try:
        from tqdm.auto import tqdm
    except ImportError:
        if progress == "always":
            raise ImportError("a progress bar needs tqdm: pip install 'tarvel-impact[progress]'") from None
        return None
    return tqdm(total=total, unit="run", desc="sweep")


def _spec_value(spec: Any) -> dict[str, Any]:
    if isinstance(spec, bytes):
        spec = spec.decode("utf-8")
    if isinstance(spec, str):
        spec = json.loads(spec)
    if not isinstance(spec, Mapping):
        raise TypeError(f"spec must be a dict or JSON text of one, not {type(spec).__name__}")
    return dict(spec)


def _describe(params: Mapping[str, Any]) -> str:
    return ", ".join(f"{k}={v!r}" for k, v in params.items()) or "(the specification as given)"


def _rank_key(by: str) -> Callable[[Mapping[str, Any]], float]:
    sign = 1.0 if by in _SMALLER_IS_BETTER else -1.0

    def key(row: Mapping[str, Any]) -> float:
        value = row.get(by)
        if not isinstance(value, (int, float)) or math.isnan(value):
            return math.inf  # failed runs and missing values rank last
        return sign * value

    return key


def sweep(spec: Any, grid: Any, data: Any, *, executor: Any = None, progress: Any = True, keep: str = "metrics",
          best: int = 1, by: str = "sharpe", splits: WalkForward | None = None, capital: float | None = None,
          use_orjson: bool | None = None, as_frame: bool | None = None) -> Any:
    """Run `spec` once for every parameter set of `grid` over `data`; one row per set.

    `grid` is a dict of lists over specification paths (``{"strategy.indicators.fast.params.0": [5, 10]}``,
    every combination) or an iterable of partial specifications, each laid over `spec` (objects merge,
    other values replace). `data` is the run data: a dict like the run command's data object
    ("candles" and optionally "books", "trades", "derivs", "reference", "capital"), its JSON text, or a
    candle table in any form `backtest` takes.

    `executor`: None, a process pool over all cores (a number: that many processes); a
    `concurrent.futures.Executor` (threads share the data, processes read it once each from a
    temporary file); a `distributed.Client` (the data is scattered to every worker once); or "ray"
    (the data goes into Ray's object store once). Only the specification travels with each task.

    The result is a pandas DataFrame when pandas is installed (a list of dicts otherwise; `as_frame`
    chooses), in grid order: the parameters (one column per path), then the metrics, fees and impact
    statistics (`METRIC_COLUMNS`), an `error` column (None, or the engine's message for a set that
    failed), and with `keep="metrics"` a `report` column holding the full `Report` of the `best` rows
    by the metric `by` (largest first; smallest first for drawdown, fees and slippage) and None
    elsewhere; `keep="reports"` keeps every report, `keep="none"` none. A failed set does not stop the
    others: it is warned of (`TarvelWarning`) and its row kept; when every set fails, `SweepError`
    is raised, naming the first set and the engine's message.

    With `splits=walk_forward(n_train, n_test)` every set runs on each training window and on the test
    window after it: one row per set and window, with `split`, the windows' bounds and each metric as
    `is_<metric>` (in-sample) and `oos_<metric>` (out-of-sample); no reports are kept.

    `progress`: a tqdm bar on standard error when it is a terminal (True), never (False), or always
    ("always").
    """
    if keep not in ("metrics", "reports", "none"):
        raise ValueError(f"keep must be \"metrics\", \"reports\" or \"none\", not {keep!r}")
    if not isinstance(best, int) or best < 0:
        raise ValueError(f"best must be a whole number, at least 0, not {best!r}")
    if by not in METRIC_COLUMNS:
        raise ValueError(f"by must be one of {', '.join(METRIC_COLUMNS)}, not {by!r}")
    _check_executor(executor)
    spec_value = _spec_value(spec)
    sets = parameter_sets(spec_value, grid)
    spec_texts = [encode_value(full, use_orjson) for _, full in sets]
    run_data = _read_data(data, capital)

    if splits is None:
        payloads: tuple[Payload, ...] = (_command(run_data) if isinstance(run_data, str)
                                         else run_data.payload(use_orjson),)
        tasks = [(i, 0) for i in range(len(sets))]
        windows: list[tuple[tuple[int, int], tuple[int, int]]] = []
    else:
        if isinstance(run_data, str):
            run_data = _read_data(json.loads(run_data), capital)
        assert isinstance(run_data, _RunData)
        windows = splits.windows(run_data.candles.rows)
        if not windows:
            raise ValueError(f"splits: {splits.n_train} + {splits.n_test} bars do not fit in the "
                             f"{run_data.candles.rows} candles")
        payloads = tuple(run_data.window(*w).payload(use_orjson) for pair in windows for w in pair)
        tasks = [(i, c) for i in range(len(sets)) for c in range(len(payloads))]

    results: list[Values | None] = [None] * len(tasks)
    errors: list[BaseException | None] = [None] * len(tasks)
    if tasks:
        # The backend first: the sweep's own pool forks before the bar's monitor thread could exist.
        backend = _backend(executor, payloads, spec_texts, tasks)
        bar = None
        try:
            bar = _progress_bar(progress, len(tasks))
            results, errors = backend.run(spec_texts, tasks, None if bar is None else bar.update)
        finally:
            if bar is not None:
                bar.close()
            backend.close()

    failed = [(sets[tasks[p][0]][0], e) for p, e in enumerate(errors) if e is not None]
    if failed and len(failed) == len(tasks):
        params, error = failed[0]
        raise SweepError(f"every parameter set failed; the first, {_describe(params)}: {error}", failed)
    if failed:
        params, error = failed[0]
        warnings.warn(f"{len(failed)} of {len(tasks)} runs failed (their rows carry the error); the first, "
                      f"{_describe(params)}: {error}", TarvelWarning, stacklevel=2)

    if splits is None:
        rows = [_row(params, results[p], errors[p]) for p, (params, _) in enumerate(sets)]
        if keep != "none":
            chosen = range(len(rows)) if keep == "reports" else sorted(
                (i for i in range(len(rows)) if rows[i]["error"] is None),
                key=lambda i: _rank_key(by)(rows[i]))[:best]
            for i in chosen:
                if rows[i]["error"] is None:
                    rows[i]["report"] = _report(spec_texts[i], sets[i][1], payloads[0], run_data)
    else:
        rows = []
        for p in range(0, len(tasks), 2):
            i, c = tasks[p]
            (train, test) = windows[c // 2]
            row = {**sets[i][0], "split": c // 2, "train_start": train[0], "train_stop": train[1],
                   "test_start": test[0], "test_stop": test[1]}
            for prefix, q in (("is_", p), ("oos_", p + 1)):
                values = results[q]
                for k, key in enumerate(METRIC_COLUMNS):
                    row[prefix + key] = values[k] if values is not None else math.nan
            problems = [f"{name}: {errors[q]}" for name, q in (("in-sample", p), ("out-of-sample", p + 1))
                        if errors[q] is not None]
            row["error"] = "; ".join(problems) or None
            rows.append(row)
    return _as_table(rows, as_frame)


def _report(spec_text: str, spec: dict[str, Any], payload: Payload, run_data: _RunData | str) -> Report:
    """The full report of one kept row, run again in this process."""
    if isinstance(payload, RunColumns):
        assert isinstance(run_data, _RunData)
        return Report._of_result(_run_columns(payload, spec_text), spec=spec, candles=run_data.candles,
                                 books=run_data.books)
    report = Report(_run_text(spec_text, payload), spec=spec,
                    candles=None if isinstance(run_data, str) else run_data.candles,
                    books=None if isinstance(run_data, str) else run_data.books)
    if not isinstance(run_data, str):  # its fills come from the engine on demand
        report._rerun = Rerun(spec_text, run_data.capital, run_data.trades, run_data.derivs, run_data.reference)
    return report


def _row(params: dict[str, Any], values: Values | None, error: BaseException | None) -> dict[str, Any]:
    row = dict(params)
    row.update(zip(METRIC_COLUMNS, values or (math.nan,) * len(METRIC_COLUMNS)))
    row["error"] = None if error is None else str(error)
    row["report"] = None
    return row


def _as_table(rows: list[dict[str, Any]], as_frame: bool | None) -> Any:
    if as_frame is False:
        return rows
    try:
        import pandas as pd
    except ImportError:
        if as_frame:
            raise ImportError("a DataFrame needs pandas: pip install 'tarvel-impact[pandas]'") from None
        return rows
    return pd.DataFrame(rows)


# ---------------------------------------------------------------------------------------------
# Optuna


def optuna_objective(spec: Any, space: Mapping[str, Any], data: Any, metric: str = "sharpe", *,
                     capital: float | None = None, use_orjson: bool | None = None) -> Callable[[Any], float]:
    """An objective for `optuna.Study.optimize`: each trial draws a value for every path of `space`,
    runs the specification with them and returns `metric` (a failed run prunes the trial, with the
    engine's message).

    `space` maps a specification path to a suggestion: a list of choices (`suggest_categorical`), a
    pair ``(low, high)`` of ints (`suggest_int`) or of floats (`suggest_float`), or a callable taking
    the trial and the path. Direction: "maximize", except for drawdown, fees and slippage.
    """
    if metric not in METRIC_COLUMNS:
        raise ValueError(f"metric must be one of {', '.join(METRIC_COLUMNS)}, not {metric!r}")
    spec_value = _spec_value(spec)
    run_data = _read_data(data, capital)
    payload = _command(run_data) if isinstance(run_data, str) else run_data.payload(use_orjson)

    def suggest(trial: Any, path: str, how: Any) -> Any:
        if callable(how):
            return how(trial, path)
        if isinstance(how, tuple) and len(how) == 2:
            low, high = how
            if isinstance(low, int) and isinstance(high, int) and not isinstance(low, bool):
                return trial.suggest_int(path, low, high)
            return trial.suggest_float(path, float(low), float(high))
        if isinstance(how, list):
            return trial.suggest_categorical(path, how)
        raise TypeError(f"space: {path!r} must be a list of choices, a (low, high) pair or a callable")

    def objective(trial: Any) -> float:
        full = copy.deepcopy(spec_value)
        for path, how in space.items():
            set_path(full, path, suggest(trial, path, how))
        try:
            values = _run_payload(encode_value(full, use_orjson), payload)
        except TarvelError as e:
            import optuna

            raise optuna.TrialPruned(str(e)) from None
        return float(values[metric])

    objective.direction = "minimize" if metric in _SMALLER_IS_BETTER else "maximize"  # type: ignore[attr-defined]
    return objective
