#!/usr/bin/env python3
"""Times two shell commands (ours and the peer's) in pairs, and prints the
median wall times and the median of the pair-by-pair ratios ours/peer.

Fair to both: each is run once untimed first (warming the file cache and
the program's pages alike); the order within a pair alternates (ours-peer,
then peer-ours: ABBA), so neither always runs on the caches the other just
left; `--before` runs ahead of every run of either and is not timed; the
`--check-*` commands run after each run, untimed, and a run whose output
they refuse stops the comparison (a fast wrong answer is no result).

usage: compare.py [-n PAIRS] [--before CMD] [--check-ours CMD] [--check-peer CMD]
                  'OUR COMMAND' 'PEER COMMAND'
"""
import argparse
import statistics
import subprocess
import sys
import time


def run(cmd, before, check, label):
    if before:
        subprocess.run(before, shell=True, check=True)
    start = time.perf_counter()
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if check and subprocess.run(check, shell=True).returncode != 0:
        sys.exit(f"compare.py: the {label} run's output is wrong (check: {check})")
    return elapsed


def describe(name, values):
    ms = [v * 1000 for v in values]
    return f"{name}  median {statistics.median(ms):9.1f} ms  (min {min(ms):.1f}, max {max(ms):.1f})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=7, help="timed pairs")
    parser.add_argument("--before", default="")
    parser.add_argument("--check-ours", default="")
    parser.add_argument("--check-peer", default="")
    parser.add_argument("ours")
    parser.add_argument("peer")
    args = parser.parse_args()
    ours_run = lambda: run(args.ours, args.before, args.check_ours, "ours")
    peer_run = lambda: run(args.peer, args.before, args.check_peer, "peer")
    ours_run()
    peer_run()
    ours, peer, ratios = [], [], []
    for i in range(args.n):
        if i % 2 == 0:
            a = ours_run()
            b = peer_run()
        else:
            b = peer_run()
            a = ours_run()
        ours.append(a)
        peer.append(b)
        ratios.append(a / b)
    print(describe("ours", ours))
    print(describe("peer", peer))
    print(f"ratio ours/peer median {statistics.median(ratios):.3f}  "
          f"(min {min(ratios):.3f}, max {max(ratios):.3f}, {args.n} pairs ABBA)")


if __name__ == "__main__":
    main()
