#!/usr/bin/env bash
# Builds the editor and the stand-in codec tool, makes the sample tables in samples/ and starts
# the editor. Installs the build packages and the fonts the Debian package recommends.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${RECOMMENDED_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target skilleditor l2encdec samplemaker >/dev/null
tools/make-samples.sh build/bin samples

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "Start the editor under a virtual X server with:" >&2
    echo "  xvfb-run -a -s '-screen 0 1280x1024x24' ./run.sh" >&2
    exit 1
fi
exec build/bin/skilleditor
