#!/usr/bin/env python3
"""Prints one line per benchmark figure, each a ratio (or rate) beside its
goal, from the JSON output of qor_bench_extract and qor_bench_index.

    report.py <extract.json> <index.json>
"""
import json
import re
import sys


def main():
    runs = {}
    for path in sys.argv[1:]:
        for b in json.load(open(path))["benchmarks"]:
            if b.get("error_occurred"):
                sys.exit("report.py: %s failed: %s" % (b["name"], b.get("error_message", "")))
            if b.get("run_type") == "aggregate":
                continue
            # Without the suffixes Google Benchmark adds ("/real_time", "/iterations:1").
            runs.setdefault(re.sub(r"(/real_time|/iterations:\d+)+$", "", b["run_name"]), []).append(b)

    # Of repeated runs the fastest counts: on a shared machine other work
    # only ever adds time. Peak memory takes the largest of the runs.
    def t(name):
        return min(b["real_time"] for b in runs[name])

    def most(name, counter):
        return max(b[counter] for b in runs[name])

    for variant, goal in (("none", 1.10), ("zlib", 1.10), ("bzip2", 1.10), ("zlib-aes", 1.15)):
        r = t("Extract/" + variant) / t("CodecAlone/" + variant)
        print(f"extraction/{variant}: {r:.2f} x codec alone (goal <= {goal})")
    for tool in ("Unzip", "Bsdtar"):
        if tool + "/zlib" in runs:
            r = t(tool + "/zlib") / t("Extract/zlib")
            print(f"{tool.lower()}/zlib: {r:.2f} x our extraction (goal >= 1.0)")
        else:
            print(f"{tool.lower()}/zlib: not measured ({tool.lower()} missing)")
    print(f"verify: {t('Verify/zlib') / t('ReadFile/zlib'):.2f} x reading the file (goal <= 1.5)")
    print(f"index load: {most('IndexLoad/records', 'records_per_s'):.0f} records/s (goal >= 2000000)")
    first = most('IndexLoad/records_first_in_process', 'records_per_s')
    print(f"index load, first in the process (fresh pages faulted in): {first:.0f} records/s")
    r = t("IndexLoad/one_folder") / t("IndexLoad/spread_folders")
    print(f"index one folder: {r:.2f} x spread over 1000 folders (goal <= 1.5)")
    for name in sorted(n for n in runs if n.startswith("PeakMemory/")):
        mib = most(name, "peak_above_baseline_kib") / 1024
        print(f"peak memory/{name.split('/', 1)[1]}: {mib:.1f} MiB above the baseline (goal <= 32)")


if __name__ == "__main__":
    main()
