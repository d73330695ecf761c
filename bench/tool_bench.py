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

3. a million rows: on a 1,000,000-row dictionary (keys of 4 to 30 characters, links of about 64),
   each command users wait for, timed in turns with the export of the same file: search (Exact
   and --wildcard), lookup of the last key, merge of 1,000 and of 100,000 new rows (each update
   carrying as many rows the dictionary holds already), and create
   --from the CSV with its peak memory (against mdb-export reading the file back). Each line has
   its goal and a verdict; beside the merges, what copying the file with an fsync costs, since the
   commit writes a whole working copy. --rows N makes the dictionary smaller or larger.

With --baseline OTHER_TOOL, the export is also timed with another build of the tool (an earlier
commit, say), interleaved with ours, and the ratio of the two is printed.

Usage: bench/tool_bench.py [--tool build/app/zorvik-dict] [--baseline TOOL] [--repeat 5] [--config INI]
                           [--rows 1000000] [--only million]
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


def timed(argv, env, out=subprocess.DEVNULL, status=(0,)):
    start = time.perf_counter()
    done = subprocess.run(argv, env=env, stdout=out, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode not in status:
        raise RuntimeError(f"{' '.join(argv)}: exit status {done.returncode}: {done.stderr.decode()}")
    return elapsed


MILLION_WORDS = ("Sun Moon Mercury Venus Mars Jupiter Saturn Uranus Neptune Pluto Chiron Aries Taurus Gemini "
                 "Cancer Leo Virgo Libra Scorpio Sagittarius Capricorn Aquarius Pisces trine square sextile "
                 "opposition House cusp node solar lunar return eclipse Ascendant Midheaven decan").split()
LAST_KEY = "Zeta Reticuli"


def million_key(i):
    """Row i's key: words of the list above, 4 to 30 characters."""
    x = (i * 2654435761 + 97) & 0xFFFFFFFF
    key = MILLION_WORDS[x % len(MILLION_WORDS)]
    while len(key) < 4 or (x >> 8) % 3 and len(key) < 18:
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        key += " " + MILLION_WORDS[(x >> 4) % len(MILLION_WORDS)]
    return key[:30]


def write_million_csv(path, rows):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("Key,Link,Names\r\n")
        for i in range(rows):
            key = LAST_KEY if i == rows - 1 else million_key(i)
            f.write(f"{key},https://dict.zorvik.test/t/{i:07d}/{key[:20].replace(' ', '-')},astro\r\n")


def write_million_update(path, rows, dictionary_rows):
    """rows new rows and as many the dictionary holds already, interleaved."""
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("Key,Link,Names\r\n")
        for i in range(rows):
            key = million_key(i + 7_000_000)
            f.write(f"{key},https://dict.zorvik.test/new/{i:07d}/{key[:20].replace(' ', '-')},astro\r\n")
            old = (i * 7919) % dictionary_rows
            okey = LAST_KEY if old == dictionary_rows - 1 else million_key(old)
            f.write(f"{okey},https://dict.zorvik.test/t/{old:07d}/{okey[:20].replace(' ', '-')},astro\r\n")


def copy_with_fsync(source, target):
    """What a commit's working copy costs at the least: the file copied and flushed to disk."""
    start = time.perf_counter()
    shutil.copyfile(source, target)
    with open(target, "rb+") as f:
        os.fsync(f.fileno())
    return time.perf_counter() - start


def verdict(ratio, goal):
    return "met" if ratio <= goal else "MISSED"


def million(tool, env, work, rows, repeat):
    print(f"== a million rows: {rows:,} rows, each command beside the export of the same file")
    csv = os.path.join(work, "million.csv")
    write_million_csv(csv, rows)
    updates = {}
    for n in (1000, 100_000):
        update_csv = os.path.join(work, f"update{n}.csv")
        write_million_update(update_csv, n, rows)
        updates[n] = os.path.join(work, f"update{n}.dll")
        timed([tool, "create", updates[n], "--from", update_csv], env)
    dictionary = os.path.join(work, "million.dll")
    timed([tool, "create", dictionary, "--from", csv], env)

    steps = [
        # name, goal as a ratio to the yardstick, argv (None: made in the loop), accepted exit statuses
        ("search exact \"moon\"", 1.0, [tool, "search", dictionary, "moon"], (0, 1)),
        ("search --wildcard \"house\"", 1.0, [tool, "search", dictionary, "house", "--wildcard"], (0, 1)),
        ("lookup of the last key", 1.0, [tool, "lookup", dictionary, LAST_KEY], (0,)),
        ("merge 1,000 new rows", 1.5, None, (0,)),
        ("merge 100,000 new rows", 2.5, None, (0,)),
    ]
    times = {name: [] for name, *_ in steps}
    exports, copies = [], []
    target = os.path.join(work, "merged.dll")
    copy_target = os.path.join(work, "copied.dll")
    for _ in range(repeat):  # in turns, so that every step sees the same machine as its yardstick
        exports.append(timed([tool, "export", dictionary], env))
        for name, goal, argv, status in steps:
            if argv is None:
                shutil.copyfile(dictionary, target)
                n = 1000 if name.startswith("merge 1,000") else 100_000
                argv = [tool, "merge", target, updates[n]]
            times[name].append(timed(argv, env, status=status))
        copies.append(copy_with_fsync(dictionary, copy_target))
        os.remove(copy_target)
    yard = median(exports)
    print(f"  {'zorvik-dict export (the yardstick)':<36} {figure(exports)}")
    print(f"  {'step':<36} {'median':>8}    {'best':>8}    ratio  goal    verdict")
    for name, goal, *_ in steps:
        t = times[name]
        ratio = median(t) / yard
        print(f"  {name:<36} {median(t) * 1000:8.1f} ms {best(t) * 1000:8.1f} ms  {ratio:5.2f}x  "
              f"<= {goal:.1f}x  {verdict(ratio, goal)}")
    copy = median(copies)
    print(f"  copy of the file with fsync: {figure(copies)}; that is "
          f"{copy / median(times['merge 1,000 new rows']) * 100:.0f}% of the 1,000-row merge and "
          f"{copy / median(times['merge 100,000 new rows']) * 100:.0f}% of the 100,000-row one, "
          f"which write such a copy (begun as they open the file, finished at the commit)")

    creates, readers, peaks = [], [], []
    made = os.path.join(work, "created.dll")
    for _ in range(repeat):
        if os.path.exists(made):
            os.remove(made)
        creates.append(timed([tool, "create", made, "--from", csv], env))
        readers.append(timed(["mdb-export", made, "astro"], env))
    os.remove(made)
    peak = peak_rss_mib([tool, "create", made, "--from", csv], env)
    ratio = median(creates) / median(readers)
    print(f"  {'create --from the CSV':<36} {median(creates) * 1000:8.1f} ms {best(creates) * 1000:8.1f} ms  "
          f"{ratio:5.2f}x  <= 1.0x  {verdict(ratio, 1.0)}   (of mdb-export reading it back: "
          f"{median(readers) * 1000:.1f} ms)")
    print(f"  {'peak memory of create':<36} {peak:8.1f} MiB{'':15}<= 150 MiB  {'met' if peak <= 150 else 'MISSED'}")
    print(f"  file size: {os.path.getsize(dictionary) / 2**20:.1f} MiB, CSV {os.path.getsize(csv) / 2**20:.1f} MiB")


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
    parser.add_argument("--rows", type=int, default=1_000_000, help="rows of the million-row dictionary")
    parser.add_argument("--only", choices=["million"], help="run only that part")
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
        if args.only == "million":
            million(tool, env, work, args.rows, args.repeat)
            return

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

        million(tool, env, work, args.rows, args.repeat)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
