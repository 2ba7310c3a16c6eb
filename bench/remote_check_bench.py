"""nuva-check --remote against servers that do not answer, printed and never
asserted: a page of 1,000 links to one loopback server that accepts every
connection and never answers, and the same links spread over 10 such
servers, beside the goal of 30 s for the first. A server that takes
connections is asked for its targets until it has answered nothing for 15 s,
so each run should take about two read time-outs of NUVA's transfers, not
one per link. Usage:
python3 bench/remote_check_bench.py [BUILD-DIR] (default: build).
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))


def silent_server():
    """A listening socket whose connections are taken and held unanswered."""
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    sock.listen(64)
    held = []

    def hold():
        while True:
            try:
                held.append(sock.accept()[0])
            except OSError:
                return

    threading.Thread(target=hold, daemon=True).start()
    return sock, held


def run(servers, links, folder):
    ports = [s.getsockname()[1] for s, _ in servers]
    with open(os.path.join(folder, "page.vek"), "w") as f:
        for i in range(links):
            f.write("_%d>http://127.0.0.1:%d/p%d.vek\n" % (i, ports[i % len(ports)], i))
        f.write("|\n")
    started = time.monotonic()
    subprocess.run([os.path.join(build, "nuva-check"), "--remote", "page.vek"], cwd=folder,
                   capture_output=True, timeout=3600)
    took = time.monotonic() - started
    asked = sum(len(held) for _, held in servers)
    return took, asked


def main():
    folder = tempfile.mkdtemp(prefix="nuva-bench-")
    try:
        for count in (1, 10):
            servers = [silent_server() for _ in range(count)]
            took, asked = run(servers, 1000, folder)
            for sock, held in servers:
                sock.close()
                for c in held:
                    c.close()
            goal = "  (goal: under 30 s)" if count == 1 else ""
            print("nuva-check --remote, 1000 links to %d silent server%s: %.1f s, %d "
                  "connection%s%s" % (count, "" if count == 1 else "s", took, asked,
                                      "" if asked == 1 else "s", goal))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
