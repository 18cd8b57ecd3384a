#!/usr/bin/env python3
"""Process start, timed from outside: one build's game against another's, in turns (A B A B ...).

    bench/startup/compare_start.py NEW_BINARY OLD_BINARY [-n RUNS] [--cpu N]

Each run is a whole process, `BINARY --headless --mute --frames 1 --data-dir DIR` with a fresh data
folder, so start-up, the first frame and the exit are all in it. Wall time is read around the child;
cpu is the child's own user + system time. Pairing the runs keeps the ratio meaningful while the
machine's speed drifts; quote the medians.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def run_once(binary, cpu):
    folder = tempfile.mkdtemp(prefix="zorb-start-")
    try:
        command = [binary, "--headless", "--mute", "--frames", "1", "--data-dir", folder]
        if cpu is not None:
            command = ["taskset", "-c", str(cpu)] + command
        start = time.perf_counter()
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        if status != 0:
            raise SystemExit(f"{binary} exited with status {status}")
        return wall, usage.ru_utime + usage.ru_stime
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("new")
    parser.add_argument("old")
    parser.add_argument("-n", "--runs", type=int, default=31)
    parser.add_argument("--cpu", type=int, help="pin both to this processor (taskset)")
    args = parser.parse_args()
    run_once(args.new, args.cpu)  # warm the page cache for both
    run_once(args.old, args.cpu)
    a, b = [], []
    for _ in range(args.runs):
        a.append(run_once(args.new, args.cpu))
        b.append(run_once(args.old, args.cpu))
    for i, what in enumerate(("wall", "cpu")):
        na, nb = [x[i] for x in a], [x[i] for x in b]
        pairs = statistics.median(x / y for x, y in zip(na, nb))
        print(f"{what:4}  new {statistics.median(na) * 1e3:7.2f} ms  old {statistics.median(nb) * 1e3:7.2f} ms"
              f"  new/old {statistics.median(na) / statistics.median(nb):.3f} (pairs {pairs:.3f})")


if __name__ == "__main__":
    main()
