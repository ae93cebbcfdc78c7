#!/usr/bin/env python3
"""Benchmark of the launcher's reverse proxy against nginx as a proxy, on one machine.

Runs, with the same upstream (nginx answering a small JSON, one worker) and the same load
generator (wrk, pinned to the last core while the servers share the first):
  - direct to the upstream, through tormo's proxy, through nginx as a proxy
    (proxy_buffering off, upstream keep-alive): requests/s, p50/p99 latency and the proxy's
    CPU time per request;
  - the relay delay of server-sent events (stamped at the upstream, read at the client),
    direct and through tormo;
  - memory per idle keep-alive connection and per open event stream, tormo and nginx.
Prints a table and the ratios ours/nginx. Not a test: figures depend on the machine.

Usage: python3 bench/proxy_bench.py [--tormo build/release/tormo] [--before OLDER_TORMO]
                                    [--seconds 10]
With --before, an older build runs the same measures in the same run, for before/after ratios.
Needs nginx, wrk and taskset (Debian: nginx-light wrk util-linux).
"""
import argparse
import os
import re
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLOCK_TICK = os.sysconf("SC_CLK_TCK")
JSON_BODY = '{"ok":true,"table":"12","total":125000}'


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, limit=10.0):
    deadline = time.time() + limit
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"nothing listens on {port}")


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])  # utime + stime
    return total / CLOCK_TICK


def rss_kib(pids):
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/status") as f:
            total += int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))
    return total


def children(pid):
    out = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout
    return [int(p) for p in out.split()]


class Nginx:
    """One nginx master with one worker, pinned to `cpu`, from a generated configuration."""

    def __init__(self, folder, name, server_block, cpu):
        self.folder = os.path.join(folder, name)
        os.makedirs(self.folder)
        conf = os.path.join(self.folder, "nginx.conf")
        with open(conf, "w") as f:
            f.write(f"""
worker_processes 1;
daemon off;
pid {self.folder}/nginx.pid;
error_log {self.folder}/error.log;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  client_body_temp_path {self.folder}/body;
  proxy_temp_path {self.folder}/proxy;
  fastcgi_temp_path {self.folder}/fastcgi;
  uwsgi_temp_path {self.folder}/uwsgi;
  scgi_temp_path {self.folder}/scgi;
  keepalive_requests 1000000;
  keepalive_timeout 300s;
  {server_block}
}}
""")
        self.process = subprocess.Popen(
            ["taskset", "-c", str(cpu), "nginx", "-p", self.folder, "-c", conf],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def pids(self):
        return [self.process.pid] + children(self.process.pid)

    def stop(self):
        self.process.terminate()
        self.process.wait()


def wrk(url, seconds, connections, cpu):
    out = subprocess.run(
        ["taskset", "-c", str(cpu), "wrk", "-t1", f"-c{connections}", f"-d{seconds}s", "--latency", url],
        capture_output=True, text=True, check=True).stdout

    def latency_ms(label):
        value, unit = re.search(rf"^\s+{label}\s+([\d.]+)(us|ms|s)\s*$", out, re.M).groups()
        return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]

    requests = int(re.search(r"(\d+) requests in", out).group(1))
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    return {
        "rps": float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1)),
        "p50": latency_ms("50%"),
        "p99": latency_ms("99%"),
        "requests": requests,
        "errors": int(errors.group(1)) if errors else 0,
    }


def measure_load(name, url, server_pids, seconds, connections, load_cpu):
    wrk(url, 2, connections, load_cpu)  # warm up: connections, pools, caches
    before = cpu_seconds(server_pids)
    result = wrk(url, seconds, connections, load_cpu)
    used = cpu_seconds(server_pids) - before
    result["cpu_us"] = used * 1e6 / max(result["requests"], 1)
    result["name"] = name
    return result


# ---- server-sent events -------------------------------------------------------------------

