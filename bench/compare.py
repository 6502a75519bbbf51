#!/usr/bin/env python3
"""Times shell commands (ours and one or more peers) in rounds, and prints
each one's median wall time and processor time (user and system, its
children's included) and the medians of the round-by-round ratios
ours/peer.

Fair to all: each is run once untimed first (warming the file cache and
the program's pages alike); the order within a round alternates (ours
first, then ours last: ABBA with one peer), so none always runs on the
caches another just left; `--before` runs ahead of every run and is not
timed; the `--check-*` commands run after each run, untimed, and a run
whose output they refuse stops the comparison (a fast wrong answer is no
result). `--files N` adds the processor time per item (N of them a run);
`--busy K` runs the whole comparison beside K busy processes, as on a
machine that has other work to do.

usage: compare.py [-n ROUNDS] [--before CMD] [--check-ours CMD] [--files N] [--busy K]
                  [--check-peer CMD]... [--name NAME]...
                  'OUR COMMAND' 'PEER COMMAND' ['PEER COMMAND'...]
--check-peer and --name go with the peers in their order (a single
--check-peer serves every peer); a peer without a name is "peer N".
"""
import argparse
import os
import resource
import signal
import statistics
import subprocess
import sys
import time


def run(cmd, before, check, label):
    if before:
        subprocess.run(before, shell=True, check=True)
    used = processor()
    start = time.perf_counter()
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    used = processor() - used
    if check and subprocess.run(check, shell=True).returncode != 0:
        sys.exit(f"compare.py: the {label} run's output is wrong (check: {check})")
    return elapsed, used


def processor():
    """The processor time of every child waited for so far, in seconds."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def describe(name, values, files):
    wall = [v[0] * 1000 for v in values]
    cpu = [v[1] * 1000 for v in values]
    line = (f"{name:12s} median {statistics.median(wall):9.1f} ms  (min {min(wall):.1f}, max {max(wall):.1f}); "
            f"processor {statistics.median(cpu):.1f} ms")
    if files:
        line += f", {statistics.median(cpu) * 1000 / files:.1f} us a file"
    return line


def busy(count):
    """Processes that keep a processor busy each until they are killed."""
    return [subprocess.Popen(["sh", "-c", "yes >/dev/null"], start_new_session=True)
            for _ in range(count)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=7, help="timed rounds")
    parser.add_argument("--before", default="")
    parser.add_argument("--check-ours", default="")
    parser.add_argument("--check-peer", action="append", default=[])
    parser.add_argument("--name", action="append", default=[])
    parser.add_argument("--files", type=int, default=0, help="items a run handles")
    parser.add_argument("--busy", type=int, default=0, help="busy processes beside the runs")
    parser.add_argument("ours")
    parser.add_argument("peers", nargs="+")
    args = parser.parse_args()
    peers = args.peers
    checks = args.check_peer * len(peers) if len(args.check_peer) == 1 else args.check_peer
    if len(checks) not in (0, len(peers)):
        sys.exit("compare.py: give one --check-peer, or one for each peer")
    checks = checks or [""] * len(peers)
    names = args.name + [f"peer {i + 1}" for i in range(len(args.name), len(peers))]

    commands = [(args.ours, args.check_ours, "ours")] + list(zip(peers, checks, names))
    timed = lambda k: run(commands[k][0], args.before, commands[k][1], commands[k][2])
    others = busy(args.busy)
    try:
        for k in range(len(commands)):
            timed(k)
        times = [[] for _ in commands]
        order = list(range(len(commands)))
        for i in range(args.n):
            for k in (order if i % 2 == 0 else reversed(order)):
                times[k].append(timed(k))
    finally:
        for process in others:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait()
    if args.busy:
        print(f"beside {args.busy} busy processes")
    print(describe("ours", times[0], args.files))
    for k in range(1, len(commands)):
        print(describe(names[k - 1], times[k], args.files))
    for k in range(1, len(commands)):
        for what, i in (("", 0), (" processor", 1)):
            ratios = [a[i] / b[i] for a, b in zip(times[0], times[k]) if b[i] > 0]
            print(f"ratio ours/{names[k - 1]}{what} median {statistics.median(ratios):.3f}  "
                  f"(min {min(ratios):.3f}, max {max(ratios):.3f}, {args.n} rounds, order alternating)")


if __name__ == "__main__":
    main()
