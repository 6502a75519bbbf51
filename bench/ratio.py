#!/usr/bin/env python3
"""Reads lines of paired figures in milliseconds and prints, for each
measure, the medians and the median of the line-by-line ratios ours/peer.
A line holds our figures for every measure, then the peer's.

usage: ratio.py MEASURE... < lines    (e.g. ratio.py wall cpu)
"""
import statistics
import sys

measures = sys.argv[1:]
k = len(measures)
rows = [list(map(float, line.split())) for line in sys.stdin if line.strip()]
for i, name in enumerate(measures):
    ours = [r[i] for r in rows]
    peer = [r[k + i] for r in rows]
    ratios = [a / b for a, b in zip(ours, peer) if b > 0]
    print(f"{name}: ours median {statistics.median(ours):.0f} ms, peer median {statistics.median(peer):.0f} ms, "
          f"ratio median {statistics.median(ratios):.3f} (min {min(ratios):.3f}, max {max(ratios):.3f})")
