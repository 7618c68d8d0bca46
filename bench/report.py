#!/usr/bin/env python3
"""Prints one line per benchmark figure, each a ratio (or rate) beside its
goal, from the JSON output of qor_bench_extract (one file per run, each
named by the cores it ran on) and of qor_bench_index.

    report.py <index.json> <label>=<extract.json> [<label>=<extract.json> ...]
"""
import json
import re
import sys


def load(path):
    runs = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit("report.py: %s failed: %s" % (b["name"], b.get("error_message", "")))
        if b.get("run_type") == "aggregate":
            continue
        # Without the suffixes Google Benchmark adds ("/real_time", "/iterations:1").
        runs.setdefault(re.sub(r"(/real_time|/iterations:\d+)+$", "", b["run_name"]), []).append(b)
    return runs


# Of repeated runs the fastest counts: on a shared machine other work only
# ever adds time. Peak memory takes the largest of the runs.
def fastest(runs, name):
    return min(b["real_time"] for b in runs[name])


def largest(runs, name, counter):
    return max(b[counter] for b in runs[name])


def ratio_line(runs, label, slow, fast, goal):
    if slow not in runs or fast not in runs:
        print(f"{label}: not measured")
        return
    print(f"{label}: {fastest(runs, slow) / fastest(runs, fast):.2f} ({goal})")


def extraction_report(label, runs):
    threads = {v: int(largest(runs, "Extract/" + v, "decode_threads"))
               for v in ("none", "zlib", "bzip2", "zlib-aes") if "Extract/" + v in runs}
    print(f"== {label}; decoding threads per backup: " + ", ".join(f"{v} {n}" for v, n in threads.items()))
    ratio_line(runs, "unzip / ours, zlib", "Unzip/zlib", "Extract/zlib", "goal >= 3.0")
    ratio_line(runs, "bsdtar / ours, zlib", "Bsdtar/zlib", "Extract/zlib", "goal >= 2.0")
    if "Lbzip2/bzip2" in runs:
        n = int(largest(runs, "Lbzip2/bzip2", "decode_threads"))
        ratio_line(runs, f"lbzip2 -d -n {n} | tar / ours, bzip2", "Lbzip2/bzip2", "Extract/bzip2", "goal >= 1.0")
    for v in ("bzip2", "zlib", "zlib-aes", "none"):
        goal = "goal >= 3.0 on 4 cores" if v == "bzip2" else "no goal"
        ratio_line(runs, f"ours on one thread / ours with the pool, {v}", "ExtractOneThread/" + v,
                   "Extract/" + v, goal)
    ratio_line(runs, "ours through the filters alone / ours on one thread, zlib (libdeflate's gain)",
               "ExtractFilters/zlib", "ExtractOneThread/zlib", "no goal")
    for v in ("none", "zlib", "bzip2", "zlib-aes"):
        ratio_line(runs, f"ours / the codec alone on one thread, {v}", "Extract/" + v, "CodecAlone/" + v,
                   "no goal")
    ratio_line(runs, "verify / reading the file once", "Verify/zlib", "ReadFile/zlib", "goal <= 1.0")
    for name in sorted(n for n in runs if n.startswith("PeakMemory/")):
        mib = largest(runs, name, "peak_above_baseline_kib") / 1024
        print(f"peak memory above the baseline, {name.split('/', 1)[1]}: {mib:.1f} MiB (goal <= 32)")


def index_report(runs):
    print("== item index (one thread)")
    first = largest(runs, "IndexLoad/records_first_in_process", "records_per_s")
    print(f"first index load of a process: {first:.0f} records/s (goal >= 4000000)")
    print(f"index loads after the first: {largest(runs, 'IndexLoad/records', 'records_per_s'):.0f} records/s")
    ratio_line(runs, "index one folder / spread over 1000 folders", "IndexLoad/one_folder",
               "IndexLoad/spread_folders", "goal <= 1.5")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    for arg in sys.argv[2:]:
        label, path = arg.split("=", 1)
        extraction_report(label, load(path))
    index_report(load(sys.argv[1]))


if __name__ == "__main__":
    main()