class EventServer:
    """A plain upstream that writes, on each /api/events stream, an event stamped with the wall
    clock in nanoseconds every `interval` seconds (chunked), `count` times, then ends."""

    def __init__(self, count, interval):
        self.count, self.interval = count, interval
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1024)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with conn:
            head = b""
            while b"\r\n\r\n" not in head:
                data = conn.recv(4096)
                if not data:
                    return
                head += data
            if not head.startswith(b"GET /api/events"):
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}")
                return
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                         b"Cache-Control: no-cache\r\nTransfer-Encoding: chunked\r\n\r\n")
            count = self.count if b"count=" not in head else int(re.search(rb"count=(\d+)", head).group(1))
            try:
                for _ in range(count):
                    event = b"data: %d\n\n" % time.time_ns()
                    conn.sendall(b"%x\r\n%s\r\n" % (len(event), event))
                    time.sleep(self.interval)
                conn.sendall(b"0\r\n\r\n")
            except OSError:
                pass


def relay_delays(port, host, count):
    """Reads one event stream and returns the delay of each event in microseconds."""
    conn = socket.create_connection(("127.0.0.1", port))
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    conn.sendall(f"GET /api/events?count={count} HTTP/1.1\r\nHost: {host}\r\n\r\n".encode())
    delays, pending = [], b""
    while len(delays) < count:
        data = conn.recv(65536)
        now = time.time_ns()
        if not data:
            break
        pending += data
        for stamp in re.findall(rb"data: (\d+)\n\n", pending):
            delays.append((now - int(stamp)) / 1000)
        pending = pending[pending.rfind(b"\n\n") + 2:] if b"\n\n" in pending else pending
    conn.close()
    return delays


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


# ---- memory per connection ----------------------------------------------------------------

def open_idle_connections(port, host, count):
    """Opens `count` keep-alive connections, each after one answered request, and keeps them."""
    conns = []
    request = f"GET /api/ping HTTP/1.1\r\nHost: {host}\r\n\r\n".encode()
    for _ in range(count):
        c = socket.create_connection(("127.0.0.1", port))
        c.sendall(request)
        answer = b""
        while b"\r\n\r\n" not in answer or not answer.rstrip().endswith(b"}"):
            answer += c.recv(4096)
        conns.append(c)
    return conns


def open_streams(port, host, count):
    conns = []
    request = f"GET /api/events?count=1000000 HTTP/1.1\r\nHost: {host}\r\n\r\n".encode()
    for _ in range(count):
        c = socket.create_connection(("127.0.0.1", port))
        c.sendall(request)
        data = b""
        while b"data: " not in data:
            data += c.recv(4096)
        conns.append(c)
    return conns


def memory_per(name, pids, opener, port, host, count):
    time.sleep(0.5)
    before = rss_kib(pids)
    conns = opener(port, host, count)
    time.sleep(1.0)
    after = rss_kib(pids)
    for c in conns:
        c.close()
    return (after - before) * 1024 / count


# ---- main -----------------------------------------------------------------------------------

