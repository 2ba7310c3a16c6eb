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

    def test_an_include_that_runs_up_is_named_by_file_and_line(self):
        cases = [
            # (file, its text, the finding expected, or None)
            ("base/a.cpp", '#include "base/b.h"\n#include "gfx/surface.h"\n', "base/a.cpp:2: base/ includes gfx/"),
            ("net/t.cpp", '#include "document/page_state.h"\n', "net/t.cpp:1: net/ includes document/"),
            ("document/r.cpp", '#include "net/transfer.h"\n#include "gfx/font.h"\n', None),
            ("actions/e.cpp", '  #  include "app/browser.h"\n', "actions/e.cpp:1: actions/ includes app/"),
            ("app/m.cpp", '#include "check/check.h"\n#include <string>\n', None),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, os.path.dirname(name)))
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
                result = run_check(root)
                if expected is None:
                    self.assertEqual((result.returncode, result.stdout), (0, ""))
                else:
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(expected, result.stdout)


if __name__ == "__main__":
    unittest.main()
