"""What serving screen readers costs, printed and never asserted: the idle
window's wake-ups a second with the accessibility bus present and nobody
listening, and the start-up time without a session bus, with one whose
accessibility bus starts on demand, and with one already running.
Usage: python3 bench/access_bench.py [BUILD-DIR] (default: build); it runs
itself again under dbus-run-session for the cases with a bus.

Start-up: from starting the program until its window shows the home page
as nuva-shot draws it (screenshots read again and again), median of a few
starts. Idle: as bench/window_bench.py counts them, the voluntary and
involuntary context switches of all threads over 10 s, after the bridge
has registered with the bus.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "programs"))
sys.path.insert(0, HERE)
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build"))
os.environ.setdefault("NUVA_BIN", build)
os.environ.setdefault("NUVA_TOOLS_BIN", os.path.join(build, "tests"))
os.environ.setdefault("NUVA_SOURCE_DIR", SOURCE)

import pictures  # noqa: E402
import winlib  # noqa: E402
from window_bench import PAGE, context_switches  # noqa: E402

STARTS = 5
CLIENT = os.path.join(SOURCE, "tests", "programs", "atspi_client.py")


def start_seconds(xvfb, work, expected, env):
    """Seconds from the start until the home page shows, and the program."""
    begun = time.monotonic()
    r = winlib.Running(xvfb, [winlib.program("nuva")], work, env=env)
    r.wait_window()
    r.wait_screen(pictures.matches(expected), timeout=20, what="the home page")
    return time.monotonic() - begun, r


def on_bus():
    """Nobody listens: NUVA has registered when the registry lists it."""
    done = subprocess.run(["/usr/bin/python3", CLIENT, "tree"], capture_output=True, timeout=30)
    return done.returncode == 0


def measure(case, env, idle):
    xvfb = winlib.Xvfb()
    work = winlib.prepare_dir({"home.vek": PAGE}, ini="home.vek")
    try:
        expected = winlib.shot(work, ["home.vek"])
        times = []
        for _ in range(STARTS):
            seconds, r = start_seconds(xvfb, work, expected, env)
            times.append(seconds)
            if idle and len(times) == STARTS:
                winlib.wait_until(on_bus, 20, "NUVA on the accessibility bus")
                time.sleep(1.0)
                before, t0 = context_switches(r.pid), time.monotonic()
                time.sleep(10.0)
                wakes = (context_switches(r.pid) - before) / (time.monotonic() - t0)
                print("  idle with the accessibility bus, nobody listening: "
                      "%.1f wake-ups a second (goal: 0)" % wakes)
            r.close()
        print("  start-up until the home page shows, %s: median %.0f ms (min %.0f, max %.0f)"
              % (case, statistics.median(times) * 1000, min(times) * 1000, max(times) * 1000))
    finally:
        xvfb.stop()
        shutil.rmtree(work, ignore_errors=True)


def main():
    if os.environ.get("NUVA_PRIVATE_BUS") != "1":
        print("screen readers (accessibility bus):")
        measure("no session bus", {"DBUS_SESSION_BUS_ADDRESS": None}, False)
        env = dict(os.environ, NUVA_PRIVATE_BUS="1")
        subprocess.run(["dbus-run-session", "--", sys.executable] + sys.argv, env=env,
                       stderr=subprocess.DEVNULL, check=False)
        return
    # The first start on a fresh bus also starts at-spi2-core's bus and
    # registry; the later ones find them running.
    measure("a session bus (accessibility bus started by the first)", {}, True)


if __name__ == "__main__":
    main()
