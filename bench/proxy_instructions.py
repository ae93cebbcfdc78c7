#!/usr/bin/env python3
"""Instructions and heap allocations per proxied request, counted under valgrind.

Wall time and CPU time move with the machine's load; these counts do not. Each build runs
twice under callgrind (instructions) and twice under memcheck (allocations): once answering
SHORT requests and once LONG, all on one keep-alive connection to /api/tables/12, against the
same nginx upstream as proxy_bench.py. (LONG - SHORT) / (LONG - SHORT requests) leaves out
start-up and shutdown, so the figure is the cost of one more request.

Usage: python3 bench/proxy_instructions.py [--tormo build/release/tormo] [--before OLDER_TORMO]
                                           [--short 200] [--long 1200]
Needs valgrind and nginx (Debian: valgrind nginx-light).
"""
import argparse
import os
import re
import socket
import stat
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proxy_bench import JSON_BODY, ROOT, Nginx, free_port, start_tormo, wait_port  # noqa: E402


def under_valgrind(folder, binary, tool, out):
    """A script that starts `binary` under valgrind's `tool`, writing its report to `out`."""
    wrapper = os.path.join(folder, f"valgrind-{tool}.sh")
    # %p: a child forked to open the browser writes a report of its own, left aside below.
    flags = {"callgrind": f"--callgrind-out-file={out}.%p",
             "memcheck": f"--leak-check=no --log-file={out}.%p"}[tool]
    with open(wrapper, "w") as f:
        f.write(f"#!/bin/sh\nexec valgrind --tool={tool} {flags} {binary} \"$@\"\n")
    os.chmod(wrapper, os.stat(wrapper).st_mode | stat.S_IEXEC)
    return wrapper


def call(port, count):
    """Sends `count` GETs one after another on one keep-alive connection, reading each answer."""
    request = f"GET /api/tables/12 HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode()
    with socket.create_connection(("127.0.0.1", port)) as c:
        pending = b""
        for _ in range(count):
            c.sendall(request)
            while True:
                head_end = pending.find(b"\r\n\r\n")
                if head_end >= 0:
                    length = int(re.search(rb"(?i)content-length: *(\d+)", pending[:head_end])[1])
                    if len(pending) >= head_end + 4 + length:
                        pending = pending[head_end + 4 + length:]
                        break
                data = c.recv(65536)
                if not data:
                    raise RuntimeError("the proxy closed the connection")
                pending += data


def count_one(folder, binary, tool, upstream_url, requests, cpu):
    out = os.path.join(folder, f"{tool}-{requests}.out")
    process, port = start_tormo(under_valgrind(folder, binary, tool, out), upstream_url, cpu,
                                folder)
    try:
        call(port, requests)
    finally:
        process.terminate()
        process.wait()
    pattern = r"^summary: (\d+)" if tool == "callgrind" else r"total heap usage: ([\d,]+) allocs"
    counts = []
    for name in os.listdir(folder):
        if name.startswith(os.path.basename(out) + "."):
            found = re.search(pattern, open(os.path.join(folder, name)).read(), re.M)
            counts.append(int(found[1].replace(",", "")) if found else 0)
            os.remove(os.path.join(folder, name))
    return max(counts)  # the launcher's own: the forked child's is a few hundred


def per_request(folder, binary, tool, upstream_url, short, long, cpu):
    low = count_one(folder, binary, tool, upstream_url, short, cpu)
    high = count_one(folder, binary, tool, upstream_url, long, cpu)
    return (high - low) / (long - short)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tormo", default=os.path.join(ROOT, "build", "release", "tormo"))
    parser.add_argument("--before", help="an older tormo build, counted alongside")
    parser.add_argument("--short", type=int, default=200)
    parser.add_argument("--long", type=int, default=1200)
    args = parser.parse_args()
    cpu = sorted(os.sched_getaffinity(0))[0]
    folder = tempfile.mkdtemp(prefix="tormo-instructions-")
    up_port = free_port()
    upstream = Nginx(folder, "upstream", f"""
  server {{
    listen 127.0.0.1:{up_port} reuseport backlog=4096;
    location / {{ default_type application/json; return 200 '{JSON_BODY}'; }}
  }}""", cpu)
    wait_port(up_port)
    builds = [("tormo", args.tormo)] + ([("before", args.before)] if args.before else [])
    try:
        rows = {}
        for name, binary in builds:
            rows[name] = [per_request(folder, os.path.abspath(binary), tool,
                                      f"http://127.0.0.1:{up_port}", args.short, args.long, cpu)
                          for tool in ("callgrind", "memcheck")]
    finally:
        upstream.stop()
    print(f"per proxied GET ({args.long} - {args.short} requests, one keep-alive connection):")
    print(f"  {'build':8} {'instructions':>13} {'allocations':>12}")
    for name, (instructions, allocations) in rows.items():
        print(f"  {name:8} {instructions:13,.0f} {allocations:12.1f}")
    if "before" in rows:
        ratio = [a / b for a, b in zip(rows["tormo"], rows["before"])]
        print(f"  tormo/before: instructions {ratio[0]:.3f}, allocations {ratio[1]:.3f}")


if __name__ == "__main__":
    main()
