#!/usr/bin/env bash
# Installs what the project needs, builds the package with its C++ tests in one tree, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/env.sh

build_dir=build/test
pip_args=(--no-build-isolation --no-deps -q
  -Cbuild-dir="$build_dir"
  -Ccmake.define.TARVEL_BUILD_TESTS=ON
  -Ccmake.define.CMAKE_BUILD_TYPE=Release)
echo "== building and installing tarvel_impact (with C++ tests)"
python -m pip install "${pip_args[@]}" .

echo "== C++ tests"
ctest --test-dir "$build_dir" --output-on-failure

echo "== Python tests"
python -m pytest -q tests
