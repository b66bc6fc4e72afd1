#!/usr/bin/env python3
"""Times two commands against each other in alternating order and prints one table row.

Each pair runs the two sides in turn, the first side swapping from pair to pair (A B, B A, A B,
...), so neither side always gets the warmer cache or the quieter moment. The first pair is a
warm-up and is dropped. A preparation command (untimed) runs before every timed command, e.g. to
recreate the files a destructive command changes. For every side the row shows the median and
the range (min-max) of the wall times, the ratio of the medians with the range of the per-pair
ratios, and the peak memory (max RSS) of its runs.

Usage: abba.py --label TEXT --ours CMD --ref CMD [--prep CMD] [--pairs N] [--note TEXT]
               [--table FILE] [--unit ms|s]
The row is printed and, with --table, appended to FILE (a Markdown table the README is pasted from).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(cmd):
    """Runs a shell command; returns (seconds, peak resident MiB). Fails loudly on an error.

    The peak comes from /usr/bin/time: a process forked from this Python one would carry the
    interpreter's own peak across its exec."""
    with tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name, "bash", "-c", cmd],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              check=False)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit(f"command failed ({done.returncode}): {cmd}")
        return elapsed, int(peak.read().split()[-1]) / 1024.0


def run(cmd, prep):
    if prep:
        subprocess.run(["bash", "-c", prep], check=True, stdout=subprocess.DEVNULL)
    return timed(cmd)


def fmt(values, unit):
    scale = 1000.0 if unit == "ms" else 1.0
    digits = 0 if unit == "ms" else 2
    med, lo, hi = statistics.median(values), min(values), max(values)
    return f"{med * scale:.{digits}f} ({lo * scale:.{digits}f}-{hi * scale:.{digits}f}) {unit}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--label", required=True)
    ap.add_argument("--ours", required=True)
    ap.add_argument("--ref", required=True)
    ap.add_argument("--prep", default="")
    ap.add_argument("--pairs", type=int, default=int(os.environ.get("PAIRS", "7")))
    ap.add_argument("--note", default="")
    ap.add_argument("--table", default="")
    ap.add_argument("--unit", default="ms", choices=["ms", "s"])
    args = ap.parse_args()

    ours, ref, ratios, peak_ours, peak_ref = [], [], [], [], []
    for pair in range(args.pairs + 1):  # pair 0 is the warm-up
        order = ["ours", "ref"] if pair % 2 == 0 else ["ref", "ours"]
        got = {}
        for side in order:
            got[side] = run(args.ours if side == "ours" else args.ref, args.prep)
        if pair == 0:
            continue
        ours.append(got["ours"][0])
        ref.append(got["ref"][0])
        ratios.append(got["ours"][0] / got["ref"][0])
        peak_ours.append(got["ours"][1])
        peak_ref.append(got["ref"][1])

    ratio = statistics.median(ours) / statistics.median(ref)
    row = (f"| {args.label} | {fmt(ours, args.unit)} | {fmt(ref, args.unit)} | "
           f"{ratio:.2f} ({min(ratios):.2f}-{max(ratios):.2f}) | "
           f"{max(peak_ours):.1f} / {max(peak_ref):.1f} | {args.note} |")
    print(row, flush=True)
    if args.table:
        with open(args.table, "a", encoding="utf-8") as table:
            table.write(row + "\n")


if __name__ == "__main__":
    main()
