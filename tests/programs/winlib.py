"""Running NUVA in a real window under Xvfb: the display, the program in a
prepared working directory, screenshots read straight from xwd, nuva-shot's
pictures, mouse and key input through xdotool, and waits with deadlines
instead of fixed sleeps. The pictures themselves, and their comparison, are
in pictures.py.

Standard library only. Environment (set by ctest): NUVA_BIN holds nuva and
nuva-shot, NUVA_TOOLS_BIN holds send_close, NUVA_SOURCE_DIR is the repository.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import pictures
from pictures import parse_xwd, read_png, save_failure

SOURCE_DIR = os.environ.get("NUVA_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
NUVA_BIN = os.environ.get("NUVA_BIN", os.path.join(SOURCE_DIR, "build"))
TOOLS_BIN = os.environ.get("NUVA_TOOLS_BIN", os.path.join(NUVA_BIN, "tests"))

# Where a centred window's client area lands on the 1024x768 screen when no
# window manager is running.
CLIENT_ORIGIN = {(495, 430): (264, 169), (640, 480): (192, 144)}


# Set by `make sanitize-thread`, whose programs are built with ThreadSanitizer.
UNDER_THREAD_SANITIZER = bool(os.environ.get("NUVA_UNDER_THREAD_SANITIZER"))


def ended_by_signal(status, sig):
    """Whether a child's status (as Popen gives it) says it ended by `sig`,
    as the sudden exit means it to: it raises the signal again once its
    steps are done. ThreadSanitizer holds back a signal raised inside a
    handler until the handler returns, so there the handler's fallback ends
    the process with 128 + the signal instead (tests/ended_by_signal.h)."""
    return status == -sig or (UNDER_THREAD_SANITIZER and status == 128 + sig)


def program(name):
    return os.path.join(NUVA_BIN, name)


def tool(name):
    return os.path.join(TOOLS_BIN, name)


def require_xvfb():
    """Fails the whole script with a clear message when Xvfb or xdotool is
    missing; tools/install-deps.sh installs them."""
    tools = ("Xvfb", "xdotool", "xwd", "xset", "xclip", "xrdb")
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print("cannot run real-window tests: missing " + ", ".join(missing)
              + " (run tools/install-deps.sh)")
        print("0 passed, 1 failed, 0 skipped")
        sys.exit(1)


# ---------------------------------------------------------------- display

class Xvfb:
    """A virtual 24-bit screen, 1024x768 unless `size` says otherwise, on a
    display number Xvfb picks. Without -noreset, Xvfb resets whenever its
    last client leaves (losing `xset r off`), and a program that connects
    during the reset cannot open its window: tests end one program before
    starting the next."""

    def __init__(self, size=(1024, 768)):
        self.size = tuple(size)
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.size,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 10
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not report a display")
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11")
        # The desktop the tests run from may zoom windows; these screens
        # show one window pixel per surface pixel unless a test asks.
        for name in ("NUVA_ZOOM", "GDK_SCALE"):
            self.env.pop(name, None)
        self.run(["xset", "r", "off"])

    def run(self, argv, check=True, timeout=10):
        done = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout)
        if check and done.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), done.returncode,
                                                      done.stderr.decode(errors="replace")))
        return done.stdout.decode(errors="replace")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


# ---------------------------------------------------------------- programs

def prepare_dir(pages=None, ini=None):
    """A fresh working directory with a copy of the repository's SYS/ and
    the given page files ({relative path: text or bytes}). `ini`, when
    given, replaces SYS/VEK.INI (the home location)."""
    work = tempfile.mkdtemp(prefix="nuva-win-")
    sys_dir = os.path.join(SOURCE_DIR, "SYS")
    if os.path.isdir(sys_dir):
        shutil.copytree(sys_dir, os.path.join(work, "SYS"))
    else:
        os.mkdir(os.path.join(work, "SYS"))
    for name, content in (pages or {}).items():
        path = os.path.join(work, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content.encode("latin-1") if isinstance(content, str) else content)
    if ini is not None:
        with open(os.path.join(work, "SYS", "VEK.INI"), "wb") as f:
            f.write(ini.encode("latin-1") + b"\r\n")
    return work


class Running:
    """One program started on the display, with its output collected in
    files (so a chatty program cannot block on a full pipe), in `logs` or
    else its working directory. `env` changes the display's environment
    for it; a value of None removes that variable."""

    def __init__(self, xvfb, argv, cwd, env=None, logs=None):
        self.xvfb = xvfb
        self.cwd = cwd
        self.out = open(os.path.join(logs or cwd, ".stdout"), "w+b")
        self.err = open(os.path.join(logs or cwd, ".stderr"), "w+b")
        environment = dict(xvfb.env)
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        self.proc = subprocess.Popen(argv, cwd=cwd, env=environment, stdin=subprocess.DEVNULL,
                                     stdout=self.out, stderr=self.err)
        self.wid = None

    @property
    def pid(self):
        return self.proc.pid

    def alive(self):
        return self.proc.poll() is None

    def wait_window(self, name="nuva", timeout=10):
        """Waits until a window captioned `name` is mapped; returns its id."""
        def found():
            if not self.alive():
                raise AssertionError("program ended (%s) before its window opened; stderr: %s"
                                     % (self.proc.returncode, self.stderr()))
            ids = self.xvfb.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                                check=False).split()
            return int(ids[0]) if ids else None
        self.wid = wait_until(found, timeout, "a window named %r" % name)
        # It has the focus when it maps without a window manager; make sure.
        self.xvfb.run(["xdotool", "windowfocus", "--sync", str(self.wid)], check=False)
        return self.wid

    def wait_exit(self, timeout=5):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stdout(self):
        self.out.flush()
        self.out.seek(0)
        return self.out.read()

    def stderr(self):
        self.err.flush()
        self.err.seek(0)
        return self.err.read().decode(errors="replace")

    def kill(self):
        """Kills the program if it still runs, and waits for its window to
        go (see wait_window_gone)."""
        if self.alive():
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
            self.wait_window_gone()

    def wait_window_gone(self):
        """Waits until the window of the program, which has ended, is
        destroyed: the server does that only once it notices the connection
        closed, and the next program's search for its own window must not
        find this one. Asked by the window's id, since a search by name can
        miss a window that is being destroyed meanwhile; so call it before
        another program starts, which may be given the same id."""
        if self.wid is None or self.xvfb.proc.poll() is not None:
            return

        def gone():
            done = subprocess.run(["xdotool", "getwindowname", str(self.wid)], env=self.xvfb.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
            return done.returncode != 0
        wait_until(gone, 5, "the ended program's window to go")

    def close(self):
        self.kill()
        self.out.close()
        self.err.close()

    # -- input, all in client-area coordinates of the program's window

    def screenshot(self):
        return screenshot(self.xvfb, self.wid)

    def move(self, x, y):
        self.xvfb.run(["xdotool", "mousemove", "--window", str(self.wid), str(x), str(y)])

    def press(self, button=1):
        self.xvfb.run(["xdotool", "mousedown", str(button)])

    def release(self, button=1):
        self.xvfb.run(["xdotool", "mouseup", str(button)])

    def click(self, x, y, button=1, hold=0.05):
        """A click as a person makes it: long enough for any poll to see."""
        self.move(x, y)
        self.press(button)
        time.sleep(hold)
        self.release(button)

    def key(self, *names):
        """Key presses (xdotool key names) sent to the focused window."""
        self.xvfb.run(["xdotool", "key"] + list(names))

    def type_text(self, text):
        self.xvfb.run(["xdotool", "type", "--delay", "20", text])

    def key_down(self, name):
        self.xvfb.run(["xdotool", "keydown", name])

    def key_up(self, name):
        self.xvfb.run(["xdotool", "keyup", name])

    def hold_key(self, name, seconds=0.8):
        """A key held down as a reader holds Escape to end NUVA: longer
        than the tap that only stops a page, even one that has just come."""
        self.key_down(name)
        time.sleep(seconds)
        self.key_up(name)

    def send_close(self):
        self.xvfb.run([tool("send_close"), str(self.wid)])

    def window_exists(self):
        ids = self.xvfb.run(["xdotool", "search", "--onlyvisible", "--name", "^nuva$"],
                            check=False).split()
        return str(self.wid) in ids

    def wait_screen(self, check, timeout=5, what="the expected screen"):
        """Polls screenshots until check(image) holds; returns that image.
        On time-out the last screenshot is saved beside the failure."""
        last = [None]

        def probe():
            last[0] = self.screenshot()
            return last[0] if check(last[0]) else None
        try:
            return wait_until(probe, timeout, what, interval=0.02)
        except AssertionError:
            if last[0] is not None:
                path = save_failure(last[0], "wait_screen")
                raise AssertionError("timed out waiting for %s; last screenshot: %s" % (what, path))
            raise


def shot(work, args, out=None, nuva_shot=None):
    """nuva-shot's picture as an Image: run in `work` with `args` (options,
    then the location), written to `out` (work/expected.png unless given).
    `nuva_shot` names another copy of the program, an installed one."""
    out = out or os.path.join(work, "expected.png")
    done = subprocess.run([nuva_shot or program("nuva-shot")] + list(args) + [out], cwd=work,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    if done.returncode != 0:
        raise AssertionError("nuva-shot %s failed (%d): %s" % (
            " ".join(args), done.returncode, done.stderr.decode(errors="replace")))
    return read_png(out)


def wait_until(probe, timeout, what, interval=0.05):
    """Calls probe() until it returns something other than None/False, up to
    `timeout` seconds; returns that value or fails naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value is not None and value is not False:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# ---------------------------------------------------------------- screenshots

