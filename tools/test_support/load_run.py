#!/usr/bin/env python3
"""Load run against the loopback host: clients call every command over the real files, send bad
requests, and one raster export runs all the time. Reports crashes, internal errors, latency per
command (p99 of the viewing calls), and the host's resident memory over time.

  tools/test_support/load_run.py [--build build-release] [--real-files DIR] [--clients 8] [--seconds 300]

Exits 1 when the host died, answered an internal error, took 500 ms or more at the 99th percentile of
the viewing calls, or grew its resident memory by more than a tenth over the run's second half (by
then the caches have filled)."""

import argparse
import http.client
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

VIEWING = {
    "get_document_info", "get_page_svg", "get_page_geometry", "get_page_geometry_bin", "get_layers",
    "get_page_names", "get_page_texts", "get_signatures", "measure_distance", "measure_area",
    "get_page_scale_factor", "set_layer_visibility",
}
INTERNAL = ("Erro interno", "O comando terminou sem resposta")


def percentile(values, fraction):
    if not values:
        return 0.0
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


class Host:
    def __init__(self, binary):
        self.process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        line = json.loads(self.process.stdout.readline())
        self.key = line["key"]
        parts = urllib.parse.urlsplit(line["url"])
        self.address = (parts.hostname, parts.port)
        self.origin = f"{parts.scheme}://{parts.netloc}"
        self.stderr = []
        threading.Thread(target=lambda: self.stderr.extend(self.process.stderr), daemon=True).start()

    def alive(self):
        return self.process.poll() is None

    def resident_mib(self):
        try:
            with open(f"/proc/{self.process.pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1]) / 1024
        except OSError:
            pass
        return 0.0

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Client:
    """One keep-alive connection; every call is timed and its outcome counted."""

    def __init__(self, host, stats):
        self.host = host
        self.stats = stats
        self.connection = None

    def raw(self, method, path, body, headers):
        for attempt in range(2):
            if self.connection is None:
                self.connection = http.client.HTTPConnection(*self.host.address, timeout=600)
            try:
                self.connection.request(method, path, body=body, headers=headers)
                response = self.connection.getresponse()
                return response.status, response.read()
            except (ConnectionError, http.client.HTTPException, OSError):
                self.connection.close()
                self.connection = None
                if attempt == 1 or not self.host.alive():
                    raise
        raise AssertionError("unreachable")

    def headers(self, key=None):
        return {"Host": f"{self.host.address[0]}:{self.host.address[1]}", "Origin": self.host.origin,
                "X-Tavro-Key": self.host.key if key is None else key, "Content-Type": "application/json"}

    def call(self, command, args=None, body=None, key=None, label=None):
        payload = body if body is not None else json.dumps(args or {})
        start = time.monotonic()
        try:
            status, data = self.raw("POST", "/__ipc/" + urllib.parse.quote(command), payload.encode(), self.headers(key))
        except (ConnectionError, http.client.HTTPException, OSError) as error:
            self.stats.record(label or command, time.monotonic() - start, "transport", str(error))
            return None
        took = time.monotonic() - start
        if status == 200:
            self.stats.record(label or command, took, "ok")
            if data[:1] in (b"{", b"[", b"n", b"t", b"f", b'"') or data[:1].isdigit():
                try:
                    return json.loads(data)
                except ValueError:
                    return data
            return data
        text = data.decode("utf-8", "replace")
        outcome = "internal" if text.startswith(INTERNAL) else "error"
        self.stats.record(label or command, took, outcome, text[:200])
        return None


class Stats:
    def __init__(self):
        self.lock = threading.Lock()
        self.times = {}
        self.outcomes = {}
        self.internal = []
        self.transport = []

    def record(self, command, seconds, outcome, text=""):
        with self.lock:
            self.times.setdefault(command, []).append(seconds)
            counts = self.outcomes.setdefault(command, {})
            counts[outcome] = counts.get(outcome, 0) + 1
            if outcome == "internal" and len(self.internal) < 50:
                self.internal.append(f"{command}: {text}")
            if outcome == "transport" and len(self.transport) < 50:
                self.transport.append(f"{command}: {text}")


def real_files(folder):
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.join(root, name) for name in sorted(names) if not name.endswith(".md")]
    return sorted(found)


