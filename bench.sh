#!/usr/bin/env bash
# Builds and runs the benchmark: load, save and grid-command figures at 100,000 and 1,000,000
# rows of each table (or the sizes given with --rows N). Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target skillbench >/dev/null
QT_QPA_PLATFORM=offscreen exec build/bin/skillbench "$@"
