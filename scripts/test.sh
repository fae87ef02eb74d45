#!/usr/bin/env bash
# Installs what the project needs, builds the package with its C++ tests in one tree, runs every test,
# then runs them again in a sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/env.sh

build_dir=build/test
pip_args=(--no-build-isolation --no-deps -q
  -Cbuild-dir="$build_dir"
  -Ccmake.define.TARVEL_BUILD_TESTS=ON
  -Ccmake.define.CMAKE_BUILD_TYPE=Release)
echo "== [${SECONDS}s] building and installing tarvel_impact (with C++ tests)"
python -m pip install "${pip_args[@]}" .

echo "== [${SECONDS}s] C++ tests"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"

echo "== [${SECONDS}s] Python tests"
# The HTML report is rendered in headless Chromium on every run: install it when missing.
./scripts/browser.sh
export TARVEL_REQUIRE_BROWSER=1 TARVEL_SCREENSHOT_DIR="$PWD/$build_dir"
python -m pytest -q -n "$(nproc)" tests

echo "== [${SECONDS}s] the wheel, installed into a fresh environment"
./scripts/wheel.sh
TARVEL_WHEEL="$(ls "$PWD"/build/wheelhouse/*.whl)" python -m pytest -q tests/test_wheel.py

# The same suites again in an ASan + UBSan tree, where any report ends the run with a failure.
# TARVEL_SANITIZE_TESTS=0 leaves this pass out.
if [ "${TARVEL_SANITIZE_TESTS:-1}" != 0 ]; then
  san_dir=build/sanitize
  echo "== [${SECONDS}s] building the ASan + UBSan tree"
  cmake -S . -B "$san_dir" -G Ninja -DTARVEL_SANITIZE=ON -DTARVEL_BUILD_TESTS=ON \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" -DPython_EXECUTABLE="$(command -v python)" >/dev/null
  cmake --build "$san_dir"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

  echo "== [${SECONDS}s] C++ tests (ASan + UBSan)"
  ctest --test-dir "$san_dir" --output-on-failure -j "$(nproc)"

  echo "== [${SECONDS}s] Python tests (ASan + UBSan)"
  # The package as it stands in the source tree, with the sanitized extension beside it.
  rm -rf "$san_dir/py" && mkdir -p "$san_dir/py"
  cp -rs "$PWD/python/tarvel_impact" "$san_dir/py/"
  ln -sf "$PWD/$san_dir"/binding/_tarvel_impact*.so "$PWD/$san_dir"/binding/_columns*.so \
    "$PWD/$san_dir/binding/_catalogue.py" "$PWD/$san_dir/binding/ta.pyi" "$san_dir/py/tarvel_impact/"
  # An interpreter that carries the sanitizer runtimes (they must be loaded before anything else),
  # in a virtual environment that shares .venv's packages.
  san_env="$san_dir/venv"
  mkdir -p "$san_env/bin"
  read -r -a py_flags < <(python - <<'PY'
import sysconfig
v = sysconfig.get_config_var
flags = ["-I" + v("INCLUDEPY")]
if v("Py_ENABLE_SHARED"):
    flags += ["-L" + v("LIBDIR"), "-lpython" + v("LDVERSION"), "-Wl,-rpath," + v("LIBDIR")]
else:
    flags += [f"{v('LIBPL')}/libpython{v('LDVERSION')}.a", "-Wl,--export-dynamic", *v("LIBS").split(), *v("SYSLIBS").split()]
print(" ".join(flags))
PY
  )
  gcc -O1 -fsanitize=address,undefined scripts/sanitized_python.c "${py_flags[@]}" -o "$san_env/bin/python"
  grep -v '^command' .venv/pyvenv.cfg > "$san_env/pyvenv.cfg"
  ln -sfn "$PWD/.venv/lib" "$san_env/lib"
  PYTHONPATH="$PWD/$san_dir/py" TARVEL_SERIES_TOOL="$PWD/$san_dir/tarvel-core/tarvel_series" \
    "$san_env/bin/python" -m pytest -q -p no:cacheprovider -n "$(nproc)" tests
fi

# A short fuzzing round over the C++ core when clang is installed (scripts/fuzz.sh installs it and runs
# longer campaigns). TARVEL_FUZZ_SECONDS sets the time per target; 0 leaves the round out.
if command -v clang++ >/dev/null && [ "${TARVEL_FUZZ_SECONDS:-60}" != 0 ]; then
  ./scripts/fuzz.sh "${TARVEL_FUZZ_SECONDS:-60}"
fi
echo "== [${SECONDS}s] all tests passed"
