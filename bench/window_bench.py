"""Real-window figures, printed and never asserted: the idle cost of an open
window as a share of one core, and how long a mouse press takes to show on
screen, at zoom 1 and at zoom 4 (NUVA_ZOOM), where every change covers 16
times the window pixels. Usage: python3 bench/window_bench.py [BUILD-DIR]
(default: build).

Idle: the browser sits on its home page for 10 s; utime + stime from
/proc/PID/stat (and the window thread's own from /proc/PID/task/PID/stat),
and the wake-ups of all its threads, counted as the voluntary and
involuntary context switches in /proc/PID/task/*/status.
Scroll latency: on a page whose rows are blocks of changing colour, from
the moment `xdotool key Down` or `xdotool click 5` (one wheel notch down)
starts until a pixel of the first row changes, alternating the two.
Saved page: the page on screen is the blocks page; from the moment its file
is rewritten with the colours moved on by one until the first row changes
on screen. Then the file is rewritten 100 times a second for 5 s: how many
times a second the window shows a new version (sampling the pixel), and the
press latency on "Go" meanwhile.
Press latency: the pointer rests on "Go", whose outline turns light blue as
soon as the press is seen; from the moment `xdotool mousedown` starts, one
pixel of that outline is read again and again straight from the X server
(XGetImage through ctypes, well under a millisecond a read), so the figure
includes xdotool's own start-up, as a person's press would not.
"""
import ctypes
import ctypes.util
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "programs"))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build"))
os.environ.setdefault("NUVA_BIN", build)
os.environ.setdefault("NUVA_TOOLS_BIN", os.path.join(build, "tests"))
os.environ.setdefault("NUVA_SOURCE_DIR", SOURCE)

import pictures  # noqa: E402
import winlib  # noqa: E402

PAGE = "#14\n$An idle page\n|\n=\n#\n$Nothing moves here.\n"
GO = (358, 424)          # inside the "Go" button
GO_EDGE = (351, 425)     # a pixel of its outline
LIGHT_BLUE = pictures.PALETTE[9]
PRESSES = 10
ZOOMS = (1, 4)
# Every row a run of full blocks in its own colour: one scroll step (16 rows,
# 16 mod 15 = 1) changes the colour of every row on the screen.
BLOCKS_PAGE = "".join("#%d\n$%s\n|\n" % (1 + n % 15, "\xdb" * 10) for n in range(600))
BLOCK_PIXEL = (5, 3)     # inside the first row's first block
STEPS = 10


