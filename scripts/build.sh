#!/usr/bin/env bash
# Configures and builds ZIM into build/ (programs at build/zim and build/zim-cli).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The configure output is kept in a log and shown only when it fails.
log="$root/build/configure.log"
mkdir -p "$root/build"
if ! cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >"$log" 2>&1; then
  cat "$log" >&2
  echo "build.sh: configure failed (log: $log)" >&2
  exit 1
fi
cmake --build "$root/build" -j"$(nproc)"
