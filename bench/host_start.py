#!/usr/bin/env python3
"""Start and end of the headless host: time to its first answer and from the end of its input to exit.

Each run starts bin/tavro-ipc, asks one trivial question (get_document_info of an unknown id) and
times its answer from the start of the process; then opens a small DWFx and asks the geomBin of its
first sheet; then closes standard input and times the exit. Also counts the shared libraries mapped at
the first answer and after the open, and the CPU time of the whole process. Prints medians; the load
average is printed too, since the figures are only comparable on a machine of similar load. Given
several builds (say the commit before a change and the change), their runs alternate.

Usage: bench/host_start.py [--build DIR]... [--runs N] [--file DWFX]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_FILE = ROOT.parent / "shared" / "real-files" / "dwfx-tyrannosaurus.dwfx"


def mapped_libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return len({line.split()[-1] for line in maps if ".so" in line.rsplit("/", 1)[-1]})


def one_run(ipc, drawing):
    start = time.perf_counter()
    host = subprocess.Popen([str(ipc)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def call(cmd, **args):
        host.stdin.write(json.dumps({"cmd": cmd, "args": args}) + "\n")
        host.stdin.flush()
        return json.loads(host.stdout.readline())

    call("get_document_info", docId="none")
    first = time.perf_counter() - start
    libraries_at_start = mapped_libraries(host.pid)
    opened = time.perf_counter()
    info = call("open_file", path=str(drawing))
    if "ok" not in info:
        sys.exit(f"open_file failed: {info}")
    call("get_page_geometry_bin", docId=info["ok"]["id"], pageIndex=0, tolerance=0.5)
    open_and_sheet = time.perf_counter() - opened
    libraries_after_open = mapped_libraries(host.pid)
    end = time.perf_counter()
    host.stdin.close()
    _, status, usage = os.wait4(host.pid, 0)  # reaped here for its CPU time; Popen is told the code
    exit_time = time.perf_counter() - end
    host.returncode = os.waitstatus_to_exitcode(status)
    if host.returncode != 0:
        sys.exit(f"tavro-ipc exited with {host.returncode}")
    cpu = usage.ru_utime + usage.ru_stime
    return first, open_and_sheet, exit_time, cpu, libraries_at_start, libraries_after_open


def load():
    return "/".join(f"{value:.2f}" for value in os.getloadavg())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", action="append", help="build tree holding bin/tavro-ipc (repeat to alternate)")
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--file", default=str(DEFAULT_FILE), help="the small DWFx to open")
    options = parser.parse_args()
    hosts = [Path(build) / "bin" / "tavro-ipc" for build in options.build or [str(ROOT / "build-release")]]
    for ipc in hosts:
        if not ipc.exists():
            sys.exit(f"{ipc} is missing: build it first (-DCMAKE_BUILD_TYPE=Release)")
    drawing = Path(options.file)
    if not drawing.exists():
        sys.exit(f"no drawing at {drawing}")

    print(f"load before: {load()}  ({os.cpu_count()} cores, {options.runs} runs, {drawing.name})")
    for ipc in hosts:
        one_run(ipc, drawing)  # warm-up: the page cache
    runs = {ipc: [] for ipc in hosts}
    for _ in range(options.runs):
        for ipc in hosts:
            runs[ipc].append(one_run(ipc, drawing))
    for ipc in hosts:
        first, opened, ended, cpu, at_start, after_open = zip(*runs[ipc])
        print(ipc)
        print(f"  start to first answer     {statistics.median(first) * 1000:8.1f} ms  (min {min(first) * 1000:.1f})")
        print(f"  open_file + first geomBin {statistics.median(opened) * 1000:8.1f} ms  (min {min(opened) * 1000:.1f})")
        print(f"  end of input to exit      {statistics.median(ended) * 1000:8.1f} ms  (max {max(ended) * 1000:.1f})")
        print(f"  CPU time of the process   {statistics.median(cpu) * 1000:8.1f} ms  (min {min(cpu) * 1000:.1f})")
        print(f"  shared libraries mapped   {max(at_start)} at the first answer, {max(after_open)} after the open")
    print(f"load after: {load()}")


if __name__ == "__main__":
    main()
