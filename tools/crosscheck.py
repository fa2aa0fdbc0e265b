#!/usr/bin/env python3
"""Plays the same headless autoplay battles on every build there is and compares their summaries.

A seed must be one battle everywhere: native x86-64, WebAssembly under node and arm64 under qemu.
Each leg runs `--headless --autoplay --seconds S --seed N --json` with a fresh data folder (saved
progress would change what the autoplay player buys and so the battle); the last JSON line of each
is compared field by field with the first leg's. Fields about the machine rather than the battle
are left out (IGNORED). Exit status: 0 when every leg agrees, 1 on a mismatch or a failed leg,
2 when fewer than two legs could run.
"""

import argparse
import json
import os
import shlex
import subprocess
import sys
import tempfile
import time

# Wall time, frame timings and memory are the machine's; the renderer is the drawing backend
# there is (OpenGL ES where Mesa runs, the software renderer under qemu or none in node), which
# draws the battle but never decides it.
IGNORED = ("wall_seconds", "frame_us", "peak_rss_mb", "renderer")


def flatten(value, path=""):
    """Yields (path, leaf) for every leaf of a JSON value; lists keep their positions."""
    if isinstance(value, dict):
        if not value and path:
            yield path, {}
        for k, v in value.items():
            yield from flatten(v, f"{path}.{k}" if path else k)
    elif isinstance(value, list):
        if not value:
            yield path, []
        for i, v in enumerate(value):
            yield from flatten(v, f"{path}[{i}]")
    else:
        yield path, value


def summary_of(stdout):
    for line in reversed(stdout.splitlines()):
        line = line.strip()
        if line.startswith("{"):
            try:
                return json.loads(line)
            except json.JSONDecodeError:
                continue
    return None


def run_leg(name, command, seed, seconds, env, timeout):
    with tempfile.TemporaryDirectory(prefix=f"qm-crosscheck-{name}-") as data:
        args = command + ["--headless", "--autoplay", "--seconds", str(seconds), "--seed", str(seed),
                          "--json", "--data-dir", data]
        started = time.monotonic()
        try:
            p = subprocess.run(args, capture_output=True, text=True, env=env, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, f"gave no summary within {timeout} s", 0.0
        except OSError as e:
            return None, f"could not start: {e}", 0.0
        took = time.monotonic() - started
        summary = summary_of(p.stdout)
        if p.returncode != 0 or summary is None:
            tail = "\n".join((p.stderr or "").splitlines()[-15:])
            return None, f"exited with {p.returncode} and {'no' if summary is None else 'a'} summary\n{tail}", took
        for k in IGNORED:
            summary.pop(k, None)
        return summary, None, took


def compare(reference_name, reference, name, other):
    """Lines naming every field that differs, or that only one side has."""
    a = dict(flatten(reference))
    b = dict(flatten(other))
    out = []
    for path in sorted(set(a) | set(b)):
        if path not in b:
            out.append(f"  {path}: {reference_name}={json.dumps(a[path])}, {name} has no such field")
        elif path not in a:
            out.append(f"  {path}: {reference_name} has no such field, {name}={json.dumps(b[path])}")
        elif a[path] != b[path] or type(a[path]) is not type(b[path]):
            out.append(f"  {path}: {reference_name}={json.dumps(a[path])}, {name}={json.dumps(b[path])}")
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("seeds", nargs="*", type=int, default=[1, 2, 3])
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--leg", action="append", default=[], metavar="NAME=COMMAND",
                    help="a build to run, as its name and its command line (repeatable; the first is the reference)")
    ap.add_argument("--skip", action="append", default=[], metavar="NAME=REASON",
                    help="a leg that is not there, and why (printed, not a failure)")
    ap.add_argument("--timeout", type=float, default=900, help="seconds one run may take")
    opts = ap.parse_args()

    for s in opts.skip:
        name, _, reason = s.partition("=")
        print(f"crosscheck: {name} skipped: {reason}")
    legs = []
    for leg in opts.leg:
        name, _, cmd = leg.partition("=")
        legs.append((name, shlex.split(cmd)))
    if len(legs) < 2:
        print(f"crosscheck: {len(legs)} leg(s) to run; at least two are needed to compare", file=sys.stderr)
        return 2

    env = dict(os.environ)
    failed = False
    for seed in opts.seeds:
        results = []
        for name, cmd in legs:
            summary, error, took = run_leg(name, cmd, seed, opts.seconds, env, opts.timeout)
            if error:
                print(f"crosscheck: seed {seed}: {name} {error}")
                failed = True
                continue
            results.append((name, summary))
            print(f"crosscheck: seed {seed}: {name} ran {opts.seconds:g} s of battle in {took:.1f} s "
                  f"(kills {summary.get('kills')}, shots {summary.get('shots')})")
        if len(results) < 2:
            failed = True
            continue
        ref_name, ref = results[0]
        for name, summary in results[1:]:
            diff = compare(ref_name, ref, name, summary)
            if diff:
                failed = True
                print(f"crosscheck: seed {seed}: {name} differs from {ref_name} in {len(diff)} field(s):")
                print("\n".join(diff))
            else:
                print(f"crosscheck: seed {seed}: {name} matches {ref_name}")
    print(f"crosscheck: ignored fields (the machine's, not the battle's): {', '.join(IGNORED)}")
    if failed:
        print("crosscheck: MISMATCH or failed leg (above)")
        return 1
    print(f"crosscheck: every leg gave the same battle for seeds {' '.join(map(str, opts.seeds))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