def start_tormo(binary, base_url, cpu, folder):
    browser = os.path.join(folder, "browser.sh")
    opened = os.path.join(folder, "opened.txt")
    with open(browser, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s' \"$1\" > {opened}.part && mv {opened}.part {opened}\n")
    os.chmod(browser, 0o755)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TORMO_URL")}
    env["BROWSER"] = browser
    process = subprocess.Popen(["taskset", "-c", str(cpu), binary, "-url", base_url],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 30
    while not os.path.exists(opened):
        if time.time() > deadline or process.poll() is not None:
            raise RuntimeError("tormo did not start")
        time.sleep(0.05)
    port = int(open(opened).read().rsplit(":", 1)[1])
    os.remove(opened)
    return process, port


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tormo", default=os.path.join(ROOT, "build", "release", "tormo"))
    parser.add_argument("--before", help="an older tormo build, measured alongside")
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--connections", type=int, default=50)
    args = parser.parse_args()
    for tool in ("nginx", "wrk", "taskset"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (Debian: nginx-light wrk util-linux)")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    cpus = sorted(os.sched_getaffinity(0))
    server_cpu, load_cpu = cpus[0], cpus[-1]

    folder = tempfile.mkdtemp(prefix="tormo-bench-")
    up_port, nginx_proxy_port = free_port(), free_port()
    events = EventServer(count=400, interval=0.005)
    upstream = Nginx(folder, "upstream", f"""
  server {{
    listen 127.0.0.1:{up_port} reuseport backlog=4096;
    location / {{ default_type application/json; return 200 '{JSON_BODY}'; }}
  }}""", server_cpu)
    proxy = Nginx(folder, "proxy", f"""
  upstream pos {{ server 127.0.0.1:{up_port}; keepalive 64; }}
  upstream events {{ server 127.0.0.1:{events.port}; keepalive 64; }}
  server {{
    listen 127.0.0.1:{nginx_proxy_port} backlog=4096;
    location /api/events {{
      proxy_pass http://events; proxy_http_version 1.1; proxy_set_header Connection "";
      proxy_buffering off; proxy_read_timeout 1h;
    }}
    location / {{
      proxy_pass http://pos; proxy_http_version 1.1; proxy_set_header Connection "";
      proxy_set_header Host $http_host; proxy_buffering off;
    }}
  }}""", server_cpu)
    wait_port(up_port)
    wait_port(nginx_proxy_port)
    tormo, tormo_port = start_tormo(args.tormo, f"http://127.0.0.1:{up_port}", server_cpu, folder)
    tormo_events, tormo_events_port = start_tormo(args.tormo, f"http://127.0.0.1:{events.port}",
                                                  server_cpu, folder)
    tormo_host = f"127.0.0.1:{tormo_port}"
    nginx_host = f"127.0.0.1:{nginx_proxy_port}"
    older = []  # (process, port, events process, events port) of the --before build
    if args.before:
        p, port = start_tormo(args.before, f"http://127.0.0.1:{up_port}", server_cpu, folder)
        older.append(p)
        pe, eport = start_tormo(args.before, f"http://127.0.0.1:{events.port}", server_cpu, folder)
        older.append(pe)
        older_port, older_events_port = port, eport
    try:
        runs = [
            measure_load("direct", f"http://127.0.0.1:{up_port}/api/tables/12", upstream.pids(),
                         args.seconds, args.connections, load_cpu),
            measure_load("tormo", f"http://{tormo_host}/api/tables/12", [tormo.pid],
                         args.seconds, args.connections, load_cpu),
            measure_load("nginx", f"http://{nginx_host}/api/tables/12", proxy.pids(),
                         args.seconds, args.connections, load_cpu),
        ]
        if older:
            runs.append(measure_load("before", f"http://127.0.0.1:{older_port}/api/tables/12",
                                     [older[0].pid], args.seconds, args.connections, load_cpu))
        direct_delays = relay_delays(events.port, f"127.0.0.1:{events.port}", 400)
        tormo_delays = relay_delays(tormo_events_port, f"127.0.0.1:{tormo_events_port}", 400)
        nginx_delays = relay_delays(nginx_proxy_port, nginx_host, 400)
        older_delays = (relay_delays(older_events_port, f"127.0.0.1:{older_events_port}", 400)
                        if older else [])

        idle_count, stream_count = 1000, 200
        memory = {
            "tormo idle": memory_per("tormo", [tormo.pid], open_idle_connections, tormo_port,
                                     tormo_host, idle_count),
            "nginx idle": memory_per("nginx", proxy.pids(), open_idle_connections,
                                     nginx_proxy_port, nginx_host, idle_count),
            "tormo stream": memory_per("tormo", [tormo_events.pid], open_streams,
                                       tormo_events_port, f"127.0.0.1:{tormo_events_port}",
                                       stream_count),
            "nginx stream": memory_per("nginx", proxy.pids(), open_streams, nginx_proxy_port,
                                       nginx_host, stream_count),
        }
        if older:
            memory["before idle"] = memory_per("before", [older[0].pid], open_idle_connections,
                                               older_port, f"127.0.0.1:{older_port}", idle_count)
            memory["before stream"] = memory_per("before", [older[1].pid], open_streams,
                                                 older_events_port,
                                                 f"127.0.0.1:{older_events_port}", stream_count)
        tormo_idle_rss = rss_kib([tormo.pid])
    finally:
        for p in (tormo, tormo_events, *older):
            p.terminate()
            p.wait()
        upstream.stop()
        proxy.stop()
        shutil.rmtree(folder, ignore_errors=True)

    print(f"Small JSON GET, {args.connections} connections, {args.seconds} s, wrk on cpu {load_cpu}, "
          f"servers on cpu {server_cpu}")
    print(f"{'path':<8} {'req/s':>10} {'p50 ms':>8} {'p99 ms':>8} {'CPU us/req':>11} {'non-2xx':>8}")
    for r in runs:
        print(f"{r['name']:<8} {r['rps']:>10.0f} {r['p50']:>8.3f} {r['p99']:>8.3f} "
              f"{r['cpu_us']:>11.2f} {r['errors']:>8}")
    theirs = runs[2]
    for ours in [runs[1]] + runs[3:]:
        print()
        print(f"ratios {ours['name']}/nginx (goal):")
        print(f"  CPU per request   {ours['cpu_us'] / theirs['cpu_us']:.2f}  (<= 0.80)")
        print(f"  throughput        {ours['rps'] / theirs['rps']:.2f}  (>= 1.20)")
        print(f"  p50 latency       {ours['p50'] / theirs['p50']:.2f}")
        print(f"  p99 latency       {ours['p99'] / theirs['p99']:.2f}")
    print()
    print(f"SSE relay delay, {len(direct_delays)} events (us): "
          f"direct p50 {percentile(direct_delays, 50):.0f} p99 {percentile(direct_delays, 99):.0f}; "
          f"tormo p50 {percentile(tormo_delays, 50):.0f} p99 {percentile(tormo_delays, 99):.0f}; "
          f"nginx p50 {percentile(nginx_delays, 50):.0f} p99 {percentile(nginx_delays, 99):.0f}")
    print(f"  tormo p99 - direct p99 = {(percentile(tormo_delays, 99) - percentile(direct_delays, 99)) / 1000:.3f} ms "
          f"(goal <= 0.2 ms); nginx p99 - direct p99 = "
          f"{(percentile(nginx_delays, 99) - percentile(direct_delays, 99)) / 1000:.3f} ms")
    if older_delays:
        print(f"  before p50 {percentile(older_delays, 50):.0f} p99 {percentile(older_delays, 99):.0f}; "
              f"before p99 - direct p99 = "
              f"{(percentile(older_delays, 99) - percentile(direct_delays, 99)) / 1000:.3f} ms")
    print()
    print("memory per connection (bytes of RSS):")
    print(f"  idle keep-alive   tormo {memory['tormo idle']:>8.0f}   nginx {memory['nginx idle']:>8.0f}"
          f"   ratio {memory['tormo idle'] / max(memory['nginx idle'], 1):.2f}  (<= 1.00)")
    print(f"  open event stream tormo {memory['tormo stream']:>8.0f}   nginx {memory['nginx stream']:>8.0f}"
          f"   ratio {memory['tormo stream'] / max(memory['nginx stream'], 1):.2f}  (<= 1.00)")
    if older:
        print(f"  before: idle keep-alive {memory['before idle']:.0f}, "
              f"open event stream {memory['before stream']:.0f}")
    print(f"  tormo RSS after the run: {tormo_idle_rss} KiB")


if __name__ == "__main__":
    main()
