#!/usr/bin/env bash
# Installs what is missing, builds, and runs the data-layer, invoice and
# analysis benchmarks at full size (views of 100 and 100000 rows). Each figure is printed as a ratio taken
# in the same run, with the bound it must stay within; the exit status is 1
# when one is out of bound. Extra arguments go to the benchmark program
# (e.g. --benchmark_filter=AppendInvoice).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
status=0
"$root/build/zim_bench" --check --benchmark_color=false "$@" || status=1
"$root/build/zim_invoice_bench" --check --benchmark_color=false "$@" || status=1
"$root/build/zim_analysis_bench" --check --benchmark_color=false "$@" || status=1
"$root/build/zim_generation_bench" --check --benchmark_color=false "$@" || status=1
"$root/build/zim_transmission_bench" --check --benchmark_color=false "$@" || status=1
exit $status
