#!/usr/bin/env bash
# Installs what the project needs, builds and installs the package, and runs the sample backtest:
# an SMA crossover with a 10-level order-book walk on generated sample data. Extra arguments go to
# `python -m tarvel_impact demo` (for example --bars 20000 or --out sample/).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/env.sh

echo "== building and installing tarvel_impact"
python -m pip install --no-build-isolation --no-deps -q -Cbuild-dir=build/release .
echo "== running the sample backtest"
python -m tarvel_impact demo "$@"
