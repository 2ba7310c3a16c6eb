#!/bin/sh
# nuva-shot's cost for the demo home page, as the instructions callgrind
# counts: unlike a time, the count is the same on a busy machine and a quiet
# one. The page's remote links and fragment keep their {{PORT}} placeholder,
# so the one fetch fails at once and no server is needed.
set -e
build=${1:?usage: bench/shot_instructions.sh BUILD_DIR}
build=$(cd "$build" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v valgrind >/dev/null 2>&1; then
    echo "nuva-shot instructions: skipped, valgrind is not installed"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir/SYS" "$source_dir/demo" "$work"
rm -f "$work/SYS/VEK.INI"
(cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "$build/nuva-shot" demo/home.vek out.png 2>"$work/valgrind.log")
count=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/valgrind.log" | head -n 1)
size=$(wc -c <"$work/out.png")
echo "nuva-shot demo/home.vek to PNG: $count instructions (callgrind), $size bytes (goal: at most 25,400,000)"
