#!/usr/bin/env python3
"""Every command on the hostile DWF, DWFx and PDF files through bin/tavro-ipc, one client.

Each command runs first on a fresh host (open_file, then that command on the first sheet), so none
takes over work an earlier one did; the wall time, the host's CPU time (all threads) and its peak
memory (VmHWM) are taken per command. Given several builds, their runs alternate; medians are printed
with the load average, since figures are only comparable at a similar load. A command that answers
an error is shown with "(err)".

Usage: bench/hostile_ipc.py [--build DIR]... [--runs N] [--only SUBSTRING]
"""

import argparse
import json
import os
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
HOSTILE = ROOT.parent / "shared" / "hostile"
TICKS = os.sysconf("SC_CLK_TCK")


def commands(doc, out_dir):
    first = {"docId": doc, "pageIndex": 0}
    return {
        "get_page_svg": first,
        "get_page_geometry": {**first, "tolerance": 0},
        "get_page_geometry_bin": {**first, "tolerance": 0.5},
        "get_page_texts": {"docId": doc},
        "get_layers": first,
        "get_page_names": {"docId": doc},
        "save_as_pdf": {"docId": doc, "outputPath": str(out_dir / "out.pdf")},
        "save_as_dwfx": {"docId": doc, "outputPath": str(out_dir / "out.dwfx")},
    }


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def peak_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


class Host:
    def __init__(self, build):
        self.process = subprocess.Popen([str(Path(build) / "bin" / "tavro-ipc")], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def call(self, command, args):
        cpu = cpu_seconds(self.process.pid)
        start = time.perf_counter()
        self.process.stdin.write(json.dumps({"cmd": command, "args": args}) + "\n")
        self.process.stdin.flush()
        answer = self.read_line()
        wall = time.perf_counter() - start
        return json.loads(answer), wall * 1e3, (cpu_seconds(self.process.pid) - cpu) * 1e3

    def read_line(self):
        """The answer line, read in large pieces straight from the pipe: read a buffer at a time, an
        answer of hundreds of megabytes costs this reader seconds, which would count as the host's."""
        pieces = []
        while not pieces or not pieces[-1].endswith(b"\n"):
            piece = os.read(self.process.stdout.fileno(), 1 << 20)
            if not piece:
                break
            pieces.append(piece)
        return b"".join(pieces)

    def close(self):
        peak = peak_mib(self.process.pid)
        self.process.stdin.close()
        self.process.wait()
        return peak


def run_file(build, path, out_dir, only_command=None):
    """{command: (wall_ms, cpu_ms, peak_mib)} of one round."""
    results = {}
    host = Host(build)
    opened, wall, cpu = host.call("open_file", {"path": str(path)})
    results["open_file" if "ok" in opened else "open_file (err)"] = (wall, cpu, host.close())
    if "ok" not in opened:
        return results
    for command in commands("", out_dir):
        if only_command and command != only_command:
            continue
        host = Host(build)
        reopened, _, _ = host.call("open_file", {"path": str(path)})
        answer, wall, cpu = host.call(command, commands(reopened["ok"]["id"], out_dir)[command])
        # An error answer is timed too, but must not pass for the work done.
        results[command if "err" not in answer else command + " (err)"] = (wall, cpu, host.close())
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", action="append")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", default="")
    parser.add_argument("--command")
    options = parser.parse_args()
    builds = options.build or [str(ROOT / "build-release")]
    candidates = [*HOSTILE.iterdir(), *(HOSTILE / "pdf").iterdir()]
    files = sorted(p for p in candidates if p.suffix in (".dwf", ".dwfx", ".pdf") and options.only in p.name)
    print(f"load average before: {os.getloadavg()}")
    table = {}
    with tempfile.TemporaryDirectory() as out:
        for _ in range(options.runs):
            for path in files:
                for build in builds:
                    for command, figures in run_file(build, path, Path(out), options.command).items():
                        table.setdefault((path.name, command, build), []).append(figures)
    print(f"load average after: {os.getloadavg()}")
    print(f"{'file':42} {'command':22} {'build':28} {'wall ms':>9} {'cpu ms':>9} {'peak MiB':>9}")
    for (name, command, build), runs in table.items():
        wall, cpu, peak = (statistics.median(f[k] for f in runs) for k in range(3))
        print(f"{name:42} {command:22} {Path(build).name:28} {wall:9.0f} {cpu:9.0f} {peak:9.0f}")


if __name__ == "__main__":
    main()
