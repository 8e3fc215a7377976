#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan/UBSan) in their own build folder and runs
# each for a set time from its seed corpus. A crash, a sanitizer report or a broken invariant
# stops that target; the input that did it is kept in <build>/fuzz-artifacts/ and the script
# fails at the end.
#
#   scripts/run-fuzz.sh [SECONDS_PER_TARGET] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
build="${2:-build-fuzz}"
jobs="${FUZZ_JOBS:-3}"
targets=(data_file csv_lines mail_address japanese)

clangxx="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$clangxx" ]; then
  echo "run-fuzz: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALLYPORT_FUZZ=ON -DTALLYPORT_BUILD_TESTS=OFF -DTALLYPORT_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs" --target tallyport_fuzz

mkdir -p "$build/fuzz-artifacts"
failed=()
for t in "${targets[@]}"; do
  # The fuzzer adds what it finds to a working corpus in the build folder; the seeds in the
  # repository stay as they are.
  work="$build/fuzz-corpus/$t"
  mkdir -p "$work"
  echo "run-fuzz: fuzz_$t for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      QT_LOGGING_RULES="tallyport.debug=false" \
      "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$t-" "$work" "tests/fuzz/corpus/$t" \
      >"$build/fuzz-$t.log" 2>&1; then
    failed+=("$t")
    tail -n 60 "$build/fuzz-$t.log" >&2
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$build/fuzz-$t.log" | tail -n 2 || true
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "run-fuzz: FAILED: ${failed[*]} (inputs in $build/fuzz-artifacts/)" >&2
  exit 1
fi
echo "run-fuzz: all targets ran ${seconds}s without a finding"
