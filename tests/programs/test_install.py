"""NUVA as installed: the build tree installed into a staging folder (as
`make install DESTDIR=...` does), its files checked with the desktop's own
validators, the installed nuva started in an empty folder with a fresh
home, and nuva-shot in a page author's own folder."""
import glob
import gzip
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

import pictures
import winlib

PROGRAMS = ("nuva", "nuva-shot", "nuva-check")


def install_tree():
    """Installs the build into DESTDIR=<temp>, prefix /usr; returns the
    staging folder and the installed prefix in it."""
    stage = tempfile.mkdtemp(prefix="nuva-install-")
    env = dict(os.environ, DESTDIR=stage)
    done = subprocess.run(["cmake", "--install", winlib.NUVA_BIN, "--prefix", "/usr"], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    if done.returncode != 0:
        shutil.rmtree(stage, ignore_errors=True)
        raise AssertionError("cmake --install failed: " + done.stdout.decode(errors="replace"))
    return stage, os.path.join(stage, "usr")


def run(argv, **kwargs):
    if "input" not in kwargs:
        kwargs["stdin"] = subprocess.DEVNULL
    return subprocess.run(argv, capture_output=True, timeout=60, **kwargs)


def desktop_data(share):
    """A data folder with the desktop's MIME database and application
    cache built from the installed tree's files alone."""
    data = tempfile.mkdtemp(prefix="nuva-xdg-")
    shutil.copytree(os.path.join(share, "mime"), os.path.join(data, "mime"))
    shutil.copytree(os.path.join(share, "applications"), os.path.join(data, "applications"))
    for argv in (["update-mime-database", os.path.join(data, "mime")],
                 ["update-desktop-database", os.path.join(data, "applications")]):
        done = run(argv)
        assert done.returncode == 0, done.stderr
    return data


def desktop_env(data, base=None):
    """The environment of a desktop whose only data folder is `data`."""
    return dict(base or os.environ, XDG_DATA_DIRS=data, XDG_DATA_HOME=os.path.join(data, "home"),
                XDG_CURRENT_DESKTOP="")


class InstalledFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stage, cls.prefix = install_tree()
        cls.share = os.path.join(cls.prefix, "share")
        desktops = glob.glob(os.path.join(cls.share, "applications", "*.desktop"))
        assert len(desktops) == 1, desktops
        cls.app_id = os.path.basename(desktops[0])[:-len(".desktop")]
        cls.desktop = desktops[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_programs_and_assets_are_in_place(self):
        for name in PROGRAMS:
            self.assertTrue(os.access(self.path("bin", name), os.X_OK), name)
        for name in ("FONT.DAT", "back.f5i", "home.f5i", "nhome.f5i", "VERSION"):
            self.assertTrue(os.path.isfile(self.path("share/nuva/SYS", name)), name)
        self.assertFalse(os.path.exists(self.path("share/nuva/SYS/VEK.INI")),
                         "the settings belong to the user's folder, not to the install")
        self.assertTrue(re.fullmatch(r"[a-z][a-z0-9]*(\.[a-z][a-z0-9_]*){2,}", self.app_id),
                        "application id %r is not in reverse-DNS form" % self.app_id)
        self.assertTrue(os.path.isfile(self.path("share/metainfo", self.app_id + ".metainfo.xml")))

    def test_one_version_names_the_assets_the_release_the_changelog_and_the_man_pages(self):
        # The version stamp decides whether a user's copied assets are
        # replaced, so it must move with every release; what tells a reader
        # the version must say the same one.
        with open(self.path("share/nuva/SYS/VERSION")) as f:
            version = f.read().strip()
        self.assertRegex(version, r"^\d+(\.\d+)*$")
        with open(self.path("share/metainfo", self.app_id + ".metainfo.xml")) as f:
            releases = re.findall(r'<release version="([^"]+)"', f.read())
        self.assertEqual(releases[:1], [version])
        with gzip.open(self.path("share/doc/nuva/changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith("nuva (%s) " % version))
        pages = [self.path("share/man/man1", name + ".1.gz") for name in PROGRAMS]
        pages.append(self.path("share/man/man5/vek.5.gz"))
        for page in pages:
            with self.subTest(page=os.path.basename(page)):
                with gzip.open(page, "rt") as f:
                    title = [line for line in f if line.startswith(".TH ")]
                self.assertEqual(len(title), 1)
                self.assertEqual(shlex.split(title[0])[4], "NUVA " + version)

    def test_installed_pages_reach_each_other(self):
        # Links are used as written, relative to the folder nuva runs in, which
        # for an installed nuva is a copy of share/nuva.
        assets = self.path("share/nuva")
        pages = [os.path.join(d, f) for d, _, files in os.walk(assets) for f in files
                 if f.endswith(".vek")]
        self.assertIn(os.path.join(assets, "welcome.vek"), pages)
        self.assertGreaterEqual(len(pages), 2, "the welcome page comes with the demo")
        targets = set()
        for page in pages:
            with open(page, encoding="latin-1") as f:
                for line in f.read().splitlines():
                    if line[:1] in ("_", "~") and ">" in line:
                        targets.add(line.split(">", 1)[1])
        local = {t for t in targets if not t.startswith("http://")}
        self.assertEqual(targets, local, "an installed page names a server that is not installed")
        for target in sorted(local):
            self.assertTrue(os.path.isfile(os.path.join(assets, target)), target)

    def test_desktop_entry_and_metainfo_pass_their_validators(self):
        done = run(["desktop-file-validate", self.desktop])
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, b""))
        with open(self.desktop) as f:
            entry = f.read()
        self.assertIn("\nCategories=Network;WebBrowser;\n", entry)
        self.assertIn("\nIcon=%s\n" % self.app_id, entry)
        # Files and locations from a file manager or xdg-open.
        self.assertIn("\nExec=nuva %U\n", entry)
        self.assertIn("\nMimeType=text/x-vek;\n", entry)
        metainfo = self.path("share/metainfo", self.app_id + ".metainfo.xml")
        done = run(["appstreamcli", "validate", "--no-net", metainfo])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(metainfo) as f:
            text = f.read()
        self.assertIn("<id>%s</id>" % self.app_id, text)
        self.assertIn('<launchable type="desktop-id">%s.desktop</launchable>' % self.app_id, text)

    def test_vek_files_have_their_own_type_that_nuva_opens(self):
        # The desktop's databases built from the installed tree alone, as a
        # package's triggers build them from /usr/share.
        data = desktop_data(self.share)
        self.addCleanup(shutil.rmtree, data, True)
        page = os.path.join(data, "page.vek")
        with open(page, "w") as f:
            f.write("$a page\n")
        env = desktop_env(data)
        for question, answer in ((["filetype", page], "text/x-vek"),
                                 (["default", "text/x-vek"], self.app_id + ".desktop")):
            done = run(["xdg-mime", "query"] + question, env=env)
            self.assertEqual((done.returncode, done.stdout.decode().strip()), (0, answer), done.stderr)

    def test_a_staged_install_leaves_the_databases_to_the_package(self):
        self.assertFalse(os.path.exists(self.path("share", "mime", "mime.cache")))
        self.assertFalse(os.path.exists(self.path("share", "applications", "mimeinfo.cache")))

    def test_an_install_into_a_prefix_rebuilds_its_desktop_databases(self):
        prefix = tempfile.mkdtemp(prefix="nuva-prefix-")
        self.addCleanup(shutil.rmtree, prefix, True)
        env = dict(os.environ)
        env.pop("DESTDIR", None)
        done = run(["cmake", "--install", winlib.NUVA_BIN, "--prefix", prefix], env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        share = os.path.join(prefix, "share")
        with open(os.path.join(share, "applications", "mimeinfo.cache")) as f:
            self.assertIn("text/x-vek=%s.desktop" % self.app_id, f.read())
        # The desktop, reading only that prefix, knows the type and opens it with NUVA.
        page = os.path.join(prefix, "page.vek")
        with open(page, "w") as f:
            f.write("$a page\n")
        env = desktop_env(share)
        for question, answer in ((["filetype", page], "text/x-vek"),
                                 (["default", "text/x-vek"], self.app_id + ".desktop")):
            done = run(["xdg-mime", "query"] + question, env=env)
            self.assertEqual((done.returncode, done.stdout.decode().strip()), (0, answer), done.stderr)

    def test_every_program_has_a_man_page_groff_renders_without_warning(self):
        programs = sorted(os.listdir(self.path("bin")))
        self.assertEqual(programs, sorted(PROGRAMS))
        for name in programs:
            with self.subTest(program=name):
                with gzip.open(self.path("share/man/man1", name + ".1.gz")) as f:
                    source = f.read()
                done = run(["groff", "-man", "-ww", "-z"], input=source)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertIn(b".SH NAME\n" + name.replace("-", "\\-").encode(), source)

    def test_man_5_vek_shows_the_markup_reference(self):
        # As a reader asks for it: man finds section 5 under the installed
        # tree, and runs tbl for its tables.
        man_dir = self.path("share/man")
        self.assertTrue(os.path.isfile(os.path.join(man_dir, "man5", "vek.5.gz")))
        done = run(["man", "--warnings", "-M", man_dir, "5", "vek"],
                   env=dict(os.environ, MANPAGER="cat", MANWIDTH="80", LC_ALL="C.UTF-8"))
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        text = done.stdout.decode()
        self.assertIn("VEK(5)", text)
        for heading in ("RECORDS", "THE WINDOW", "COLOURS", "FORMS", "LOCATIONS"):
            self.assertRegex(text, "(?m)^" + heading + "$")
        # The 15 tags' table came through tbl as a table.
        self.assertRegex(text, r"(?m)^ +Tag +Record +Payload$")

    def test_application_icon_is_the_drawing_enlarged_pixel_for_pixel(self):
        icons = {}
        for path in glob.glob(self.path("share/icons/hicolor/*/apps/%s.png" % self.app_id)):
            size = os.path.basename(os.path.dirname(os.path.dirname(path)))
            image = pictures.read_png(path)
            self.assertEqual("%dx%d" % (image.width, image.height), size, path)
            icons[image.width] = image
        self.assertGreaterEqual(len(icons), 3, sorted(icons))
        self.assertIn(32, icons)
        small = icons[32]
        for width, image in icons.items():
            scale = width // 32
            for y in range(32):
                for x in range(32):
                    for dy in (0, scale - 1):
                        self.assertEqual(image.pixel(x * scale + dy, y * scale + dy),
                                         small.pixel(x, y), (width, x, y))


class InstalledNuva(winlib.ProgramTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.stage, cls.prefix = install_tree()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage, ignore_errors=True)

    def fresh(self):
        path = tempfile.mkdtemp(prefix="nuva-fresh-")
        self._dirs.append(path)
        return path

    def start_installed(self, start, home, **env):
        logs = self.fresh()
        env.setdefault("XDG_DATA_HOME", None)
        r = winlib.Running(self.xvfb, [os.path.join(self.prefix, "bin", "nuva")], start,
                           env=dict(env, HOME=home), logs=logs)
        self._running.append(r)
        return r

    def shot(self, folder, page):
        return winlib.shot(folder, (page,), out=os.path.join(self.fresh(), "expected.png"),
                           nuva_shot=os.path.join(self.prefix, "bin", "nuva-shot"))

    def test_started_elsewhere_it_shows_the_welcome_page_from_a_folder_of_its_own(self):
        start, home = self.fresh(), self.fresh()
        # The version comes first, and before anything is written.
        done = run([os.path.join(self.prefix, "bin", "nuva"), "-ver"], cwd=start,
                   env=dict(os.environ, HOME=home))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual((os.listdir(start), os.listdir(home)), ([], []))

        r = self.start_installed(start, home)
        r.wait_window()
        own = os.path.join(home, ".local", "share", "nuva")
        with open(os.path.join(own, "SYS", "VEK.INI"), "rb") as f:
            self.assertEqual(f.read(), b"welcome.vek\r\n")
        expected = self.shot(own, "welcome.vek")
        r.wait_screen(pictures.matches(expected), timeout=10,
                      what="the welcome page as nuva-shot draws it")
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0)
        self.assertEqual(r.stderr(), "")
        self.assertEqual(os.listdir(start), [], "nuva wrote where it was started")
        for name in ("SYS/FONT.DAT", "SYS/home.f5i", "SYS/VERSION", "welcome.vek"):
            self.assertTrue(os.path.isfile(os.path.join(own, name)), name)

    def test_xdg_open_opens_nuva_on_a_page(self):
        # A page outside any NUVA folder, named from its own folder: nuva
        # runs in the user's folder (under XDG_DATA_HOME) and reads the page
        # by its full path.
        start, home = self.fresh(), self.fresh()
        with open(os.path.join(start, "page.vek"), "w") as f:
            f.write("#14\n$Opened from the desktop\n")
        data = desktop_data(os.path.join(self.prefix, "share"))
        self._dirs.append(data)
        env = desktop_env(data, {"PATH": os.path.join(self.prefix, "bin") + ":" + os.environ["PATH"],
                                 "HOME": home})
        r = winlib.Running(self.xvfb, ["xdg-open", "page.vek"], start, env=env, logs=self.fresh())
        self._running.append(r)
        # xdg-open waits for the nuva it started; a failing test ends that too.
        self.addCleanup(subprocess.run, ["pkill", "-P", str(r.pid)])
        r.wait_window()
        own = os.path.join(data, "home", "nuva")
        expected = self.shot(own, os.path.join(start, "page.vek"))
        r.wait_screen(pictures.matches(expected), timeout=10, what="the page xdg-open was given")
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0, r.stderr())
        self.assertEqual(os.listdir(start), ["page.vek"], "nuva wrote where it was started")

    def test_without_a_folder_of_its_own_it_says_so_and_carries_on(self):
        start, home = self.fresh(), self.fresh()
        with open(os.path.join(home, "blocked"), "w") as f:
            f.write("a file where a folder would be made")
        r = self.start_installed(start, home, XDG_DATA_HOME=os.path.join(home, "blocked"))
        r.wait_window()
        message = winlib.wait_until(lambda: r.stderr() or None, 5, "a message on stderr")
        self.assertTrue(message.startswith("nuva: "), message)
        self.assertIn(os.path.join(home, "blocked"), message)
        self.assertEqual(message.count("\n"), 1, message)
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0)
        self.assertEqual(os.listdir(start), [])

    def test_nuva_shot_in_a_page_authors_folder(self):
        site = self.fresh()
        with open(os.path.join(site, "index.vek"), "w") as f:
            f.write("$My own page\n")
        shot = os.path.join(self.prefix, "bin", "nuva-shot")
        assets = os.path.join(self.prefix, "share", "nuva")
        # Without a font every text would be invisible: it refuses, says
        # where a font can be had, and writes no picture.
        os.mkdir(os.path.join(site, "SYS"))
        for font in (None, b"", b"0,0,0\r\n" * 4):
            with self.subTest(font=font):
                if font is not None:
                    with open(os.path.join(site, "SYS", "FONT.DAT"), "wb") as f:
                        f.write(font)
                done = run([shot, "index.vek", "out.png"], cwd=site)
                self.assertEqual(done.returncode, 1)
                self.assertIn(b"no font", done.stderr)
                self.assertIn(assets.encode(), done.stderr)
                self.assertFalse(os.path.exists(os.path.join(site, "out.png")))
        shutil.rmtree(os.path.join(site, "SYS"))
        shutil.copytree(os.path.join(assets, "SYS"), os.path.join(site, "SYS"))
        done = run([shot, "index.vek", "out.png"], cwd=site)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(pictures.read_png(os.path.join(site, "out.png")).width, 495)


if __name__ == "__main__":
    winlib.main()
