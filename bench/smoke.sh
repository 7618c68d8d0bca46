#!/usr/bin/env bash
# Runs the generator and each benchmark once on a tiny input.
#   smoke.sh <gen> <extract bench> <index bench> <data folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$1" "$4" 2
python3 "$here/make_zip.py" "$4"
export QOR_BENCH_DATA=$4 QOR_BENCH_INDEX_RECORDS=2000 QOR_BENCH_FOLDER_FILES=2000
"$2" --benchmark_min_time=0.001 --benchmark_format=json >"$4/extract.json"
"$3" --benchmark_min_time=0.001 --benchmark_format=json >"$4/index.json"
python3 "$here/report.py" "$4/index.json" "smoke=$4/extract.json"
