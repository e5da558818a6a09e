#!/bin/bash
# Builds the skin viewer, runs it under Wine and copies its PNGs to docs/;
# the main window once more from a session whose screen has 144 DPI (150 %).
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
OUT150="$BUILD/wine-dpi144/prefix/drive_c/kvskin"
rm -rf "$OUT150"
KV_WINE_DPI=144 "$BUILD/wine-emulator" "$BUILD/bin/kvskinviewer.exe" 'C:\kvskin'
cp "$OUT150/downLoad.png" "$ROOT/docs/downLoad_150.png"
ls -l "$ROOT/docs"/*.png
