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
    # Stricter checks than the defaults (use of a returned function's stack, string functions
    # reading past a terminator, order of static initialization); leak detection stays on:
    # the suite, GUI tests included, leaks nothing. UBSan reports come with a stack.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:strict_init_order=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
