#!/usr/bin/env python3
"""The launcher's footprint in browser mode, for one or more builds side by side.

For each executable given (the first is the reference of the ratios):
  - size, stripped, of the executable and of the window module beside it (tormo-window.so),
    and the executable's stripped bytes by part: code, read-only data without the embedded web
    app, the embedded web app, unwind tables, dynamic-linking tables, the rest;
  - machine code by origin (symbol sizes of the unstripped executable): Beast, Asio, TLS
    stream instantiations, JSON, the standard library, our own;
  - start-up in browser mode against a local stand-in upstream: start to the readiness check,
    start to the browser being asked to open the page;
  - resident memory in browser mode after a page load and a few API calls, by mapping kind, and
    the libraries mapped.
Run alternately RUNS times (default 5); medians printed. Not a test: figures depend on the machine.

Usage: python3 bench/launcher_footprint.py [build/release/tormo] [build/baseline/tormo ...]
"""
import http.server
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = int(os.environ.get("RUNS", "5"))


class Upstream(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    health_seen = None  # set by the bench before each start

    def do_GET(self):
        if self.path == "/healthz" and Upstream.health_seen is not None:
            Upstream.health_seen.append(time.monotonic())
        body = b'{"ok":true}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def stripped_size(path):
    with tempfile.NamedTemporaryFile() as out:
        subprocess.run(["strip", "-o", out.name, path], check=True)
        return os.path.getsize(out.name)


def sections(path):
    with tempfile.NamedTemporaryFile() as out:
        subprocess.run(["strip", "-o", out.name, path], check=True)
        text = subprocess.run(["size", "-A", out.name], capture_output=True, text=True).stdout
    result = {}
    for line in text.splitlines():
        m = re.match(r"^(\.\S+)\s+(\d+)", line)
        if m:
            result[m.group(1)] = int(m.group(2))
    return result


def embedded_web_bytes(path):
    """The bytes of the embedded web app: between each tormo_embedded_N and its _end mark."""
    out = subprocess.run(["nm", path], capture_output=True, text=True).stdout
    marks = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2].startswith("tormo_embedded_"):
            marks[parts[2]] = int(parts[0], 16)
    return sum(marks[n + "_end"] - a for n, a in marks.items()
               if not n.endswith("_end") and n + "_end" in marks)


def size_by_part(path):
    s = sections(path)
    web = embedded_web_bytes(path)
    parts = {
        "code": s.get(".text", 0) + s.get(".plt", 0) + s.get(".plt.got", 0) + s.get(".init", 0),
        "read-only data": s.get(".rodata", 0) - web,
        "embedded web app": web,
        "unwind tables": s.get(".eh_frame", 0) + s.get(".eh_frame_hdr", 0)
        + s.get(".gcc_except_table", 0),
        "dynamic linking": sum(s.get(k, 0) for k in (".dynsym", ".dynstr", ".gnu.hash", ".rela.dyn",
                                                    ".rela.plt", ".gnu.version", ".gnu.version_r",
                                                    ".dynamic", ".got", ".got.plt")),
    }
    parts["other"] = sum(v for k, v in s.items() if k not in (".bss", ".tbss")) - sum(parts.values())
    return parts


def code_by_origin(path):
    out = subprocess.run(["nm", "-C", "-S", "--size-sort", path], capture_output=True,
                         text=True).stdout
    groups = {}
    for line in out.splitlines():
        parts = line.split(None, 3)
        if len(parts) < 4 or parts[2] not in "tTwW":
            continue
        name = parts[3]
        if "nlohmann" in name:
            group = "JSON"
        elif "ssl" in name.lower():
            group = "TLS stream paths"
        elif "beast" in name:
            group = "Beast"
        elif "asio" in name:
            group = "Asio"
        elif re.match(r"^(void |bool )?(std::|__gnu)", name):
            group = "standard library"
        else:
            group = "our own"
        groups[group] = groups.get(group, 0) + int(parts[1], 16)
    return groups


def memory(pid):
    status = open(f"/proc/{pid}/status").read()
    field = lambda key: int(re.search(rf"^{key}:\s+(\d+)", status, re.M).group(1))
    libraries = set()
    for line in open(f"/proc/{pid}/maps"):
        parts = line.split()
        if len(parts) >= 6 and ".so" in parts[5]:
            libraries.add(os.path.basename(parts[5]))
    return {"rss": field("VmRSS"), "anon": field("RssAnon"), "file": field("RssFile"),
            "libraries": sorted(libraries)}


