#!/usr/bin/env bash
# The benchmark suite: this engine side by side with TA-Lib, backtesting.py, backtrader, vectorbt and
# orjson on this machine, in one run. Sets up its own environment (bench/.venv, from
# bench/requirements.txt; a peer that cannot install is reported and the rest carry on), builds the
# package and the indicator benchmark in build/h-bench (Release), runs bench/suite.py and writes
# bench/RESULTS.md, bench/ratios.png and bench/results.json.
#
#   ./scripts/bench.sh            # full suite, under 15 minutes on 2 cores
#   ./scripts/bench.sh --quick    # smaller sizes, about 2 minutes
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

# System packages the build needs (the same as the project's scripts), then leave the project's venv.
. scripts/env.sh
deactivate

venv="$root/bench/.venv"
if [ ! -x "$venv/bin/python" ]; then
  echo "== creating bench/.venv"
  python3 -m venv "$venv"
fi
py="$venv/bin/python"
stamp="$venv/.requirements-ok"
if [ ! -f "$stamp" ] || [ bench/requirements.txt -nt "$stamp" ]; then
  echo "== installing the benchmark's packages"
  "$py" -m pip install -q --upgrade pip 2>/dev/null || true
  : > "$venv/install-failures.txt"
  while read -r pkg; do
    pkg="${pkg%%#*}"; pkg="$(echo "$pkg" | xargs)"
    [ -z "$pkg" ] && continue
    if ! "$py" -m pip install -q "$pkg" > "$venv/pip-$$.log" 2>&1; then
      echo "   could not install $pkg (the suite reports it and carries on):"
      grep -iE "error" "$venv/pip-$$.log" | tail -3 | sed 's/^/     /'
      echo "$pkg" >> "$venv/install-failures.txt"
    fi
  done < bench/requirements.txt
  rm -f "$venv/pip-$$.log"
  touch "$stamp"
fi

echo "== building tarvel_impact and the indicator benchmark (build/h-bench, Release)"
"$py" -m pip install --no-build-isolation --no-deps -q \
  -Cbuild-dir=build/h-bench \
  -Ccmake.build-type=Release \
  -Ccmake.define.TARVEL_BUILD_BENCH=ON \
  -Cinstall.strip=false \
  .

echo "== running the suite"
exec "$py" bench/suite.py --tool build/h-bench/bench/tarvel_indicator_cases_bench "$@"
