#!/usr/bin/env python3
"""Runs a command and prints what it printed on standard output (one line),
then its wall time and its processor time (user and system, of every thread
and every process it waited for) in milliseconds.

usage: process_time.py COMMAND [ARGUMENT...]
"""
import os
import subprocess
import sys
import time

start = time.perf_counter()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE)
out = child.stdout.read().decode().split()
_, status, usage = os.wait4(child.pid, 0)
wall = (time.perf_counter() - start) * 1000
child.returncode = os.waitstatus_to_exitcode(status)
print(" ".join(out + [f"{wall:.0f}", f"{(usage.ru_utime + usage.ru_stime) * 1000:.0f}"]))
sys.exit(child.returncode)
