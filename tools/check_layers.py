#!/usr/bin/env python3
"""Keeps the code's folders in their order: a file may include headers from
its own folder and from the levels below it in LAYERS, never from a level
above it nor from a sibling on its own level. An include is followed as
the compiler finds it (beside the file first, then from the source root,
where `..` leads too), so no spelling slips past. The platform's headers
(SDL, X11, ATK and GLib, D-Bus) are held to the back-end files that speak
to the platform. Prints each include that breaks a rule, with its file and
line, and exits 1 when there is one.

    tools/check_layers.py [SOURCE_DIR]
"""
import fnmatch
import os
import pathlib
import re
import sys

# Lowest first, as the README's layout section lists them; folders on one
# level are siblings, and neither includes the other.
LAYERS = [["base"], ["net"], ["gfx"], ["platform"], ["document"], ["actions", "check"], ["app"]]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Each family of platform headers, by the include's spelling, and the files
# that may include it (patterns on the path from the source root).
SDL_FILES = ["platform/*_sdl.cpp", "platform/*_sdl.h"]
X11_FILES = SDL_FILES + ["platform/*_x11.cpp", "platform/*_x11.h"]
ATK_FILES = ["platform/*_atk.cpp", "platform/*_atk.h"]
PLATFORM = [
    ("SDL", re.compile(r"^(SDL2?/|SDL\.h$|SDL_[a-z0-9_]*\.h$)"), SDL_FILES),
    ("X11", re.compile(r"^X11/"), X11_FILES + ATK_FILES),
    ("ATK/GLib", re.compile(r"^(atk/|atk-bridge\.h$|glib[./-]|gio/|gobject/|dbus/)"), ATK_FILES),
]


def levels(root):
    rank = {}
    for i, names in enumerate(LAYERS):
        for name in names:
            rank[name] = i
    return rank


def included_path(root, rank, path, bracket, name):
    """What `#include` names, relative to the source root, as the compiler
    finds it: the first of its places that holds the file, beside the
    including file (for quotes only), then under the source root, which is
    the include path. `..` is resolved by hand, as the compiler does. A
    quoted name no place holds (a generated header) is taken from where it
    is written, beside the file when it starts with a dot, else from the
    root, when that lies under a layer's folder or out of the tree; None for
    every other header, one from outside the tree: a bracketed name counts
    only when the file is there, so that a system header such as <net/if.h>
    is never taken for ours."""
    places = [root / name] if bracket == "<" else [path.parent / name, root / name]
    for place in places:
        if place.exists():
            return pathlib.PurePosixPath(os.path.normpath(place.relative_to(root)))
    # A name that starts with a dot is written from the including file.
    lexical = places[0] if name.startswith(".") else root / name
    relative = pathlib.PurePosixPath(os.path.normpath(lexical.relative_to(root)))
    if bracket == '"' and relative.parts and (relative.parts[0] == ".." or relative.parts[0] in rank):
        return relative
    return None


def platform_breach(relative_file, name):
    for family, spelling, allowed in PLATFORM:
        if spelling.search(name) and not any(fnmatch.fnmatch(relative_file, p) for p in allowed):
            return family
    return None


def findings(root):
    rank = levels(root)
    for folder in sorted(rank, key=lambda f: (rank[f], f)):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            relative_file = path.relative_to(root).as_posix()
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                where = f"{relative_file}:{number}: "
                bracket, name = match.groups()
                target = included_path(root, rank, path, bracket, name)
                if target is None:
                    family = platform_breach(relative_file, name)
                    if family:
                        yield where + f"{family} headers belong to the back-end files " \
                                      f"only: {line.strip()}"
                    continue
                top = target.parts[0] if target.parts else ""
                if top == "..":
                    yield where + f"includes a file outside the source tree: {line.strip()}"
                elif top not in rank:
                    yield where + f"includes {top}/, which is no layer of the code: {line.strip()}"
                elif rank[top] > rank[folder]:
                    yield where + f"{folder}/ includes {top}/, a folder above it: {line.strip()}"
                elif rank[top] == rank[folder] and top != folder:
                    yield where + f"{folder}/ includes {top}/, its sibling: {line.strip()}"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = list(findings(root.resolve()))
    for finding in found:
        print(finding)
    if found:
        order = " < ".join(" and ".join(names) for names in LAYERS)
        print("layer order: " + order, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
