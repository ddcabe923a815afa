#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite:
#   1. the Release build and every CTest suite (unit, scenario, content, window smoke test);
#   2. the thread-sanitizer build of the suites that cross threads (label "threads").
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"

bash "$root/scripts/build.sh" Release
(cd "$root/build/release" && ctest --output-on-failure -j "$(nproc)")

# The sanitizer build needs no audio content: the threaded suites use their own fixtures.
bash "$root/scripts/build.sh" Tsan -DQDJ_GENERATE_AUDIO=OFF
(cd "$root/build/tsan" && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -L threads -j "$(nproc)")
