#!/usr/bin/env bash
# Builds everything and runs every test through CTest (GUI tests on Qt's offscreen platform).
#   ./test.sh            normal build in build/
#   ./test.sh --sanitize build in build-sanitize/ with AddressSanitizer and UBSan
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"

build=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
    build=build-sanitize
    flags+=(-DSKILLEDITOR_SANITIZE=ON)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
