#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) into build-fuzz/ and runs each
# for SECONDS (default 60) from its seed corpus in tests/fuzz/corpus/<target>/.
#   fuzz.sh [SECONDS] [TARGET...]     e.g. fuzz.sh 300 fuzz_xlsx
# New corpus entries go to build-fuzz/corpus/<target>/, never into the repository. A crash,
# a leak or undefined behaviour stops that target and leaves its reproducer in
# build-fuzz/crashes/<target>/; the script then exits non-zero. Replay one with
#   build-fuzz/tests/fuzz/<target> <reproducer>
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
SECONDS_EACH="${1:-60}"
shift || true
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  TARGETS=(fuzz_xlsx fuzz_xls fuzz_ini fuzz_count fuzz_fbz fuzz_json)
fi

"$ROOT/scripts/setup.sh" --clang
LAUNCHER=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT")}" CCACHE_NOHASHDIR=1
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DVX_FUZZ=ON -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF "${LAUNCHER[@]}" >/dev/null
# Only the fuzz targets and the libraries they stand on; no windows.
cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]}"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
failed=()
for t in "${TARGETS[@]}"; do
  corpus="$BUILD/corpus/$t" crashes="$BUILD/crashes/$t"
  mkdir -p "$corpus" "$crashes"
  echo "== $t: ${SECONDS_EACH}s"
  # The first folder receives what the fuzzer finds; the seeds are only read.
  if ! (cd "$crashes" && "$BUILD/tests/fuzz/$t" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 \
        -timeout=25 -print_final_stats=1 -artifact_prefix="$crashes/" \
        "$corpus" "$ROOT/tests/fuzz/corpus/$t") 2>"$BUILD/$t.log"; then
    failed+=("$t")
    echo "   FAILED: reproducer in $crashes/, log in $BUILD/$t.log"
  fi
  grep -E "^stat::number_of_executed_units|^Done|^stat::peak_rss_mb" "$BUILD/$t.log" | sed 's/^/   /' || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
