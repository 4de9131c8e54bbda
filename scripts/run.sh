#!/usr/bin/env bash
# Installs what is missing, builds, and starts ZIM on a data folder of its own
# (run-data/ in the repository unless ZIM_DIR says otherwise), with Brazilian
# regional settings, which the program requires.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
export ZIM_DIR="${ZIM_DIR:-$root/run-data}"
mkdir -p "$ZIM_DIR"
[[ -f "$ZIM_DIR/zim.html" ]] || cp "$root/data/zim.html" "$ZIM_DIR/zim.html"
export LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8
exec "$root/build/zim" "$@"
