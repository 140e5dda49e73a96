#!/usr/bin/env bash
# Cross-builds for 64-bit Windows, with mingw-w64, everything that needs no Qt: files/, tables/,
# celltext/, gridstore/, the stand-in codec tool and the sample maker in tools/, and their plain tests
# (GoogleTest built from the sources of Debian's libgtest-dev), then runs those tests under Wine
# through CTest. Tests labelled "posix" are not built for Windows, as on the Windows runner.
#   tools/check-windows.sh         build in build-mingw/ and run the tests
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh
ensure_packages cmake ninja-build file g++-mingw-w64-x86-64-posix libz-mingw-w64-dev libgtest-dev wine wine64

build="build-mingw"
# Wine keeps its own Windows folder tree; one inside the build folder leaves the user's alone.
export WINEPREFIX="$PWD/$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"

cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSKILLEDITOR_WITH_QT=OFF \
    -DSKILLEDITOR_BENCH=OFF \
    -DSKILLEDITOR_GTEST_SOURCE=/usr/src/googletest >/dev/null
cmake --build "$build"

# Every program is a Windows program.
for exe in "$build"/bin/*.exe "$build"/stand-in/*.exe; do
    if ! file "$exe" | grep -q 'PE32+ executable'; then
        echo "not a Windows program: $exe" >&2
        exit 1
    fi
done
ls "$build"/bin "$build"/stand-in

ctest --test-dir "$build" --output-on-failure -LE posix -j "$(nproc)"
