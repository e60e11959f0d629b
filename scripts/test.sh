#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests start their own private Firebird server on loopback.
#   test.sh              into build/ (or $VX_BUILD_DIR), as CI runs it
#   test.sh --sanitize   with clang, AddressSanitizer and UBSan into build-asan/
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = "--sanitize" ]; then
  "$ROOT/scripts/setup.sh" --clang
  BUILD="$ROOT/build-asan"
  LAUNCHER=()
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT")}" CCACHE_NOHASHDIR=1
    LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  # The Firebird client library is not instrumented and keeps memory to the end of the
  # process: its leaks, and Qt's, are suppressed; a leak in our code still fails the test.
  export ASAN_OPTIONS="halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitize/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVX_SANITIZE=ON -DVX_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    "${LAUNCHER[@]}" >/dev/null
  cmake --build "$BUILD" -j "$(nproc)"
  cd "$BUILD"
  # Sanitized tests run a few times slower.
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 1800
  exit
fi
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"
cd "${VX_BUILD_DIR:-$ROOT/build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600
