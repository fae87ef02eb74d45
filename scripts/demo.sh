#!/usr/bin/env bash
# Installs what building the package needs (a compiler, RapidJSON, CMake; none of the developer tools),
# builds and installs the package into .venv, and runs the sample backtest: an SMA crossover with a
# 10-level order-book walk on generated sample data. Extra arguments go to `python -m tarvel_impact
# demo` (for example --bars 20000 or --out sample/).
set -euo pipefail
cd "$(dirname "$0")/.."
TARVEL_TOOLS=build . scripts/env.sh

echo "== building and installing tarvel_impact (a few minutes the first time)"
mkdir -p build
log=build/demo-build.log
# The compiler's progress on one line; the whole output stays in the log.
if ! python -m pip install -v --no-build-isolation --no-deps -Cbuild-dir=build/release . 2>&1 | tee "$log" |
    awk '/^ *\[[0-9]+\/[0-9]+\]/ { printf "\r   %s", $1; fflush() } END { print "" }'; then
  tail -n 40 "$log"
  echo "the build failed; the whole output is in $log" >&2
  exit 1
fi
echo "== running the sample backtest"
python -m tarvel_impact demo "$@"
