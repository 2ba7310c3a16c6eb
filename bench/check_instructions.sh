#!/bin/sh
# nuva-check's cost a page, as the instructions callgrind counts: one page
# of 200 rows alone (the whole run, start-up included), and a page more in
# a site of eleven such pages; beside it the figures of the round before
# the checks that read pixels (4.67M) and of the round that drew and read
# the font for every page (12.85M). Then the font read alone, in nuva-shot.
set -e
build=${1:?usage: bench/check_instructions.sh BUILD_DIR}
build=$(cd "$build" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v valgrind >/dev/null 2>&1; then
    echo "nuva-check instructions: skipped, valgrind is not installed"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Pages of 200 rows as renderer_bench makes them: paragraphs of about 600
# characters of words from a fixed sequence, a line break after each, and a
# link to the next page.
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
def words(length, seed):
    out, n = [], 0
    while n < length:
        seed = (seed * 1664525 + 1013904223) & 0xffffffff
        n += (1 if out else 0)
        w = chr(ord('a') + (seed >> 8) % 26) * (1 + (seed >> 16) % 10)
        out.append(w)
        n += len(w)
    return ' '.join(out), seed
seed = 11
for folder, count in (("one", 1), ("eleven", 11)):
    os.makedirs(os.path.join(work, folder, "site"))
    for n in range(count):
        text = ""
        while len(text) < 22 * 604:
            w, seed = words(600, seed)
            text += "$" + w + "\n|\n"
        text += "_next>site/%d.vek\n|\n" % ((n + 1) % count)
        with open(os.path.join(work, folder, "site", "%d.vek" % n), "w") as f:
            f.write(text)
PY
instructions() {
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$1" | head -n 1
}
for folder in one eleven; do
    (cd "$work/$folder" && valgrind --tool=callgrind --callgrind-out-file="$work/$folder.out" \
        "$build/nuva-check" site >/dev/null 2>"$work/$folder.log") || true
done
one=$(instructions "$work/one.log")
eleven=$(instructions "$work/eleven.log")
awk -v one="$one" -v eleven="$eleven" 'BEGIN {
    printf "nuva-check, one page of 200 rows: %.2fM instructions, the whole run (goal: at most 4.7M; " \
           "before the pixel checks 4.67M, when the font was read every page 12.85M)\n", one / 1e6
    printf "nuva-check, each page more in a site of 11: %.2fM instructions (%.2fx the 4.67M before, " \
           "%.2fx the 12.85M)\n", (eleven - one) / 10 / 1e6, (eleven - one) / 10 / 4.67e6,
           (eleven - one) / 10 / 12.85e6
}'
cp -r "$source_dir/SYS" "$source_dir/demo" "$work"
rm -f "$work/SYS/VEK.INI"
(cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/font.out" \
    --toggle-collect='loadFont*' "$build/nuva-shot" demo/home.vek out.png 2>"$work/font.log")
font=$(instructions "$work/font.log")
echo "the font read (loadFont in nuva-shot): $font instructions (goal: at most 500,000)"
