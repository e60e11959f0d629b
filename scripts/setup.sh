#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and benchmarks need. Safe to run again.
#   setup.sh --clang   also clang with its sanitizer and libFuzzer runtimes (fuzz.sh, test.sh --sanitize)
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
PKGS=(cmake g++ ninja-build pkg-config clang-format
      qt6-base-dev libgl-dev
      firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
      zlib1g-dev libsodium-dev libxlsxwriter-dev libfreexl-dev libzip-dev libpugixml-dev libzint-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      fonts-wqy-microhei xvfb qt6-translations-l10n
      poppler-utils zbar-tools dbus-daemon fcitx5
      cups-daemon libcups2-dev)
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  $SUDO apt-get update -q
  # The server packages must not start system-wide servers: the tests start private ones.
  echo exit 101 | $SUDO tee /usr/sbin/policy-rc.d >/dev/null; $SUDO chmod +x /usr/sbin/policy-rc.d
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  $SUDO rm -f /usr/sbin/policy-rc.d
}
install_missing "${PKGS[@]}"

# Can clang link a sanitized libFuzzer program?
clang_fuzz_works() {
  command -v clang++ >/dev/null || return 1
  local dir; dir="$(mktemp -d)"
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$dir/t.cpp"
  local rc=0
  clang++ -fsanitize=fuzzer,address,undefined "$dir/t.cpp" -o "$dir/t" 2>/dev/null || rc=1
  rm -rf "$dir"; return $rc
}
if [ "${1:-}" = "--clang" ] && ! clang_fuzz_works; then
  install_missing clang
  # The runtimes come with the clang version installed; older releases keep libFuzzer apart.
  v="$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)"
  rt=("libclang-rt-$v-dev")
  if apt-cache show "libfuzzer-$v-dev" >/dev/null 2>&1; then rt+=("libfuzzer-$v-dev"); fi
  install_missing "${rt[@]}"
  clang_fuzz_works || { echo "clang cannot build sanitized libFuzzer programs" >&2; exit 1; }
fi
