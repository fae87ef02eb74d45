#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan + UBSan) in build/fuzz and runs them one
# after the other.
#
#   scripts/fuzz.sh [SECONDS]          each target for SECONDS of fuzzing (default 60)
#   FUZZ_TARGETS="open_fuzzer" scripts/fuzz.sh 600
#   FUZZ_TARGETS=run_fuzzer scripts/fuzz.sh 86400   a long campaign over whole runs (stop it with ^C;
#                                                   the corpus kept so far is reused next time)
#   FUZZ_TARGETS=atheris scripts/fuzz.sh 600
#   FUZZ_JOBS_NICE=10                  niceness of the fuzzers (default 10)
#
# Targets: open_fuzzer (the constructor's text), command_fuzzer (command sequences on one handle),
# fast_reader_fuzzer (the direct run-data reader against the exact reader), run_fuzzer (whole runs
# built from the input: indicators, rules, every sizing, cost, risk, execution and impact variant,
# edge-valued data; checks the report's values and that its equity reconciles), atheris (texts
# through the Python module; installs atheris from PyPI into build/fuzz/atheris-venv).
# The default is the four libFuzzer targets.
#
# Corpora grow in build/fuzz/corpus/<target> and are kept between runs, seeded from fuzz/seeds/<kind>/ and
# (for the text targets) the JSON parsing test suite
# (TARVEL_JSON_TEST_SUITE, default shared/data/jsontestsuite beside the checkout). A crash, a failed check, a leak or
# an input slower than 10 s is written to build/fuzz/artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
TARVEL_NEED_CLANG=1 . scripts/env.sh

seconds=${1:-60}
targets=${FUZZ_TARGETS:-"open_fuzzer command_fuzzer fast_reader_fuzzer run_fuzzer"}
fuzz_dir=build/fuzz
suite=${TARVEL_JSON_TEST_SUITE:-$PWD/../shared/data/jsontestsuite}/test_parsing

echo "== building the fuzz targets (clang, libFuzzer, ASan + UBSan)"
CXX=clang++ cmake -S fuzz -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DPython_EXECUTABLE="$(command -v python)" >/dev/null
cmake --build "$fuzz_dir"

# The dictionary: the system's keys and words, and every indicator type name of the catalogue.
{
  cat fuzz/impact.dict
  sed -n 's/^TARVEL_TYPE(\([A-Za-z0-9_]*\),.*/"\\"\1\\""/p' tarvel-core/src/catalogue.def
} > "$fuzz_dir/impact.dict"

mkdir -p "$fuzz_dir/artifacts"
for target in $targets; do
  case $target in
    open_fuzzer) seeds=(fuzz/seeds/open); run=("$fuzz_dir/$target") ;;
    command_fuzzer|fast_reader_fuzzer) seeds=(fuzz/seeds/command); run=("$fuzz_dir/$target") ;;
    run_fuzzer) seeds=(fuzz/seeds/run); run=("$fuzz_dir/$target") ;;
    atheris)
      venv="$fuzz_dir/atheris-venv"
      [ -x "$venv/bin/python" ] || python -m venv "$venv"
      "$venv/bin/python" -c "import atheris" 2>/dev/null || "$venv/bin/python" -m pip install -q atheris
      runtime="$("$venv/bin/python" -c 'import atheris; print(atheris.path())')/asan_with_fuzzer.so"
      seeds=(fuzz/seeds/open fuzz/seeds/command)
      run=(env LD_PRELOAD="$runtime" ASAN_OPTIONS=detect_leaks=0 PYTHONPATH="$PWD/$fuzz_dir"
           "$venv/bin/python" fuzz/atheris_fuzzer.py) ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
  corpus="$fuzz_dir/corpus/$target"
  mkdir -p "$corpus"
  extra=("${seeds[@]}")
  dict=(-dict="$fuzz_dir/impact.dict")
  if [ "$target" = run_fuzzer ]; then
    dict=()  # its input is choices, not text
  elif [ -d "$suite" ]; then
    extra+=("$suite")
  fi
  log="$fuzz_dir/$target.log"
  echo "== $target for ${seconds}s (log: $log)"
  status=0
  nice -n "${FUZZ_JOBS_NICE:-10}" "${run[@]}" "$corpus" "${extra[@]}" \
    "${dict[@]}" -max_total_time="$seconds" -timeout=10 -max_len=4096 -rss_limit_mb=2048 \
    -artifact_prefix="$fuzz_dir/artifacts/$target-" -print_final_stats=1 >"$log" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    tail -n 60 "$log"
    echo "$target failed (exit $status); the input is in $fuzz_dir/artifacts/" >&2
    exit 1
  fi
  # The last status line (coverage, features, corpus) and the run count.
  grep -E '^#[0-9]+' "$log" | tail -n 1
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" | tr '\n' ' '
  echo "corpus files: $(find "$corpus" -type f | wc -l)"
done