def run_once(binary, base_url, folder):
    opened = os.path.join(folder, "opened.txt")
    browser = os.path.join(folder, "browser.sh")
    with open(browser, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s' \"$1\" > {opened}.part && mv {opened}.part {opened}\n")
    os.chmod(browser, 0o755)
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TORMO_URL", "TORMO_WEB_DIR")}
    env["BROWSER"] = browser
    Upstream.health_seen = []
    start = time.monotonic()
    process = subprocess.Popen([binary, "-url", base_url], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while not os.path.exists(opened):
            if process.poll() is not None or time.monotonic() - start > 30:
                raise RuntimeError(f"{binary} did not open the browser")
            time.sleep(0.002)
        to_browser = time.monotonic() - start
        to_health = Upstream.health_seen[0] - start if Upstream.health_seen else float("nan")
        url = open(opened).read()
        os.remove(opened)
        # What a page does first: the page, its assets, a few API calls.
        page = urllib.request.urlopen(url + "/").read().decode()
        for asset in re.findall(r'(?:src|href)="(/assets/[^"]+)"', page):
            urllib.request.urlopen(url + asset).read()
        for _ in range(5):
            urllib.request.urlopen(url + "/api/ping").read()
        time.sleep(1.0)
        return to_health * 1000, to_browser * 1000, memory(process.pid)
    finally:
        process.terminate()
        process.wait()


def main():
    binaries = sys.argv[1:] or [os.path.join(ROOT, "build", "release", "tormo")]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Upstream)
    server.handle_error = lambda request, address: None  # a launcher ended mid-connection
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base_url = f"http://127.0.0.1:{server.server_address[1]}"
    folder = tempfile.mkdtemp(prefix="tormo-footprint-")

    results = {b: {"health": [], "browser": [], "memory": []} for b in binaries}
    for _ in range(RUNS):
        for b in binaries:
            health, browser, mem = run_once(b, base_url, folder)
            results[b]["health"].append(health)
            results[b]["browser"].append(browser)
            results[b]["memory"].append(mem)
    server.shutdown()

    names = [os.path.relpath(b, ROOT) for b in binaries]
    width = max(22, *(len(n) for n in names)) + 2
    row = lambda label, values: print(f"  {label:<24}" + "".join(f"{v:>{width}}" for v in values))
    ratio = lambda values: "" if len(values) < 2 else "   ratios to the first: " + ", ".join(
        f"{v / values[0]:.2f}" if values[0] else "-" for v in values[1:])

    print(f"launcher footprint, browser mode, medians of {RUNS} alternated runs")
    row("", names)
    print("stripped size (KiB)")
    exe = [stripped_size(b) / 1024 for b in binaries]
    row("executable", [f"{v:.0f}" for v in exe])
    module = [stripped_size(os.path.join(os.path.dirname(b), "tormo-window.so")) / 1024
              if os.path.exists(os.path.join(os.path.dirname(b), "tormo-window.so")) else 0
              for b in binaries]
    row("window module", [f"{v:.0f}" if v else "(linked in)" for v in module])
    print(ratio(exe))
    print("executable by part (KiB, stripped)")
    parts = [size_by_part(b) for b in binaries]
    for key in parts[0]:
        row(key, [f"{p[key] / 1024:.0f}" for p in parts])
    print("machine code by origin (KiB, symbol sizes)")
    origins = [code_by_origin(b) for b in binaries]
    for key in sorted({k for o in origins for k in o}, key=lambda k: -origins[0].get(k, 0)):
        row(key, [f"{o.get(key, 0) / 1024:.0f}" for o in origins])
    print("start-up in browser mode (ms)")
    health = [statistics.median(results[b]["health"]) for b in binaries]
    browser = [statistics.median(results[b]["browser"]) for b in binaries]
    row("start to readiness check", [f"{v:.1f}" for v in health])
    row("start to browser opened", [f"{v:.1f}" for v in browser])
    print(ratio(browser))
    print("resident memory, idle in browser mode (KiB)")
    for key in ("rss", "anon", "file"):
        values = [statistics.median(m[key] for m in results[b]["memory"]) for b in binaries]
        row({"rss": "total", "anon": "anonymous", "file": "file-backed"}[key],
            [f"{v:.0f}" for v in values])
        if key == "rss":
            rss = values
    print(ratio(rss) + "   (goal: <= 8192 KiB)")
    for b, n in zip(binaries, names):
        libs = results[b]["memory"][-1]["libraries"]
        print(f"  {n}: {len(libs)} libraries mapped: {' '.join(libs[:12])}{' ...' if len(libs) > 12 else ''}")


if __name__ == "__main__":
    main()
