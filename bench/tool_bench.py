#!/usr/bin/env python3
"""Benchmarks of zorvik-dict, each measured side by side with its yardstick in one run.

1. export: a 100,000-row dictionary exported by zorvik-dict and by mdb-export; the ratio, and the
   peak memory of our export (goals: at least 5 times faster, below 64 MiB).
2. merge: an update of 30,000 rows, half of them new, merged into a 30,000-row dictionary, against
   an export of both files (goal: the merge within 3 times that export).

Each figure is the median of --repeat runs, with the best run beside it; the ratios are taken
from the medians, since a shared machine makes single runs noisy.

The database password is the one the shipped configuration carries (DatabasePassword in
data/ZorvikFreeAstrologyDictionary.ini, or the file given with --config).

With --baseline OTHER_TOOL, the export is also timed with another build of the tool (an earlier
commit, say), interleaved with ours, and the ratio of the two is printed.

Usage: bench/tool_bench.py [--tool build/app/zorvik-dict] [--baseline TOOL] [--repeat 5] [--config INI]
The figures are printed; nothing here passes or fails.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def read_password(ini_path):
    """DatabasePassword from an INI file, read as the program reads it: top-level keys only,
    lines that start with ; or # are comments; surrounding whitespace and one pair of double quotes
    are dropped."""
    password = None
    with open(ini_path, encoding="utf-8-sig") as f:
        for line in f:
            line = line.strip()
            if not line or line[0] in ";#":
                continue
            if line.startswith("["):
                break  # keys stand at the top level; a section ends them
            key, eq, value = line.partition("=")
            if eq and key.strip() == "DatabasePassword":
                value = value.strip()
                if len(value) >= 2 and value[0] == value[-1] == '"':
                    value = value[1:-1]
                password = value
    if password is None:
        sys.exit(f"{ini_path}: no DatabasePassword")
    return password


def write_csv(path, rows, prefix, new_every=0):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("Key,Link,Names\r\n")
        for i in range(rows):
            fresh = new_every and i % new_every == 0
            kind = "new" if fresh else "term"
            f.write(f"{prefix} term {i},https://en.wikipedia.org/wiki/{prefix}_{kind}_{i}_(astrology),astro\r\n")


def timed(argv, env, out=subprocess.DEVNULL):
    start = time.perf_counter()
    subprocess.run(argv, env=env, stdout=out, stderr=subprocess.PIPE, check=True)
    return time.perf_counter() - start


def peak_rss_mib(argv, env):
    """Peak resident memory of one run, from GNU time."""
    result = subprocess.run(["/usr/bin/time", "-v"] + argv, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    for line in result.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1]) / 1024.0
    raise RuntimeError("no peak memory in the output of /usr/bin/time")


def best(times):
    return min(times)


def median(times):
    return statistics.median(times)


def figure(times):
    return f"{median(times) * 1000:8.1f} ms median, {best(times) * 1000:8.1f} ms best of {len(times)}"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default=os.path.join(root, "build", "app", "zorvik-dict"))
    parser.add_argument("--baseline", help="another build of zorvik-dict whose export is timed beside ours")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--config", default=os.path.join(root, "data", "ZorvikFreeAstrologyDictionary.ini"))
    args = parser.parse_args()
    password = read_password(args.config)
    tool = os.path.abspath(args.tool)
    for needed in (tool, shutil.which("mdb-export"), "/usr/bin/time"):
        if not needed or not os.path.exists(needed):
            sys.exit(f"missing: {needed or 'mdb-export'} (run scripts/setup and scripts/build)")

    work = tempfile.mkdtemp(prefix="zorvik-bench-")
    try:
        ini = os.path.join(work, "bench.ini")
        with open(ini, "w") as f:
            f.write(f"DatabasePassword={password}\n")
        env = dict(os.environ, ZORVIK_CONFIG=ini)
        env.pop("ZORVIK_DB_PASSWORD", None)

        print("== export of a 100,000-row dictionary")
        big_csv = os.path.join(work, "big.csv")
        big = os.path.join(work, "big.dll")
        write_csv(big_csv, 100_000, "Export")
        timed([tool, "create", big, "--from", big_csv], env)
        ours, theirs, base = [], [], []
        baseline = os.path.abspath(args.baseline) if args.baseline else None
        for _ in range(args.repeat):  # interleaved, so both see the same machine
            ours.append(timed([tool, "export", big], env))
            theirs.append(timed(["mdb-export", big, "astro"], env))
            if baseline:
                base.append(timed([baseline, "export", big], env))
        rss = peak_rss_mib([tool, "export", big], env)
        print(f"zorvik-dict export: {figure(ours)}")
        print(f"mdb-export:         {figure(theirs)}")
        print(f"ratio mdb-export / zorvik-dict: {median(theirs) / median(ours):.1f}x   (goal: at least 5x; "
              f"{best(theirs) / best(ours):.1f}x by the best runs)")
        if baseline:
            print(f"baseline export:    {figure(base)}")
            print(f"ratio zorvik-dict / baseline: {median(ours) / median(base):.2f}   "
                  f"({best(ours) / best(base):.2f} by the best runs)")
        print(f"peak memory of zorvik-dict export: {rss:.1f} MiB   (goal: below 64 MiB)")
        print(f"file size: {os.path.getsize(big) / 2**20:.1f} MiB")

        print("== merge of 30,000 update rows, half new, into 30,000 rows")
        local_csv = os.path.join(work, "local.csv")
        update_csv = os.path.join(work, "update.csv")
        local = os.path.join(work, "local.dll")
        update = os.path.join(work, "update.dll")
        write_csv(local_csv, 30_000, "Merge")
        write_csv(update_csv, 30_000, "Merge", new_every=2)
        timed([tool, "create", local, "--from", local_csv], env)
        timed([tool, "create", update, "--from", update_csv], env)
        merges, exports = [], []
        for i in range(args.repeat):
            target = os.path.join(work, f"merge{i}.dll")
            shutil.copyfile(local, target)
            merges.append(timed([tool, "merge", target, update], env))
            exports.append(timed([tool, "export", local], env) + timed([tool, "export", update], env))
            os.remove(target)
        check = os.path.join(work, "check.dll")
        shutil.copyfile(local, check)
        added = subprocess.run([tool, "merge", check, update], env=env, capture_output=True, text=True).stdout.strip()
        rss = peak_rss_mib([tool, "merge", local, update], env)
        print(f"zorvik-dict merge:            {figure(merges)} ({added})")
        print(f"zorvik-dict export of both:   {figure(exports)}")
        print(f"ratio merge / export: {median(merges) / median(exports):.2f}   (goal: at most 3; "
              f"{best(merges) / best(exports):.2f} by the best runs)")
        print(f"peak memory of the merge: {rss:.1f} MiB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
