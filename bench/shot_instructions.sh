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
echo "nuva-shot demo/home.vek to PNG: $count instructions (callgrind), $size bytes (goal: at most 12,000,000)"

# --jump to a deep row of a 10 MB page (as renderer_bench makes it) against
# fold over the same text: one pass, and one layout to learn whether the
# Down key gets there, not a pass a position on the way.
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
seed, page, plain, size = 7, [], [], 0
while size < 10 * 1000 * 1000:
    out, n = [], 0
    while n < 600:
        seed = (seed * 1664525 + 1013904223) & 0xffffffff
        n += (1 if out else 0)
        out.append(chr(ord('a') + (seed >> 8) % 26) * (1 + (seed >> 16) % 10))
        n += len(out[-1])
    p = ' '.join(out)
    page.append('$' + p + '\n|\n')
    plain.append(p + '\n')
    size += len(p) + 1
open(os.path.join(work, 'large.vek'), 'w').write(''.join(page))
open(os.path.join(work, 'large.txt'), 'w').write(''.join(plain))
PY
(cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/jump.out" \
    "$build/nuva-shot" --jump 43648 large.vek jump.png 2>"$work/jump.log")
(cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/fold.out" \
    fold -s -w 80 large.txt >/dev/null 2>"$work/fold.log")
jump=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/jump.log" | head -n 1)
fold=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/fold.log" | head -n 1)
awk -v jump="$jump" -v fold="$fold" 'BEGIN {
    printf "nuva-shot --jump 43648 on a 10 MB page: %.1fM instructions; fold -s -w 80: %.1fM; " \
           "ratio %.2f (goal: at most 0.25; a pass a position took 3,803M)\n", jump / 1e6, fold / 1e6,
           jump / fold
}'
