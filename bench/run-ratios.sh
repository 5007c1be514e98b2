#!/usr/bin/env bash
# Builds the side-by-side benchmarks in Release in their own folder and runs them one after the
# other, then repeats every "ratio ..." and "memory-ratio ..." line at the end.
#
#   bench/run-ratios.sh [build folder]       (default: build-ratios beside bench/)
#
# VANTIRO_BENCH_DATA names the folder where the 1,000,000-delivery store is kept between runs
# (default: <temporary folder>/vantiro-bench-data); it is built on the first run only.
# BENCH_ARGS adds arguments to every benchmark (for example --benchmark_repetitions=3).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build-ratios}"
jobs="${JOBS:-2}"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTIRO_BUILD_BENCH=ON \
        -DVANTIRO_BUILD_TESTS=OFF "${launcher[@]}"
fi
cmake --build "$build" -j"$jobs" --target bench_deliveries bench_exports bench_engine

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
export QT_QPA_PLATFORM=offscreen
# shellcheck disable=SC2086
"$build/bench/bench_deliveries" --benchmark_filter='/1000000$' ${BENCH_ARGS:-} | tee -a "$log"
# shellcheck disable=SC2086
"$build/bench/bench_exports" --benchmark_filter='Export' ${BENCH_ARGS:-} | tee -a "$log"
# shellcheck disable=SC2086
"$build/bench/bench_engine" ${BENCH_ARGS:-} | tee -a "$log"

echo
echo "== ratios (Vantiro / anchor) =="
grep -E '^(memory-|cpu-)?ratio ' "$log"
