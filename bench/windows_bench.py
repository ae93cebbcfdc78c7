#!/usr/bin/env python3
"""The Windows executable under Wine beside the Linux build, on one machine.

Prints, for tormo.exe (build/windows, run by Wine) and the Linux tormo (build/release):
  - the size of the executable, stripped (tormo.exe is linked statically, the Linux build
    against the system's shared libraries);
  - start to listening: from starting the process to its loopback UI server accepting
    connections, with a POS server that answers at once (median of several starts);
  - requests/s, p50/p99 of a small JSON GET through the launcher's proxy to the same nginx
    upstream, with the same load (wrk pinned to the last core, the servers to the first).
And the ratios Wine/Linux. Not a test: Wine's own overhead is part of the figures, so they say
how the Windows code behaves here, not what a Windows PC will show.

Usage: python3 bench/windows_bench.py [--seconds 10] [--starts 5]
Needs the two builds (scripts/build.sh, scripts/windows-build.sh), wine, nginx, wrk, taskset.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proxy_bench import JSON_BODY, ROOT, Nginx, children, free_port, measure_load, wait_port  # noqa: E402

CLIENT_KEY = r"HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"


def stripped_size(binary, folder):
    """Bytes of the executable without symbols, as it would ship."""
    tool = "x86_64-w64-mingw32-strip" if binary.endswith(".exe") else "strip"
    copy = os.path.join(folder, "stripped-" + os.path.basename(binary))
    subprocess.run([tool, "-o", copy, binary], check=True)
    return os.path.getsize(copy)


def family(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        todo.extend(children(p))
    return pids


def listening_ports():
    """Loopback TCP ports in LISTEN state, whoever holds them (under Wine the socket may be
    held by wineserver rather than by the program's own process)."""
    ports = set()
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            address, state = fields[1], fields[3]
            if state == "0A" and address.startswith("0100007F:"):
                ports.add(int(address.split(":")[1], 16))
    return ports


class Launcher:
    def __init__(self, command, base_url, cpu, env):
        before = listening_ports()
        self.started = time.perf_counter()
        self.process = subprocess.Popen(["taskset", "-c", str(cpu), *command, "-url", base_url],
                                        env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while True:
            ports = listening_ports() - before
            if ports:
                self.listening = time.perf_counter() - self.started
                self.port = ports.pop()
                return
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError(f"{command[0]} did not start listening")
            time.sleep(0.002)

    def pids(self):
        return family(self.process.pid)

    def stop(self):
        self.process.kill()
        self.process.wait()
        # Wait until its port is closed, so the next start is not mistaken for this one.
        while self.port in listening_ports():
            time.sleep(0.01)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "windows", "tormo.exe"))
    parser.add_argument("--linux", default=os.path.join(ROOT, "build", "release", "tormo"))
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--connections", type=int, default=50)
    parser.add_argument("--starts", type=int, default=5)
    args = parser.parse_args()
    cpus = sorted(os.sched_getaffinity(0))
    server_cpu, load_cpu = cpus[0], cpus[-1]
    folder = tempfile.mkdtemp(prefix="tormo-winbench-")

    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TORMO_URL")}
    browser = os.path.join(folder, "browser.sh")
    with open(browser, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(browser, 0o755)
    env.update(BROWSER=browser, WINEDEBUG="-all", WINEPREFIX=os.path.join(folder, "wine"))
    subprocess.run(["wineboot", "-i"], env=env, capture_output=True, check=True)
    # The runtime counts as present: no installer download; Wine has no WebView2, so the
    # launcher serves and opens the (stand-in) browser.
    subprocess.run(["wine", "reg", "add", CLIENT_KEY, "/v", "pv", "/d", "120.0.2210.91", "/f"],
                   env=env, capture_output=True, check=True)

    up_port = free_port()
    upstream = Nginx(folder, "upstream", f"""
  server {{
    listen 127.0.0.1:{up_port} reuseport backlog=4096;
    location / {{ default_type application/json; return 200 '{JSON_BODY}'; }}
  }}""", server_cpu)
    wait_port(up_port)
    base = f"http://127.0.0.1:{up_port}"
    builds = {"wine tormo.exe": ["wine", args.exe], "linux tormo": [args.linux]}
    results = {}
    try:
        for name, command in builds.items():
            starts = []
            for _ in range(args.starts):
                launcher = Launcher(command, base, server_cpu, env)
                starts.append(launcher.listening)
                launcher.stop()
            launcher = Launcher(command, base, server_cpu, env)
            url = f"http://127.0.0.1:{launcher.port}/api/tables/12"
            load = measure_load(name, url, launcher.pids(), args.seconds, args.connections,
                                load_cpu)
            if load["errors"]:
                probe = subprocess.run(["curl", "-s", "-i", url], capture_output=True, text=True)
                print(f"{name}: {load['errors']} answers were not 2xx; now: "
                      f"{probe.stdout.splitlines()[:1]}", file=sys.stderr)
            launcher.stop()
            results[name] = {"size": stripped_size(command[-1], folder), "start": statistics.median(starts),
                             **load}
    finally:
        upstream.stop()
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)

    print(f"{'':16}{'size MB':>9}{'start ms':>10}{'req/s':>10}{'p50 ms':>8}{'p99 ms':>8}{'errors':>8}")
    for name, r in results.items():
        print(f"{name:16}{r['size'] / 1e6:9.2f}{r['start'] * 1000:10.0f}{r['rps']:10.0f}"
              f"{r['p50']:8.2f}{r['p99']:8.2f}{r['errors']:8d}")
    w, lx = results["wine tormo.exe"], results["linux tormo"]
    print(f"wine/linux: size {w['size'] / lx['size']:.2f}, start {w['start'] / lx['start']:.2f}, "
          f"req/s {w['rps'] / lx['rps']:.2f}, p50 {w['p50'] / lx['p50']:.2f}")


if __name__ == "__main__":
    main()
