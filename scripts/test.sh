#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
export QT_QPA_PLATFORM=offscreen
# A window test left waiting on a modal dialog fails after five minutes
# instead of holding the run.
ctest --output-on-failure --timeout 300 -j"$(nproc)" "$@"
