#!/bin/bash
# Builds the skin viewer, runs it under Wine and copies its PNGs to docs/.
#   tools/skinviewer/make_docs.sh [BUILD_DIR]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-${KV_BUILD_DIR:-$ROOT/build/x86_64}}
cmake --build "$BUILD" --target kvskinviewer -j2
OUT="$BUILD/wine/prefix/drive_c/kvskin"
rm -rf "$OUT"
"$BUILD/wine-emulator" "$BUILD/bin/kvskinviewer.exe" 'C:\kvskin'
mkdir -p "$ROOT/docs"
cp "$OUT"/*.png "$ROOT/docs/"
ls -l "$ROOT/docs"/*.png
