# Sourced by the project's scripts: system packages, a virtual environment and the Python tools.
# TARVEL_TOOLS=build installs only what building the package needs (the demo); the default adds the
# developer tools (test frameworks, references, benchmarks).
set -euo pipefail
_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
_tools="${TARVEL_TOOLS:-dev}"

_need_apt=()
[ -f /usr/include/rapidjson/reader.h ] || _need_apt+=(rapidjson-dev)
command -v ccache >/dev/null || _need_apt+=(ccache)
command -v g++ >/dev/null || _need_apt+=(g++)
if [ "$_tools" != build ]; then
  [ -f /usr/include/gtest/gtest.h ] || _need_apt+=(libgtest-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || _need_apt+=(libbenchmark-dev)
fi
# libFuzzer comes with clang; only scripts/fuzz.sh asks for it.
if [ -n "${TARVEL_NEED_CLANG:-}" ]; then command -v clang++ >/dev/null || _need_apt+=(clang); fi
if [ ${#_need_apt[@]} -gt 0 ]; then
  echo "== installing ${_need_apt[*]}"
  _sudo=""; [ "$(id -u)" = 0 ] || _sudo="sudo"
  $_sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $_sudo apt-get install -y -qq "${_need_apt[@]}" >/dev/null
fi

if [ ! -x "$_root/.venv/bin/python" ]; then
  echo "== creating .venv"
  python3 -m venv "$_root/.venv"
fi
. "$_root/.venv/bin/activate"
_requirements="$_root/scripts/requirements-dev.txt" _marker="$_root/.venv/.tools-ok"
if [ "$_tools" = build ]; then _requirements="$_root/scripts/requirements-build.txt" _marker="$_root/.venv/.build-ok"; fi
if [ -f "$_root/.venv/.tools-ok" ] && [ "$_tools" = build ]; then _marker="$_root/.venv/.tools-ok"; fi
if [ ! -f "$_marker" ] || [ "$_requirements" -nt "$_marker" ]; then
  echo "== installing Python tools ($(basename "$_requirements"))"
  python -m pip install -q --upgrade pip
  python -m pip install -q -r "$_requirements"
  touch "$_marker"
fi
export CCACHE_DIR="${CCACHE_DIR:-$_root/.ccache}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
