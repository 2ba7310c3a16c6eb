#!/usr/bin/env python3
"""Keeps the code's folders in their order: a file may include headers from
its own folder and from the folders before it in LAYERS, never from one
after it. Prints each include that runs up, with its file and line, and
exits 1 when there is one.

    tools/check_layers.py [SOURCE_DIR]
"""
import pathlib
import re
import sys

# Lowest first, as the README's layout section lists them.
LAYERS = ["base", "net", "gfx", "document", "actions", "check", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/')


def upward_includes(root):
    rank = {name: i for i, name in enumerate(LAYERS)}
    for folder in LAYERS:
        if not (root / folder).is_dir():
            continue
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                match = INCLUDE.match(line)
                if match and rank.get(match.group(1), -1) > rank[folder]:
                    yield f"{path.relative_to(root)}:{number}: {folder}/ includes {match.group(1)}/, " \
                          f"a folder above it: {line.strip()}"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = list(upward_includes(root.resolve()))
    for finding in found:
        print(finding)
    if found:
        print("layer order: " + " < ".join(LAYERS), file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
