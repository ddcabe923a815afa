#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorvix DJ. Arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" Release
exec "$root/build/release/bin/quorvix-dj" "$@"
