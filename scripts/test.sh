#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite:
#   1. the Release build (with the generated loops) and every CTest suite: unit, scenario,
#      content and the window smoke test (in its own Xvfb display);
#   2. the same suites in the thread-sanitizer build (the "threads" ones are the point) and in
#      the address + undefined-behaviour sanitizer build. The sanitizer builds skip the loops:
#      the suites that need them say so and skip those checks.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/setup.sh"

bash "$root/scripts/build.sh" Release
(cd "$root/build/release" && ctest --output-on-failure -j "$jobs")

bash "$root/scripts/build.sh" Tsan -DQDJ_GENERATE_AUDIO=OFF
(cd "$root/build/tsan" && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -j "$jobs")

# Leak checking stays off: fontconfig and SDL keep one-time allocations until exit.
bash "$root/scripts/build.sh" Asan -DQDJ_GENERATE_AUDIO=OFF
(cd "$root/build/asan" && ASAN_OPTIONS="detect_leaks=0" UBSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -j "$jobs")
