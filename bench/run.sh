#!/bin/sh
# Runs the benchmarks built in BUILD_DIR and prints their figures. Goals are
# printed beside the figures; nothing here fails because of a time.
set -e
build=${1:?usage: bench/run.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
"$build/bench/renderer_bench"
"$build/bench/download_bench"
"$build/bench/history_bench"
sh "$here/shot_instructions.sh" "$build"
sh "$here/check_instructions.sh" "$build"
sh "$here/fuzz_rate.sh" "$build"
if [ -f "$here/window_bench.py" ]; then
    python3 "$here/window_bench.py" "$build"
fi
python3 "$here/remote_check_bench.py" "$build"
if [ -f "$here/access_bench.py" ]; then
    python3 "$here/access_bench.py" "$build"
fi
if [ -f "$here/orca_bench.py" ]; then
    python3 "$here/orca_bench.py" "$build"
fi
