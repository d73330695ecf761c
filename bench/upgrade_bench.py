#!/usr/bin/env python3
"""What a package upgrade costs the user's first start, measured side by side in one run.

A user whose copy of a --rows dictionary (1,000,000 by default) holds one row of their own gets
an installed dictionary with --new more rows (1,000). Timed, each --repeat times in turns:

  plain     zorvik-dict lookup COPY TERM: a start that reads the copy and takes no upgrade
  upgrade   zorvik-dict lookup TERM, the first start after the upgrade: the installed file's
            digest, a dry run, the merge of its new rows into the copy, then the look-up
  again     the same command once more: the installed file is known, nothing is taken
  export    zorvik-dict export COPY, the suite's usual yardstick

The ratios of upgrade and again to plain and to export are printed from the medians. The tool
runs as nobody when this runs as root (root may write the installed folder, so it would never
need a copy of its own); otherwise the installed folder is made read-only.

Usage: bench/upgrade_bench.py [--tool build/app/zorvik-dict] [--rows 1000000] [--new 1000] [--repeat 3]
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

PASSWORD = "upgrade-benchmark"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default="build/app/zorvik-dict")
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--new", type=int, default=1000)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    root = os.geteuid() == 0
    with tempfile.TemporaryDirectory(prefix="zorvik-upgrade-bench-") as folder:
        os.chmod(folder, 0o755)
        installed_dir = os.path.join(folder, "installed")
        home = os.path.join(folder, "home")
        os.makedirs(installed_dir)
        os.makedirs(home)
        installed = os.path.join(installed_dir, "astrology.dll")
        ini = os.path.join(installed_dir, "zorvik.ini")
        with open(ini, "w") as f:
            f.write(f"DatabasePassword={PASSWORD}\nDictionaryPath={installed}\n")
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "ZORVIK_CONFIG": ini, "LANG": "C.UTF-8"}
        user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if root else []

        def make(path, first, count, extra=()):
            csv = path + ".csv"
            with open(csv, "w") as f:
                f.write("Key,Link,Names\n")
                for i in range(first, first + count):
                    f.write(f"Term {i:07d},https://www.zorvik.example/terms/{i:07d}.html,astro\n")
                for line in extra:
                    f.write(line + "\n")
            subprocess.run([tool, "create", path, "--from", csv], env=env, check=True, stdout=subprocess.DEVNULL)
            os.chmod(path, 0o644)

        def run(*command):
            start = time.perf_counter()
            subprocess.run(user + [tool, *command], env=env, check=True, stdout=subprocess.DEVNULL)
            return (time.perf_counter() - start) * 1000

        print(f"making a {args.rows}-row dictionary, its upgrade with {args.new} more rows, and a user's copy...",
              file=sys.stderr)
        make(installed + ".old", 0, args.rows)
        make(installed + ".new", 0, args.rows + args.new)
        update = os.path.join(folder, "own.dll")
        make(update, 0, 0, ["My Own Term,https://example.org/mine.html,astro"])
        if root:
            os.chown(home, 65534, 65534)
        else:
            os.chmod(installed_dir, 0o555)
        last = f"Term {args.rows + args.new - 1:07d}"
        copy = os.path.join(home, ".local/share/ZorvikFreeAstrologyDictionary/astrology.dll")
        times = {"plain": [], "upgrade": [], "again": [], "export": []}
        for _ in range(args.repeat):
            # Each turn starts from a user whose copy took the old installed dictionary.
            shutil.rmtree(os.path.join(home, ".local"), ignore_errors=True)
            os.chmod(installed_dir, 0o755)
            shutil.copyfile(installed + ".old", installed)
            os.chmod(installed_dir, 0o755 if root else 0o555)
            run("merge", update)  # makes the copy
            times["plain"].append(run("lookup", copy, "My Own Term"))
            times["export"].append(run("export", copy))
            os.chmod(installed_dir, 0o755)
            os.replace(shutil.copyfile(installed + ".new", installed + ".tmp"), installed)
            os.chmod(installed_dir, 0o755 if root else 0o555)
            times["upgrade"].append(run("lookup", last))
            times["again"].append(run("lookup", last))
        os.chmod(installed_dir, 0o755)

        median = {name: statistics.median(values) for name, values in times.items()}
        print(f"upgrade of a {args.rows}-row user's copy by {args.new} rows, median of {args.repeat} (best):")
        for name in ("plain", "upgrade", "again", "export"):
            print(f"  {name:8} {median[name]:9.0f} ms  ({min(times[name]):.0f})")
        print(f"  upgrade / plain  {median['upgrade'] / median['plain']:6.1f}")
        print(f"  upgrade / export {median['upgrade'] / median['export']:6.1f}")
        print(f"  again / plain    {median['again'] / median['plain']:6.2f}")


if __name__ == "__main__":
    main()
