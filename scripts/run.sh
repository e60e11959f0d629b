#!/usr/bin/env bash
# Sets up, builds and starts the program on a local (embedded) account set kept in run/.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"
mkdir -p "$ROOT/run"
exec "${VX_BUILD_DIR:-$ROOT/build}/src/app/vxck" --app-path "$ROOT/run" "$@"