def view_document(client, rng, doc, pages, files, scratch):
    """Every viewing and editing command on one open document."""
    for page in range(min(pages, 4)):
        at = {"docId": doc, "pageIndex": page}
        client.call("get_page_svg", at)
        client.call("get_page_geometry", {**at, "tolerance": rng.choice([0, 0.25, 0.5])})
        client.call("get_page_geometry_bin", {**at, "tolerance": rng.choice([0, 0.5, 1.0])})
        layers = client.call("get_layers", at)
        if isinstance(layers, list) and layers:
            name = layers[0].get("name", "") if isinstance(layers[0], dict) else str(layers[0])
            client.call("set_layer_visibility", {**at, "layerName": name, "visible": rng.random() < 0.5})
        client.call("get_page_scale_factor", at)
        client.call("measure_distance", {**at, "x1": 0, "y1": 0, "x2": rng.uniform(1, 500), "y2": rng.uniform(1, 500)})
        client.call("measure_area", {**at, "points": [[0, 0], [100, 0], [100, 80]]})
    client.call("get_document_info", {"docId": doc})
    client.call("get_page_names", {"docId": doc})
    client.call("get_page_texts", {"docId": doc})
    client.call("get_signatures", {"docId": doc})
    client.call("get_signature_info", {"docId": doc})
    client.call("verify_signatures", {"docId": doc})
    other = rng.choice(files)
    client.call("cmd_compare_get_two_documents", {"docAPath": other, "docBPath": rng.choice(files)})
    client.call("cmd_compare_get_document_pairs", {"docAPath": other, "docBPath": rng.choice(files)})
    client.call("cmd_compare_get_pages_svg", {"docAPath": other, "sheetAIdx": 0, "docBPath": other, "sheetBIdx": 0})
    client.call("cmd_compare_get_pages_geometry",
                {"docAPath": other, "sheetAIdx": 0, "docBPath": rng.choice(files), "sheetBIdx": 0, "tolerance": 0.5})
    out = os.path.join(scratch, f"{threading.get_ident()}-{rng.randrange(1 << 30)}")
    if rng.random() < 0.3:
        client.call("save_as_dwfx", {"docId": doc, "outputPath": out + ".dwfx"})
        client.call("verify_signatures", {"filePath": out + ".dwfx"})
        client.call("save_as_pdf", {"docId": doc, "outputPath": out + ".pdf", "pageIndices": [0]})
        client.call("export_pdf", {"docId": doc, "outputPath": out + "-v.pdf", "vectorial": True, "pageIndices": [0]})
        client.call("convert_to_dwfx", {"inputPath": other, "outputPath": out + "-c.dwfx"})
        client.call("sign_document", {"docId": doc, "outputPath": out + "-s.pdf", "pin": "0000"})
        for leftover in (".dwfx", ".pdf", "-v.pdf", "-c.dwfx", "-s.pdf"):
            try:
                os.remove(out + leftover)
            except OSError:
                pass
    if rng.random() < 0.2:
        client.call("rename_page", {"docId": doc, "pageIndex": 0, "newName": f"Folha {rng.randrange(100)}"})
        client.call("append_pages_from_file", {"docId": doc, "path": other})
        client.call("reorder_pages", {"docId": doc, "from": 0, "to": 1})
        client.call("remove_page", {"docId": doc, "index": 1})
        client.call("merge_documents", {"docIds": [doc, doc]})
    if rng.random() < 0.05:
        client.call("scan_folder_for_documents", {"folderPath": os.path.dirname(other)})
        client.call("list_smart_card_readers")
        client.call("list_certificates")


def bad_requests(client, rng, doc):
    """Calls the host must refuse cleanly."""
    choice = rng.randrange(12)
    if choice == 0:
        client.call("no_such_command", {}, label="bad:unknown command")
    elif choice == 1:
        client.call("get_page_svg", body="{not json", label="bad:not JSON")
    elif choice == 2:
        client.call("get_page_svg", {"docId": doc}, label="bad:missing argument")
    elif choice == 3:
        client.call("get_page_svg", {"docId": doc, "pageIndex": "x"}, label="bad:wrong type")
    elif choice == 4:
        client.call("get_page_svg", {"docId": doc, "pageIndex": 10 ** 9}, label="bad:page out of range")
    elif choice == 5:
        client.call("get_page_svg", {"docId": "x" * 100000, "pageIndex": 0}, label="bad:long docId")
    elif choice == 6:
        client.call("open_file", {"path": rng.choice(["/proc/self/mem", "/dev/zero", "/", "/nonexistent.dwfx"])},
                    label="bad:unreadable path")
    elif choice == 7:
        client.call("get_page_svg", {"docId": doc, "pageIndex": 0}, key="wrong", label="bad:wrong key")
    elif choice == 8:
        client.call("measure_distance", {"docId": doc, "pageIndex": 0, "x1": 1e308, "y1": -1e308, "x2": -1e308,
                                         "y2": 1e308}, label="bad:overflowing measure")
    elif choice == 9:
        client.call("merge_documents", {"docIds": [doc] * 5000}, label="bad:merge amplification")
    elif choice == 10:
        client.call("rename_page", {"docId": doc, "pageIndex": 0, "newName": "n" * 100000}, label="bad:long name")
    else:
        client.call("get_page_geometry", {"docId": doc, "pageIndex": -1, "tolerance": -5}, label="bad:negative")


def client_loop(host, stats, files, scratch, until, seed):
    rng = random.Random(seed)
    client = Client(host, stats)
    while time.monotonic() < until and host.alive():
        opened = client.call("open_file", {"path": rng.choice(files)})
        if isinstance(opened, dict) and "id" in opened:
            view_document(client, rng, opened["id"], int(opened.get("page_count", 1)), files, scratch)
            for _ in range(3):
                bad_requests(client, rng, opened["id"])
        else:
            bad_requests(client, rng, "")


