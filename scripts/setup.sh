#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and benchmarks need. Safe to run again.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
PKGS=(cmake g++ ninja-build pkg-config
      qt6-base-dev libgl-dev
      firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
      zlib1g-dev libsodium-dev libxlsxwriter-dev libfreexl-dev libzip-dev libpugixml-dev libzint-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      fonts-wqy-microhei xvfb qt6-translations-l10n)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -q
  # The server package must not start a system-wide server: the tests start a private one.
  echo exit 101 | $SUDO tee /usr/sbin/policy-rc.d >/dev/null; $SUDO chmod +x /usr/sbin/policy-rc.d
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  $SUDO rm -f /usr/sbin/policy-rc.d
fi
