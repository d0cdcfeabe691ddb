#!/usr/bin/env python3
"""Checks the standard-input test and the host name of the command line
against the machine: standard input from a file, a pipe, /dev/null and a
terminal (through `script`), and the name that `hostname` prints.

Usage: system_test.py PROBE, where PROBE is the built system_probe."""

import os
import shutil
import subprocess
import sys
import tempfile


def run_probe(probe, stdin):
    out = subprocess.run([probe], stdin=stdin, stdout=subprocess.PIPE, check=True).stdout
    return out.decode().splitlines()


def main():
    probe = sys.argv[1]
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append(f"{what}: expected {want!r}, got {got!r}")

    with tempfile.NamedTemporaryFile(prefix=f"zk_system_test_{os.getpid()}_") as f:
        f.write(b"x\n")
        f.flush()
        with open(f.name, "rb") as stdin:
            expect("stdin from a file", run_probe(probe, stdin)[0], "readable")
    expect("stdin from a pipe", run_probe(probe, subprocess.PIPE)[0], "readable")
    with open(os.devnull, "rb") as stdin:
        lines = run_probe(probe, stdin)
        expect("stdin from /dev/null", lines[0], "not readable")
    if shutil.which("script"):
        out = subprocess.run(["script", "-qec", probe, "/dev/null"], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, check=True).stdout.decode()
        expect("stdin from a terminal", out.replace("\r", "").splitlines()[0], "not readable")
    else:
        print("script is not installed: the terminal case is not checked")
    hostname = subprocess.run(["hostname"], stdout=subprocess.PIPE, check=True).stdout.decode().strip()
    expect("host name", lines[1], hostname)

    for failure in failures:
        print(failure)
    print("system_test:", "FAILED" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
