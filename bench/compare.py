#!/usr/bin/env python3
"""Times two shell commands in turn (ours, then the peer's), several runs
after a warm-up, and prints the median wall times and the median of the
pair-by-pair ratios ours/peer. A `--before` command runs before every timed
run of either (to drop a previous copy, say) and is not timed.

usage: compare.py [-n RUNS] [--before CMD] 'OUR COMMAND' 'PEER COMMAND'
"""
import argparse
import statistics
import subprocess
import time


def timed(cmd, before):
    if before:
        subprocess.run(before, shell=True, check=True)
    start = time.perf_counter()
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=7)
    parser.add_argument("--before", default="")
    parser.add_argument("ours")
    parser.add_argument("peer")
    args = parser.parse_args()
    timed(args.ours, args.before)
    timed(args.peer, args.before)
    ours, peer, ratios = [], [], []
    for _ in range(args.n):
        a = timed(args.ours, args.before)
        b = timed(args.peer, args.before)
        ours.append(a)
        peer.append(b)
        ratios.append(a / b)
    print(f"ours  median {statistics.median(ours)*1000:9.1f} ms  (min {min(ours)*1000:.1f}, max {max(ours)*1000:.1f})")
    print(f"peer  median {statistics.median(peer)*1000:9.1f} ms  (min {min(peer)*1000:.1f}, max {max(peer)*1000:.1f})")
    print(f"ratio ours/peer median {statistics.median(ratios):.3f}  (min {min(ratios):.3f}, max {max(ratios):.3f})")


if __name__ == "__main__":
    main()
