#!/usr/bin/env bash
# Builds the Debian packages into build/ (or $VX_BUILD_DIR): "vorlix", the desktop program
# with vxcli, and "vorlix-server", the companion server with the set-up of a Firebird server
# for the account sets. Runtime dependencies are Debian's own packages; nothing is bundled.
# Runs lintian on the result when it is installed.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VX_BUILD_DIR:-$ROOT/build}"
VERSION="$(sed -n 's/^project(vxck VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
ARCH="$(dpkg --print-architecture)"
MAINTAINER="Vorlix maintainers <maintainers@users.noreply.c-seed-51244788.example>"
STAGE="$BUILD/deb"

LAUNCHER=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT")}" CCACHE_NOHASHDIR=1
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target vxck vxcli vxcompanion vx_shipped_data

rm -rf "$STAGE"
mkdir -p "$STAGE"

# Depends from the shared libraries the binaries link, as dpkg-shlibdeps names them.
shlib_depends() {
  local tmp
  tmp="$(mktemp -d)"
  mkdir -p "$tmp/debian"
  printf 'Source: vorlix\n\nPackage: vorlix\nArchitecture: any\n' > "$tmp/debian/control"
  (cd "$tmp" && dpkg-shlibdeps -O "$@" 2>/dev/null) | sed -n 's/^shlibs:Depends=//p'
  rm -rf "$tmp"
}

changelog() {
  cat <<CHANGES
$1 ($VERSION) unstable; urgency=medium

  * Packages of the program, its companion server and the server set-up.

 -- $MAINTAINER  $(date -R -u -d @"$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)")
CHANGES
}

copyright() {
  cat <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vorlix
Upstream-Contact: $MAINTAINER

Files: *
Copyright: 2026 Vorlix maintainers
License: proprietary
 All rights reserved. Distributed to the firms that use the program.
COPYRIGHT
}

# stage NAME: install the component, then the files every Debian package carries.
stage() {
  local pkg="$1" dir="$STAGE/$1"
  DESTDIR="$dir" cmake --install "$BUILD" --component "$pkg" --prefix /usr >/dev/null
  for f in "$dir"/usr/bin/*; do
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$f"
  done
  find "$dir/usr/share/man" -type f -name '*.[1-9]' -exec gzip -9n {} +
  mkdir -p "$dir/usr/share/doc/$pkg"
  copyright > "$dir/usr/share/doc/$pkg/copyright"
  changelog "$pkg" | gzip -9n > "$dir/usr/share/doc/$pkg/changelog.gz"
  find "$dir" -type d -exec chmod 0755 {} +
  find "$dir" -type f -exec chmod 0644 {} +
  chmod 0755 "$dir"/usr/bin/*
  mkdir -p "$dir/DEBIAN"
}

# finish NAME DEPENDS DESCRIPTION...: control file, checksums, the .deb.
finish() {
  local pkg="$1" depends="$2" dir="$STAGE/$1"
  shift 2
  {
    echo "Package: $pkg"
    echo "Version: $VERSION"
    echo "Architecture: $ARCH"
    echo "Maintainer: $MAINTAINER"
    echo "Installed-Size: $(du -sk --exclude=DEBIAN "$dir" | cut -f1)"
    echo "Depends: $depends"
    [ -n "${RECOMMENDS:-}" ] && echo "Recommends: $RECOMMENDS"
    echo "Section: misc"
    echo "Priority: optional"
    printf 'Description: %s\n' "$1"
    shift
    for line in "$@"; do printf ' %s\n' "$line"; done
  } > "$dir/DEBIAN/control"
  (cd "$dir" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z |
     xargs -0 md5sum > DEBIAN/md5sums)
  chmod 0644 "$dir/DEBIAN/control" "$dir/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -Zxz --build "$dir" "$BUILD/${pkg}_${VERSION}_${ARCH}.deb" >/dev/null
  echo "$BUILD/${pkg}_${VERSION}_${ARCH}.deb"
}

rm -f "$BUILD"/vorlix*_"$ARCH".deb

# ---- vorlix
stage vorlix
test -s "$STAGE/vorlix/usr/share/vorlix/Data/vxSale.FDB"
# The embedded engine (Engine12 plugin) opens local account sets; the xcb plugin shows windows.
RECOMMENDS="qt6-translations-l10n" finish vorlix \
  "$(shlib_depends -e"$STAGE/vorlix/usr/bin/vxck" -e"$STAGE/vorlix/usr/bin/vxcli"), firebird3.0-server-core, qt6-qpa-plugins, fonts-wqy-microhei" \
  "warehouse, purchase and sales manager for small firms" \
  "A desktop program with a Chinese user interface for goods, customers and" \
  "suppliers, employees and warehouses; bills that post stock with a" \
  "moving-average cost; stock, movement, receivable, payable, sales and profit" \
  "reports; printing of bills, labels and reports; spreadsheet export." \
  "." \
  "Account sets are local Firebird files kept in the user's data folder, or" \
  "live on a Firebird server (package vorlix-server). vxcli runs the same" \
  "work from scripts. A Chinese manual is included."

# ---- vorlix-server
# openssl: postinst makes the companion's certificate and prints its fingerprint.
stage vorlix-server
for script in postinst prerm postrm; do
  install -m 0755 "$ROOT/packaging/server/$script" "$STAGE/vorlix-server/DEBIAN/$script"
done
finish vorlix-server \
  "$(shlib_depends -e"$STAGE/vorlix-server/usr/bin/vxcompanion"), firebird3.0-server, firebird3.0-utils, openssl" \
  "Firebird server set-up and companion server for vorlix" \
  "Sets up the Debian Firebird server for the account sets of the vorlix" \
  "warehouse program in network mode: a data folder owned by the firebird user" \
  "with the account-set list, and the companion server vxcompanion as the" \
  "systemd service vorlix-companion on port 9290 (TLS, with a self-signed" \
  "certificate made at installation), which tells workstations the data folder" \
  "and makes and serves backups. Includes a Chinese guide for pointing" \
  "workstations at the server."

if command -v lintian >/dev/null; then
  lintian --display-info "$BUILD"/vorlix*_"$VERSION"_"$ARCH".deb || true
fi
