"""The programs read pages from the network, so they are built as Debian
builds its own packages: position-independent, with stack canaries, the
relocations read-only after start-up and every symbol bound at once, and
the C library's checked functions. The ELF files are checked with readelf
every time; devscripts' hardening-check and lintian on the package, the
tools Debian itself judges by, when they are installed."""
import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import winlib

PROGRAMS = ("nuva", "nuva-shot", "nuva-check")
# hardening-check's names for what every program must have.
FEATURES = ("Position Independent Executable", "Stack protected", "Fortify Source functions",
            "Read-only relocations", "Immediate binding")


def output(argv, timeout=60):
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    return done.returncode, done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")


# The sanitizers check what the C library's checked functions would, and
# clash with them, so their builds leave those out (CMakeLists.txt).
@unittest.skipIf(winlib.UNDER_THREAD_SANITIZER, "built with ThreadSanitizer, without the checked functions")
class Hardening(unittest.TestCase):
    def test_elf_files_are_hardened(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                path = winlib.program(name)
                status, header = output(["readelf", "--file-header", "--program-headers",
                                         "--dynamic", "--dyn-syms", "--wide", path])
                self.assertEqual(status, 0, header)
                self.assertRegex(header, r"Type:\s+DYN ", "not position-independent")
                self.assertRegex(header, r"\(FLAGS_1\).*\bPIE\b", "not position-independent")
                self.assertRegex(header, r"\bGNU_RELRO\b", "no read-only relocations")
                self.assertRegex(header, r"\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b",
                                 "symbols not bound at start-up")
                self.assertRegex(header, r"\b__stack_chk_fail\b", "no stack protection")
                checked = set(re.findall(r"\b(__\w+_chk)\b", header)) - {"__stack_chk_fail"}
                self.assertTrue(checked, "no checked C library function is used")

    def test_hardening_check_says_yes(self):
        if shutil.which("hardening-check") is None:
            self.skipTest("hardening-check is not installed (Debian package devscripts)")
        status, report = output(["hardening-check"] + [winlib.program(n) for n in PROGRAMS])
        for name in PROGRAMS:
            section = report.split(winlib.program(name) + ":\n", 1)[1].split("\n/", 1)[0]
            for feature in FEATURES:
                with self.subTest(program=name, feature=feature):
                    self.assertRegex(section, r"(?m)^ %s: yes\b" % re.escape(feature), report)

    def test_package_has_no_hardening_tag(self):
        missing = [t for t in ("lintian", "cpack", "dpkg-deb") if shutil.which(t) is None]
        if missing:
            self.skipTest("not installed: " + ", ".join(missing))
        # The package is made in a folder of the test's own, so the build
        # tree's own package is left as it is.
        folder = tempfile.mkdtemp(prefix="nuva-package-")
        self.addCleanup(shutil.rmtree, folder, True)
        status, log = output(["cpack", "-G", "DEB", "-B", folder,
                              "--config", os.path.join(winlib.NUVA_BIN, "CPackConfig.cmake")],
                             timeout=240)
        self.assertEqual(status, 0, log)
        packages = glob.glob(os.path.join(folder, "*.deb"))
        self.assertEqual(len(packages), 1, log)
        _, tags = output(["lintian", "-I", "--tag-display-limit", "0", packages[0]], timeout=240)
        self.assertNotRegex(tags, r"hardening", tags)


if __name__ == "__main__":
    winlib.main()
