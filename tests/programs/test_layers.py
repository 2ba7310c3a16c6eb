"""The code's folders stay in their order: tools/check_layers.py finds no
include that runs up it in the source tree, and does find one, named by
file and line, in a small tree made to hold one."""
import os
import subprocess
import sys
import tempfile
import unittest

import winlib

CHECK = os.path.join(winlib.SOURCE_DIR, "tools", "check_layers.py")


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=60)


class LayerOrder(unittest.TestCase):
    def test_the_source_tree_only_looks_down(self):
        result = run_check(winlib.SOURCE_DIR)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.returncode, 0)

    def check_tree(self, files, expected):
        """Runs the check on a tree of `files` ({path: text}); `expected` is
        the start of the one finding it must print, or None for none."""
        with tempfile.TemporaryDirectory() as root:
            for name, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
            result = run_check(root)
            if expected is None:
                self.assertEqual((result.returncode, result.stdout), (0, ""))
            else:
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.count("\n"), 1, result.stdout)
                self.assertTrue(result.stdout.startswith(expected), result.stdout)

    def test_an_include_that_runs_up_is_named_by_file_and_line(self):
        headers = {"app/browser.h": "", "gfx/surface.h": "", "check/check.h": "", "platform/window.h": "",
                   "actions/notice.h": "", "document/page_state.h": "", "tests/x.h": ""}
        cases = [
            # (file, its text, the finding expected, or None)
            ("base/a.cpp", '#include "base/b.h"\n#include "gfx/surface.h"\n', "base/a.cpp:2: base/ includes gfx/"),
            ("net/t.cpp", '#include "document/page_state.h"\n', "net/t.cpp:1: net/ includes document/"),
            ("document/r.cpp", '#include "net/transfer.h"\n#include "gfx/font.h"\n', None),
            # Drawing never reaches for the back ends that show it.
            ("gfx/surface.cpp", '#include "platform/window.h"\n', "gfx/surface.cpp:1: gfx/ includes platform/"),
            ("app/startup.cpp", '#include "platform/window.h"\n', None),
            ("actions/e.cpp", '  #  include "app/browser.h"\n', "actions/e.cpp:1: actions/ includes app/"),
            ("app/m.cpp", '#include "check/check.h"\n#include <string>\n', None),
            # Followed as the compiler finds them.
            ("base/a.cpp", '#include "../app/browser.h"\n', "base/a.cpp:1: base/ includes app/"),
            ("gfx/a.cpp", '#include "../gfx/../app/browser.h"\n', "gfx/a.cpp:1: gfx/ includes app/"),
            ("base/a.cpp", '#include <app/browser.h>\n', "base/a.cpp:1: base/ includes app/"),
            ("base/a.cpp", '#include "../../elsewhere.h"\n', "base/a.cpp:1: includes a file outside"),
            ("base/a.cpp", '#include "tests/x.h"\n', "base/a.cpp:1: includes tests/, which is no layer"),
            ("app/m.cpp", '#include "../base/strings.h"\n', None),
            ("net/n.cpp", '#include <net/if.h>\n#include <sys/socket.h>\n', None),
            # Siblings leave each other alone.
            ("actions/e.cpp", '#include "check/check.h"\n', "actions/e.cpp:1: actions/ includes check/, its sibling"),
            ("check/c.cpp", '#include "../actions/notice.h"\n', "check/c.cpp:1: check/ includes actions/, its sibling"),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name, text=text):
                self.check_tree(dict(headers, **{name: text}), expected)

    def test_platform_headers_stay_in_the_back_ends(self):
        cases = [
            ("platform/window_sdl.cpp", "#include <SDL.h>\n#include <SDL_syswm.h>\n", None),
            ("platform/keys_sdl.h", "#include <SDL_events.h>\n", None),
            ("platform/desktop_x11.cpp", "#include <X11/Xlib.h>\n", None),
            ("platform/bus_atk.cpp", "#include <atk/atk.h>\n#include <glib.h>\n#include <gio/gio.h>\n", None),
            ("platform/bridge_atk.cpp", "#include <atk-bridge.h>\n#include <dbus/dbus.h>\n#include <X11/Xlib.h>\n", None),
            ("document/r.cpp", "#include <SDL.h>\n", "document/r.cpp:1: SDL headers"),
            ("document/r.cpp", '#include "SDL.h"\n', "document/r.cpp:1: SDL headers"),
            ("gfx/font.cpp", "#include <SDL2/SDL_render.h>\n", "gfx/font.cpp:1: SDL headers"),
            ("platform/desktop_x11.cpp", "#include <SDL.h>\n", "platform/desktop_x11.cpp:1: SDL headers"),
            ("app/m.cpp", "#include <X11/Xlib.h>\n", "app/m.cpp:1: X11 headers"),
            ("platform/window_sdl.cpp", "#include <atk/atk.h>\n", "platform/window_sdl.cpp:1: ATK/GLib headers"),
            ("base/w.cpp", "#include <glib-object.h>\n", "base/w.cpp:1: ATK/GLib headers"),
            ("actions/a.cpp", "#include <gio/gio.h>\n", "actions/a.cpp:1: ATK/GLib headers"),
            ("net/bus.cpp", "#include <dbus/dbus.h>\n", "net/bus.cpp:1: ATK/GLib headers"),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name, text=text):
                self.check_tree({name: text}, expected)


if __name__ == "__main__":
    winlib.finish(unittest.main(exit=False, verbosity=2).result)
