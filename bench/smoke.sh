#!/usr/bin/env bash
# Runs the generator and each benchmark once on a tiny input.
#   smoke.sh <gen> <extract bench> <index bench> <data folder>
set -euo pipefail
"$1" "$4" 2
export QOR_BENCH_DATA=$4 QOR_BENCH_INDEX_RECORDS=2000 QOR_BENCH_FOLDER_FILES=2000
"$2" --benchmark_min_time=0.001 2>&1 | tee "$4/extract.txt"
"$3" --benchmark_min_time=0.001 2>&1 | tee "$4/index.txt"
! grep -q "ERROR OCCURRED" "$4/extract.txt" "$4/index.txt"
