"""Orca, the desktop's screen reader, run for a test script on the script's
Xvfb display: a private session bus (where at-spi2-core's accessibility bus
and registry start on demand), speech-dispatcher with espeak-ng speaking to
a null sound device, and Orca itself, started once for the script from
Debian's /usr/bin/python3, writing its debug log. What Orca says is read
from that log: one `SPEECH OUTPUT: 'text'` line per utterance, and one
`KEYBOARD_EVENT:` entry per key event it received.

Everything runs under a folder of its own (HOME, XDG_RUNTIME_DIR,
XDG_CONFIG_HOME), so nothing of the user's desktop, nor another Orca, is
touched; every process it started is ended by its id at the end.
"""
import atexit
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import winlib

DEBIAN_PYTHON = "/usr/bin/python3"

# Orca from Python, as /usr/bin/orca starts it, without its check for
# another Orca of the same user (which would end someone else's).
RUN_ORCA = r"""
import sys
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1)
from orca import orca
orca.getSettingsManager().activate(None, {})
sys.exit(orca.main())
"""

SPEECHD_CONF = """AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "en"
"""

# An utterance that holds a line end goes on in the next log line, which is
# left out here: its first line is what a test looks for.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)(?:' ?(?:\[?\{.*\}\]?)?)?$")
TIMESTAMP = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d+)")


def missing():
    """What this machine lacks to run Orca, "" when nothing."""
    needed = [p for p in ("orca", "speech-dispatcher", "espeak-ng", "dbus-daemon")
              if shutil.which(p) is None]
    if not os.path.exists(DEBIAN_PYTHON) or subprocess.run(
            [DEBIAN_PYTHON, "-c", "import pyatspi, orca"], capture_output=True).returncode != 0:
        needed.append("Debian's python3 with pyatspi and orca")
    return ", ".join(needed)


class Orca:
    """Orca speaking on `xvfb`'s display. `env` is what a program started
    beside it needs (the display, the session bus)."""

    def __init__(self, xvfb):
        self.root = tempfile.mkdtemp(prefix="nuva-orca-")
        home, run, config = (os.path.join(self.root, d) for d in ("home", "run", "config"))
        for d in (home, run, config, os.path.join(config, "speech-dispatcher")):
            os.makedirs(d, mode=0o700, exist_ok=True)
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF)
        self.log = os.path.join(self.root, "orca.log")
        env = dict(xvfb.env, HOME=home, XDG_RUNTIME_DIR=run, XDG_CONFIG_HOME=config,
                   XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                   LANG="C.UTF-8", LC_ALL="C.UTF-8", GTK_MODULES="", NO_AT_BRIDGE="0")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        # The bus and everything it starts form a process group of their own.
        read_end, write_end = os.pipe()
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_end],
            pass_fds=(write_end,), env=env, start_new_session=True,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            address = pipe.readline().strip()
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env, self.bus_address, self.display = env, address, xvfb.display
        atexit.register(self.stop)
        self.orca = subprocess.Popen([DEBIAN_PYTHON, "-c", RUN_ORCA, self.log], env=env,
                                     start_new_session=True, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Ready once it said it is on: its speech went through.
        winlib.wait_until(lambda: self.said_since(0) or None, 60, "Orca to start speaking")
        self.mark()

    # -- what it said

    def lines(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def mark(self):
        """From here on: said() and keys() count only what comes later."""
        self.start = len(self.lines())
        return self.start

    def said_since(self, start=None):
        lines = self.lines()[self.start if start is None else start:]
        return [m.group(1) for m in (SPEECH.search(line) for line in lines) if m]

    def said(self):
        return self.said_since()

    def log_since(self):
        """Orca's log lines since the mark."""
        return self.lines()[self.start:]

    def keys(self):
        """The KEYBOARD_EVENT entries since the mark, with the lines that
        follow each (Orca writes an event over several lines)."""
        lines = self.lines()[self.start:]
        return ["\n".join(lines[i:i + 12]) for i, line in enumerate(lines)
                if "KEYBOARD_EVENT" in line]

    def wait_said(self, check, what, timeout=15):
        """Waits until check(list of utterances since the mark) holds;
        returns that list. On time-out the failure quotes what was said."""
        try:
            return winlib.wait_until(lambda: check(self.said()) and self.said(), timeout, what,
                                     interval=0.1)
        except AssertionError as failure:
            raise AssertionError("%s; Orca said: %r" % (failure, self.said()[-40:]))

    def wait_log(self, piece, what, timeout=15):
        """Waits until a log line since the mark holds `piece`, as an event
        Orca received: NUVA acts on a key after Orca has had it."""
        return winlib.wait_until(lambda: any(piece in line for line in self.log_since()),
                                 timeout, what, interval=0.1)

    def wait_moving(self, done, progress, what, quiet=20, limit=300):
        """Waits until done(log lines since the mark) holds, for as long as
        a log line holding `progress` keeps coming at least every `quiet`
        seconds (up to `limit` in all). On failure it quotes the log's end."""
        deadline = time.monotonic() + limit
        seen, moved = 0, time.monotonic()
        while True:
            log = self.log_since()
            if done(log):
                return log
            count = sum(progress in line for line in log)
            if count != seen:
                seen, moved = count, time.monotonic()
            now = time.monotonic()
            if now - moved > quiet or now > deadline:
                raise AssertionError("%s: %d steps, then nothing for %.0f s; Orca's log ends:\n%s"
                                     % (what, seen, now - moved, "\n".join(log[-30:])))
            time.sleep(0.1)

    def wait_phrase(self, phrase, what=None, timeout=15):
        return self.wait_said(lambda said: any(phrase in s for s in said),
                              what or "Orca to say %r" % phrase, timeout)

    # -- the end

    def stop(self):
        if not os.path.isdir(self.root):
            return
        for proc in (self.orca, self.bus):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            proc.wait()
        self.end_speech_dispatcher()
        if os.environ.get("NUVA_KEEP_ORCA_LOG"):  # for reading by hand
            shutil.copy(self.log, os.environ["NUVA_KEEP_ORCA_LOG"])
        shutil.rmtree(self.root, ignore_errors=True)

    def end_speech_dispatcher(self):
        """speech-dispatcher spawns itself in a session of its own: found by
        its command line, which names this run's runtime folder."""
        run = self.env["XDG_RUNTIME_DIR"]
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    cmdline = f.read().replace(b"\0", b" ").decode(errors="replace")
            except OSError:
                continue
            if "speech-dispatcher" in cmdline and run in cmdline:
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except ProcessLookupError:
                    pass


def seconds_of(line):
    """The time of day an Orca log line was written, in seconds."""
    m = TIMESTAMP.match(line)
    if not m:
        return None
    h, mi, s, frac = m.groups()
    return int(h) * 3600 + int(mi) * 60 + int(s) + float("0." + frac)
