#!/usr/bin/env python3
"""Where the launcher's time goes before the kiosk window's first navigation, step by step.

Runs the launcher (and, with a second path, an older build too) under strace against a local
stand-in POS server and a blank page, and reads the steps off its system calls:
  readiness check   connect to the POS server's port
  UI server         bind of the loopback listener
  window module     open of tormo-window.so (or, for a build with the window linked in, the
                    open of libwebkit2gtk at process start)
  display           connect to the X server (GTK starts)
  web processes     start of WebKitNetworkProcess and WebKitWebProcess
  first navigation  the first connection the launcher accepts on its UI port
strace slows every system call, so the figures are larger than without it; the order and the
size of the gaps are what they show. Median of RUNS runs (default 5).
Run under an X display: xvfb-run -a -s "-screen 0 1920x1080x24" python3 bench/startup_steps.py
"""
import http.server
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = int(os.environ.get("RUNS", "5"))
PAGE = b"<!doctype html><title>blank</title><p>blank"


class Upstream(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")

    def log_message(self, *args):
        pass


def steps(trace, pos_port):
    lines = open(trace).read().splitlines()
    start = None
    found = {}

    def mark(name, t):
        if name not in found:
            found[name] = (t - start) * 1000

    for line in lines:
        m = re.match(r"^(\d+)\s+(\d+\.\d+)\s+(.*)$", line)
        if not m:
            continue
        t, call = float(m.group(2)), m.group(3)
        if start is None:
            start = t
        if "libwebkit2gtk" in call and "openat" in call and "ENOENT" not in call:
            mark("window module", t)
        elif "tormo-window.so" in call and "openat" in call and "ENOENT" not in call:
            mark("window module", t)
        elif call.startswith("connect(") and f"htons({pos_port})" in call:
            mark("readiness check", t)
        elif call.startswith("bind(") and "127.0.0.1" in call:
            mark("UI server", t)
        elif call.startswith("connect(") and "X11-unix" in call:
            mark("display", t)
        elif call.startswith("execve(") and "WebKitNetworkProcess" in call:
            mark("network process", t)
        elif call.startswith("execve(") and "WebKitWebProcess" in call:
            mark("web process", t)
        elif re.match(r"^accept4?\(", call) and re.search(r"= \d+$", call):
            mark("first navigation", t)
    return found


def run(binary, pos_port, folder, index):
    trace = os.path.join(folder, f"trace-{index}.txt")
    env = dict(os.environ)
    env["XDG_DATA_HOME"] = os.path.join(folder, "data")
    env["XDG_CACHE_HOME"] = os.path.join(folder, "cache")
    env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
    env["TORMO_WEB_DIR"] = os.path.join(folder, "page")
    # The bare WebKitGTK window of bench/window_start.mts takes the page's URL; its page server is
    # this script's (the launcher serves the page itself), so it has no "first navigation" mark.
    args = ([f"http://127.0.0.1:{pos_port}/"] if binary.endswith("bare_webview")
            else ["-url", f"http://127.0.0.1:{pos_port}", "-windowed"])
    process = subprocess.Popen(
        ["strace", "-f", "-ttt", "-o", trace, "-e",
         "trace=execve,openat,connect,bind,accept,accept4", binary, *args],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    deadline = time.time() + 30
    while time.time() < deadline:
        time.sleep(0.5)
        found = steps(trace, pos_port)
        if "first navigation" in found or ("web process" in found and binary.endswith("bare_webview")):
            time.sleep(0.5)
            break
    os.killpg(process.pid, signal.SIGTERM)
    process.wait()
    return steps(trace, pos_port)


def main():
    if not os.environ.get("DISPLAY"):
        sys.exit("needs an X display: run it under xvfb-run")
    binaries = sys.argv[1:] or [os.path.join(ROOT, "build", "release", "tormo")]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Upstream)
    server.handle_error = lambda request, address: None
    threading.Thread(target=server.serve_forever, daemon=True).start()
    folder = tempfile.mkdtemp(prefix="tormo-steps-")
    os.makedirs(os.path.join(folder, "page"))
    with open(os.path.join(folder, "page", "index.html"), "wb") as f:
        f.write(PAGE)

    order = ["readiness check", "UI server", "window module", "display", "network process",
             "web process", "first navigation"]
    results = {b: [] for b in binaries}
    for i in range(RUNS):
        for j, b in enumerate(binaries):
            results[b].append(run(b, server.server_address[1], folder, f"{i}-{j}"))
    server.shutdown()

    names = [os.path.relpath(b, ROOT) for b in binaries]
    print(f"start-up steps under strace, ms from exec (median of {RUNS})")
    print(f"  {'step':<20}" + "".join(f"{n:>28}" for n in names))
    for step in order:
        cells = []
        for b in binaries:
            values = [r[step] for r in results[b] if step in r]
            cells.append(f"{statistics.median(values):.1f}" if values else "-")
        print(f"  {step:<20}" + "".join(f"{c:>28}" for c in cells))


if __name__ == "__main__":
    main()