def screenshot(xvfb, wid):
    """The window's client area as an Image, read from xwd's output."""
    done = subprocess.run(["xwd", "-id", str(wid), "-silent"], env=xvfb.env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
    if done.returncode != 0:
        raise RuntimeError("xwd failed: " + done.stderr.decode(errors="replace"))
    return parse_xwd(done.stdout)


# ---------------------------------------------------------------- running tests

class ProgramTest(unittest.TestCase):
    """Shares one Xvfb across a script's tests and ends every program and
    working directory a test started, pass or fail. A class that needs a
    larger screen names its size in `screen`."""
    xvfb = None
    screen = (1024, 768)

    @classmethod
    def setUpClass(cls):
        if ProgramTest.xvfb is not None and ProgramTest.xvfb.size != tuple(cls.screen):
            ProgramTest.xvfb.stop()
            ProgramTest.xvfb = None
        if ProgramTest.xvfb is None:
            ProgramTest.xvfb = Xvfb(cls.screen)

    def setUp(self):
        self._running = []
        self._dirs = []

    def tearDown(self):
        for r in self._running:
            r.close()
        for d in self._dirs:
            shutil.rmtree(d, ignore_errors=True)

    def workdir(self, pages=None, ini=None):
        d = prepare_dir(pages, ini)
        self._dirs.append(d)
        return d

    def start(self, args=(), cwd=None, name="nuva", env=None):
        r = Running(self.xvfb, [program(name)] + list(args), cwd or self.workdir(), env)
        self._running.append(r)
        return r

    def shot_of(self, pages, *args):
        """nuva-shot's picture for `args` in a folder of `pages` whose home
        is home.vek."""
        return shot(self.workdir(pages, ini="home.vek"), args)

    def start_on_home(self, pages):
        """NUVA in a folder of `pages` whose home is home.vek, once its
        window shows that page as nuva-shot draws it."""
        r = self.start((), self.workdir(pages, ini="home.vek"))
        r.wait_window()
        r.wait_screen(pictures.matches(self.shot_of(pages, "home.vek")), what="the home page")
        return r


def main():
    """Runs the calling script's tests; prints 'N passed, M failed, K
    skipped' last and exits non-zero on any failure."""
    require_xvfb()
    module = sys.modules["__main__"]
    names = sys.argv[1:]  # e.g. Class.test_name, to run a few by hand
    loader = unittest.defaultTestLoader
    suite = loader.loadTestsFromNames(names, module) if names else loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    if ProgramTest.xvfb is not None:
        ProgramTest.xvfb.stop()
    finish(result)


def finish(result):
    """Prints the closing line of a script's tests and exits non-zero on any
    failure. A skipped test checked nothing, so it is counted apart: neither
    passed nor failed."""
    failed = len(result.failures) + len(result.errors)
    skipped = len(result.skipped)
    print("%d passed, %d failed, %d skipped" % (result.testsRun - failed - skipped, failed, skipped))
    sys.exit(1 if failed else 0)
