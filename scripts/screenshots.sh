#!/usr/bin/env bash
# Renders every window of the application shell to docs/screenshots/*.png (offscreen,
# WenQuanYi Micro Hei). Usage: scripts/screenshots.sh [OUTPUT_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VX_BUILD_DIR:-$ROOT/build}"
OUT="${1:-$ROOT/docs/screenshots}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target vxshots -j 2
mkdir -p "$OUT"
QT_QPA_PLATFORM=offscreen "$BUILD/tools/vxshots/vxshots" "$OUT"