def export_loop(host, stats, files, scratch, until):
    """One raster export at a time, all the run long."""
    client = Client(host, stats)
    rng = random.Random(7)
    pdfs = [f for f in files if f.endswith((".dwfx", ".pdf", ".dwf"))]
    while time.monotonic() < until and host.alive():
        opened = client.call("open_file", {"path": rng.choice(pdfs)})
        if not isinstance(opened, dict) or "id" not in opened:
            continue
        client.call("export_pdf", {"docId": opened["id"], "outputPath": os.path.join(scratch, "raster.pdf"),
                                   "dpi": 300, "vectorial": False, "pageIndices": [0]}, label="export_pdf (raster)")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(root, "build-release"))
    parser.add_argument("--real-files", default=os.path.join(root, "..", "shared", "real-files"))
    parser.add_argument("--clients", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=300)
    parser.add_argument("--sample-every", type=float, default=15)
    parser.add_argument("--viewing-p99-ms", type=float, default=500)
    parser.add_argument("--second-half-growth", type=float, default=0.10)
    options = parser.parse_args()

    files = real_files(options.real_files)
    if not files:
        print(f"no real files under {options.real_files}")
        return 2
    scratch = tempfile.mkdtemp(prefix="tavro-load-")
    host = Host(os.path.join(options.build, "app", "tavro-loopback-host"))
    stats = Stats()
    start = time.monotonic()
    until = start + options.seconds
    threads = [threading.Thread(target=client_loop, args=(host, stats, files, scratch, until, n))
               for n in range(options.clients)]
    threads.append(threading.Thread(target=export_loop, args=(host, stats, files, scratch, until)))
    for thread in threads:
        thread.start()
    memory = []
    while any(thread.is_alive() for thread in threads):
        memory.append((time.monotonic() - start, host.resident_mib()))
        for thread in threads:
            thread.join(timeout=options.sample_every / len(threads))
    crashed = not host.alive()
    exit_code = host.process.returncode
    if not crashed:
        memory.append((time.monotonic() - start, host.resident_mib()))
        host.stop()
    shutil.rmtree(scratch, ignore_errors=True)

    print(f"load run: {options.clients} clients + 1 raster export, {options.seconds:.0f} s, {len(files)} real files")
    print(f"{'command':40} {'calls':>7} {'ok':>6} {'err':>6} {'int':>4} {'p50 ms':>8} {'p99 ms':>8} {'max ms':>8}")
    for command in sorted(stats.times):
        times = stats.times[command]
        counts = stats.outcomes[command]
        print(f"{command:40} {len(times):7} {counts.get('ok', 0):6} {counts.get('error', 0):6} "
              f"{counts.get('internal', 0):4} {percentile(times, .5) * 1e3:8.1f} {percentile(times, .99) * 1e3:8.1f} "
              f"{max(times) * 1e3:8.1f}")
    viewing = [t for command, times in stats.times.items() if command in VIEWING for t in times]
    print(f"viewing calls: {len(viewing)}, p50 {percentile(viewing, .5) * 1e3:.1f} ms, "
          f"p99 {percentile(viewing, .99) * 1e3:.1f} ms, max {max(viewing, default=0) * 1e3:.1f} ms")
    print("host resident memory (s: MiB): " + ", ".join(f"{t:.0f}: {m:.0f}" for t, m in memory))
    print(f"internal errors: {sum(c.get('internal', 0) for c in stats.outcomes.values())}")
    for line in stats.internal:
        print("  " + line)
    print(f"transport failures: {sum(c.get('transport', 0) for c in stats.outcomes.values())}")
    for line in stats.transport[:10]:
        print("  " + line)
    print(f"host crashed: {'yes (exit ' + str(exit_code) + ')' if crashed else 'no'}")
    if crashed and host.stderr:
        print("host stderr:\n" + "".join(host.stderr[-20:]))
    growth = 0.0
    if memory:  # none when the host ended before its first sample
        halfway = min(memory, key=lambda sample: abs(sample[0] - options.seconds / 2))[1]
        growth = (memory[-1][1] - halfway) / halfway if halfway else 0.0
        print(f"resident memory over the second half: {halfway:.0f} -> {memory[-1][1]:.0f} MiB ({growth:+.1%})")
    faults = [fault for fault, found in (
        ("the host crashed", crashed),
        ("internal errors", any(c.get("internal", 0) for c in stats.outcomes.values())),
        (f"viewing p99 at or over {options.viewing_p99_ms:.0f} ms", percentile(viewing, .99) * 1e3 >= options.viewing_p99_ms),
        (f"memory grew over {options.second_half_growth:.0%} in the second half", growth > options.second_half_growth),
    ) if found]
    print("failed: " + "; ".join(faults) if faults else "passed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
