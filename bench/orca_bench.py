"""Key to speech under Orca 43, printed and never asserted: from a Tab sent
to the window until Orca's log holds what it says about the new focus (not
its echo of the key), for NUVA on a page of links and, in the same run and
beside the same Orca, for GTK (a zenity entry dialog, whose Tab goes
between the entry and its buttons). Times are the log's own timestamps.
Usage: python3 bench/orca_bench.py [BUILD-DIR] (default: build).
"""
import datetime
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "programs"))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build"))
os.environ.setdefault("NUVA_BIN", build)
os.environ.setdefault("NUVA_SOURCE_DIR", SOURCE)

import orcalib  # noqa: E402
import winlib  # noqa: E402

PRESSES = 12
PAGE = "".join("$  \n_Link number %d>home.vek\n|\n" % n for n in range(40))


def seconds_today(moment):
    midnight = datetime.datetime.fromtimestamp(moment).replace(hour=0, minute=0, second=0,
                                                               microsecond=0)
    return moment - midnight.timestamp()


def key_to_speech(orca, running, roles):
    """Milliseconds from each Tab until Orca names the new focus (an
    utterance with one of `roles`, or any but its echo of the key)."""
    times = []
    for _ in range(PRESSES):
        orca.mark()
        sent = seconds_today(time.time())
        running.key("Tab")

        def spoken():
            for line in orca.log_since():
                m = orcalib.SPEECH.search(line)
                if m and m.group(1).strip() not in ("", "tab") and (
                        not roles or any(role in m.group(1) for role in roles)):
                    return orcalib.seconds_of(line)
            return None
        said = winlib.wait_until(spoken, 15, "Orca to speak the new focus")
        times.append((said - sent) * 1000)
        time.sleep(0.4)  # let the speech end, as a reader would
    return times


def report(what, times):
    print("  key to speech under Orca, %s: median %.0f ms (min %.0f, max %.0f, %d Tabs)"
          % (what, statistics.median(times), min(times), max(times), len(times)))


def main():
    problem = orcalib.missing()
    if problem:
        print("key to speech under Orca: skipped, missing %s" % problem)
        return
    xvfb = winlib.Xvfb()
    orca = orcalib.Orca(xvfb)
    work = winlib.prepare_dir({"home.vek": PAGE}, ini="home.vek")
    env = {"DBUS_SESSION_BUS_ADDRESS": orca.bus_address}
    try:
        print("screen reader (Orca 43):")
        nuva = winlib.Running(xvfb, [winlib.program("nuva")], work, env=env)
        nuva.wait_window()
        orca.wait_phrase("home.vek", "NUVA's location")
        report("NUVA (Tab between links)", key_to_speech(orca, nuva, ["link"]))
        nuva.close()
        gtk = winlib.Running(xvfb, ["zenity", "--entry", "--title", "gtkbench", "--text", "Name"],
                             work, env=dict(env, GTK_MODULES=""))
        gtk.wait_window("gtkbench", timeout=20)
        orca.wait_phrase("Name", "zenity's entry")
        report("GTK (zenity entry dialog)", key_to_speech(orca, gtk, []))
        gtk.close()
    finally:
        orca.stop()
        xvfb.stop()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