def cpu_ticks(path):
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def context_switches(pid):
    """Voluntary and involuntary context switches of all the process's
    threads: each is a wake-up."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/status" % (pid, task)) as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


def idle_share(r, seconds=10.0):
    """Share of one core (whole process, window thread) and wake-ups a
    second of all threads."""
    ticks = os.sysconf("SC_CLK_TCK")
    whole, window = "/proc/%d/stat" % r.pid, "/proc/%d/task/%d/stat" % (r.pid, r.pid)
    start, start_window, start_wakes = cpu_ticks(whole), cpu_ticks(window), context_switches(r.pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    end, end_window, end_wakes = cpu_ticks(whole), cpu_ticks(window), context_switches(r.pid)
    elapsed = time.monotonic() - t0
    return ((end - start) / ticks / elapsed, (end_window - start_window) / ticks / elapsed,
            (end_wakes - start_wakes) / elapsed)


class PixelReader:
    """Reads single pixels of a window from the X server, as 0xRRGGBB."""

    def __init__(self, display):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.display = x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)

    def pixel(self, wid, x, y):
        image = self.x11.XGetImage(self.display, wid, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        value = self.x11.XGetPixel(image, 0, 0) & 0xFFFFFF
        self.x11.XDestroyImage(image)
        return value


def rgb_value(colour):
    return (colour[0] << 16) | (colour[1] << 8) | colour[2]


def seconds_until(done, begun, timeout=3.0):
    """Seconds from `begun` until done() holds."""
    deadline = begun + timeout
    while time.monotonic() < deadline:
        if done():
            return time.monotonic() - begun
    raise RuntimeError("the screen did not change within %.1f s" % timeout)


def press_latency(r, zoom):
    reader = PixelReader(r.xvfb.display)
    blue = rgb_value(LIGHT_BLUE)
    edge = lambda: reader.pixel(r.wid, GO_EDGE[0] * zoom, GO_EDGE[1] * zoom)  # noqa: E731
    r.move(GO[0] * zoom, GO[1] * zoom)
    delays = []
    for _ in range(PRESSES):
        begun = time.monotonic()
        subprocess.Popen(["xdotool", "mousedown", "1"], env=r.xvfb.env)
        delays.append(seconds_until(lambda: edge() == blue, begun))
        time.sleep(0.05)
        r.release(1)
        seconds_until(lambda: edge() != blue, time.monotonic())
        time.sleep(0.1)
    return delays


def scroll_latency(xvfb, zoom):
    """Seconds until the first row changes, for Down presses and wheel
    notches, taken in turn."""
    work = winlib.prepare_dir({"blocks.vek": BLOCKS_PAGE}, ini="blocks.vek")
    r = winlib.Running(xvfb, [winlib.program("nuva")], work, env={"NUVA_ZOOM": str(zoom)})
    try:
        r.wait_window()
        reader = PixelReader(xvfb.display)
        pixel = lambda: reader.pixel(r.wid, BLOCK_PIXEL[0] * zoom, BLOCK_PIXEL[1] * zoom)  # noqa: E731
        seconds_until(lambda: pixel() == rgb_value(pictures.PALETTE[1]), time.monotonic(), 10)
        r.move(200 * zoom, 200 * zoom)
        delays = {"Down": [], "notch": []}
        for step in range(2 * STEPS):
            kind = "Down" if step % 2 == 0 else "notch"
            argv = ["xdotool", "key", "Down"] if kind == "Down" else ["xdotool", "click", "5"]
            before = pixel()
            begun = time.monotonic()
            subprocess.Popen(argv, env=xvfb.env)
            delays[kind].append(seconds_until(lambda: pixel() != before, begun))
            time.sleep(0.1)
        r.hold_key("Escape")
        r.wait_exit(5)
        return delays
    finally:
        r.close()
        shutil.rmtree(work, ignore_errors=True)


def blocks_page(shift):
    return "".join("#%d\n$%s\n|\n" % (1 + (n + shift) % 15, "\xdb" * 10) for n in range(60))


def write_page(path, text):
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)


def saved_page(xvfb):
    """Seconds from each save until the window shows it; versions shown a
    second and press latencies while the file is rewritten 100 times a
    second."""
    work = winlib.prepare_dir({"blocks.vek": blocks_page(0)}, ini="blocks.vek")
    path = os.path.join(work, "blocks.vek")
    r = winlib.Running(xvfb, [winlib.program("nuva")], work)
    try:
        r.wait_window()
        reader = PixelReader(xvfb.display)
        pixel = lambda: reader.pixel(r.wid, BLOCK_PIXEL[0], BLOCK_PIXEL[1])  # noqa: E731
        seconds_until(lambda: pixel() == rgb_value(pictures.PALETTE[1]), time.monotonic(), 10)
        time.sleep(0.5)
        delays = []
        for shift in range(1, STEPS + 1):
            before = pixel()
            begun = time.monotonic()
            write_page(path, blocks_page(shift))
            delays.append(seconds_until(lambda: pixel() != before, begun))
            time.sleep(0.3)
        stop = threading.Event()

        def rewrite():
            shift = 0
            while not stop.is_set():
                shift += 1
                write_page(path, blocks_page(shift))
                time.sleep(0.01)
        writer = threading.Thread(target=rewrite)
        writer.start()
        try:
            shown, last, t0 = 0, pixel(), time.monotonic()
            while time.monotonic() - t0 < 5.0:
                now = pixel()
                shown += now != last
                last = now
            r.move(*GO)
            presses = press_latency(r, 1)
        finally:
            stop.set()
            writer.join()
        r.hold_key("Escape")
        r.wait_exit(5)
        return delays, shown / 5.0, presses
    finally:
        r.close()
        shutil.rmtree(work, ignore_errors=True)


def ms(values):
    return "median %.1f ms (min %.1f, max %.1f)" % (
        statistics.median(values) * 1000, min(values) * 1000, max(values) * 1000)


def measure(zoom):
    # A screen the zoomed window fits on.
    xvfb = winlib.Xvfb((max(1024, 495 * zoom + 64), max(768, 430 * zoom + 64)))
    work = winlib.prepare_dir({"home.vek": PAGE}, ini="home.vek")
    r = winlib.Running(xvfb, [winlib.program("nuva")], work, env={"NUVA_ZOOM": str(zoom)})
    try:
        r.wait_window()
        time.sleep(1.0)  # let start-up finish
        print("zoom %d:" % zoom)
        whole, window, wakes = idle_share(r)
        print("  idle, window open for 10 s: %.2f%% of one core (window thread %.2f%%), "
              "%.1f wake-ups a second (goal: at most 0.3%% and 5)" % (whole * 100, window * 100, wakes))
        delays = press_latency(r, zoom)
        started = []
        for _ in range(5):
            t0 = time.monotonic()
            subprocess.run(["xdotool", "mousemove", "--window", str(r.wid), "1", "1"], env=xvfb.env)
            started.append(time.monotonic() - t0)
        press = statistics.median(delays)
        alone = statistics.median(started)
        print("  press until pixels change on screen, %d presses: %s (goal: at most xdotool's own "
              "%.1f ms + 3 ms = %.1f ms)" % (PRESSES, ms(delays), alone * 1000, alone * 1000 + 3))
        print("  (one xdotool run alone takes %s)" % ms(started))
        r.hold_key("Escape")
        r.wait_exit(5)
        scrolls = scroll_latency(xvfb, zoom)
        print("  Down until the page moves on screen, %d presses: %s (goal: no slower than a "
              "press, %.1f ms)" % (STEPS, ms(scrolls["Down"]), press * 1000))
        print("  wheel notch until the page moves on screen, %d notches: %s (goal: no slower than Down)"
              % (STEPS, ms(scrolls["notch"])))
    finally:
        r.close()
        xvfb.stop()
        shutil.rmtree(work, ignore_errors=True)


def main():
    winlib.require_xvfb()
    for zoom in ZOOMS:
        measure(zoom)
    xvfb = winlib.Xvfb()
    try:
        delays, shown, presses = saved_page(xvfb)
        print("page file saved:")
        print("  save until the window shows it, %d saves: %s (goal: under 500 ms)" % (STEPS, ms(delays)))
        print("  rewritten 100 times a second: %.1f versions shown a second (goal: a few), "
              "press until pixels change meanwhile: %s" % (shown, ms(presses)))
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
