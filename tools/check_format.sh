#!/bin/sh
# Checks that every C++ source file is as clang-format leaves it with the
# tree's .clang-format: names each file that is not, with how many lines
# would change, and exits 1 when there is one.
#
#     tools/check_format.sh [SOURCE_DIR]
#
# To format files it names, from the tree's root:
#     clang-format -i FILE...

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root" || exit 2
if ! command -v clang-format >/dev/null 2>&1; then
    echo "check_format: clang-format is not installed (sh tools/install-deps.sh)" >&2
    exit 2
fi
# A checkout lists its files with git; without git (or outside a checkout)
# the source folders are searched instead. Finding no file at all means
# nothing was checked, which is not a pass.
if [ -e .git ] && command -v git >/dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h') || exit 2
else
    files=$(find base net gfx platform document actions check app tests bench fuzz \
                 -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
fi
if [ -z "$files" ]; then
    echo "check_format: no C++ file found under $root" >&2
    exit 2
fi
failed=0
for f in $files; do
    changed=$(clang-format --style=file "$f" | diff "$f" - | grep -c '^<')
    if [ "$changed" -gt 0 ]; then
        echo "$f: $changed lines not as clang-format leaves them"
        failed=1
    fi
done
[ "$failed" -eq 0 ] || echo "format them with: clang-format -i FILE..." >&2
exit "$failed"
