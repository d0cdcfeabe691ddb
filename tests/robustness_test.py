#!/usr/bin/env python3
"""What zk does when the shell around it sets a trap: output appended to a
file it is asked to read, a thread count no machine can serve, and a
standard output that refuses every write.

- Output onto an input: standard input or a path named on the command line
  that is the regular file standard output writes to is not read (reading
  it would read back what is appended, until the disk is full); it is
  reported as "input file is also the output", the run ends with 2 and the
  other inputs are still searched. Each run is held to a file size limit,
  so a search that loops ends instead of filling the disk.
- Thread counts: any count -j accepts is served, above the ceiling by the
  ceiling's threads, with the same output as one thread.
- Write errors: with standard output on /dev/full or closed, the first
  failure is reported once and the search stops, on one thread and on
  several, for --files, and for the output of a preprocessor or a
  decompression program too; the status is 2.

Usage: robustness_test.py ZK"""

import gzip
import os
import re
import resource
import shutil
import subprocess
import sys

import search_test
from search_test import Fixture, check

# The most bytes a run may write to a file; a run that grows its own input
# meets this limit (and the signal it raises) long before a full disk.
FILE_SIZE_LIMIT = 16 * 1024 * 1024


def limit_file_size():
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE_LIMIT, FILE_SIZE_LIMIT))


def run(fixture, argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=60):
    """(status, stdout, stderr) of `argv` run in the fixture, file size limited."""
    result = subprocess.run(argv, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, cwd=fixture.dir,
                            env=fixture.env(), timeout=timeout, preexec_fn=limit_file_size)
    return result.returncode, result.stdout or b"", result.stderr


def run_to_broken_output(fixture, argv, output):
    """(status, stdout, stderr) of `argv` with standard output on /dev/full
    (`output` "> /dev/full") or closed (">&-")."""
    if output == ">&-":
        return run(fixture, ["sh", "-c", 'exec "$@" >&-', "sh", *argv])
    with open("/dev/full", "wb") as full:
        return run(fixture, argv, stdout=full)


def read(fixture, relative):
    with open(fixture.path(relative), "rb") as f:
        return f.read()


# Output onto an input -------------------------------------------------------

def test_output_onto_input():
    needles = "".join(f"needle {i}\n" for i in range(20000)).encode()
    fixture = Fixture()
    zk = search_test.ZK
    try:
        rows = [
            # (name, arguments, standard input is f, expected stderr, expected growth of f)
            ("standard input", ["needle"], True, b"zk: <stdin>: input file is also the output\n", b""),
            ("standard input named", ["needle", "-"], True, b"zk: <stdin>: input file is also the output\n", b""),
            ("a path", ["needle", "f"], False, b"zk: f: input file is also the output\n", b""),
            ("a path, no memory map", ["--no-mmap", "needle", "f"], False,
             b"zk: f: input file is also the output\n", b""),
            ("a path through a link", ["needle", "link"], False, b"zk: link: input file is also the output\n", b""),
            ("a path, counting", ["-c", "needle", "f"], False, b"zk: f: input file is also the output\n", b""),
            # Several paths: the parallel search; the other file is searched.
            ("beside another path", ["needle", "f", "g"], False, b"zk: f: input file is also the output\n",
             b"g:needle in g\n"),
            ("beside another path, one thread", ["-j1", "needle", "g", "f"], False,
             b"zk: f: input file is also the output\n", b"g:needle in g\n"),
        ]
        for name, args, from_stdin, stderr, growth in rows:
            fixture.write("f", needles)
            fixture.write("g", "needle in g\n")
            if not os.path.lexists(fixture.path("link")):
                os.symlink("f", fixture.path("link"))
            with open(fixture.path("f"), "ab") as out:
                if from_stdin:
                    with open(fixture.path("f"), "rb") as inp:
                        status, _, err = run(fixture, [zk, *args], stdin=inp, stdout=out)
                else:
                    status, _, err = run(fixture, [zk, *args], stdout=out)
            check(f"output onto an input: {name}", (2, stderr, needles + growth), (status, err, read(fixture, "f")))

        # A different output file, or output that is no regular file: searched.
        fixture.write("f", "needle 1\n")
        with open(fixture.path("out"), "wb") as out:
            status, _, err = run(fixture, [zk, "needle", "f"], stdout=out)
        check("output onto another file", (0, b"", b"needle 1\n"), (status, err, read(fixture, "out")))
        with open(fixture.path("f"), "rb") as inp, open(os.devnull, "wb") as out:
            status, _, err = run(fixture, [zk, "needle"], stdin=inp, stdout=out)
        check("output to a device", (0, b""), (status, err))
        with open(fixture.path("f"), "rb") as inp:
            check("output to a pipe", (0, b"needle 1\n", b""), run(fixture, [zk, "needle"], stdin=inp))
    finally:
        fixture.close()


# Thread counts ---------------------------------------------------------------

def test_thread_counts():
    files = {f"d{i % 5}/f{i:02}.txt": f"needle {i}\nhay\n" for i in range(40)}
    fixture = Fixture(files)
    zk = search_test.ZK
    try:
        expected = sorted(f"d{i % 5}/f{i:02}.txt:needle {i}".encode() for i in range(40))
        for count in ["2", "1025", "4294967295", "18446744073709551615"]:
            status, out, err = run(fixture, [zk, "-j", count, "needle"], timeout=120)
            check(f"-j {count}: search", (0, expected, b""), (status, sorted(out.splitlines()), err))
        status, out, err = run(fixture, [zk, "-j", "4294967295", "--files"], timeout=120)
        check("-j 4294967295: --files", (0, sorted(files), b""),
              (status, sorted(line.decode() for line in out.splitlines()), err))
        status, out, err = run(fixture, [zk, "-j", "4294967295", "-q", "needle"], timeout=120)
        check("-j 4294967295: --quiet", (0, b"", b""), (status, out, err))
    finally:
        fixture.close()


# Write errors ----------------------------------------------------------------

FULL_DISK = b"No space left on device (os error 28)"
CLOSED = b"Bad file descriptor (os error 9)"


def test_write_errors():
    # Each file's lines overflow the output buffer, so every file would meet
    # the error again.
    lines = "".join(f"foo {i}\n" for i in range(20000))
    fixture = Fixture({f"f{i:02}.txt": lines for i in range(30)})
    zk = search_test.ZK
    try:
        one_message = re.compile(rb"zk: f\d\d\.txt: (.*)\n")
        rows = [
            ("one thread", ["-j1", "foo"]),
            ("one thread, sorted", ["--sort", "path", "foo"]),
            ("several threads", ["-j4", "foo"]),
            ("several threads, counting", ["-j4", "-c", "foo"]),
        ]
        for output, error in [("> /dev/full", FULL_DISK), (">&-", CLOSED)]:
            for name, args in rows:
                status, _, err = run_to_broken_output(fixture, [zk, *args], output)
                match = one_message.fullmatch(err)
                check(f"{output}: {name}: one message and status 2", (2, error),
                      (status, match.group(1) if match else err))
            # The listing reports its one failure without a path.
            for name, args in [("--files, one thread", ["--files", "-j1"]), ("--files", ["--files", "-j4"])]:
                status, _, err = run_to_broken_output(fixture, [zk, *args], output)
                check(f"{output}: {name}", (2, b"zk: " + error + b"\n"), (status, err))
        # A preprocessor's or decompression program's output is written out
        # before the child is waited for; when that write fails, the failure
        # is the file's, on one thread, and the status is 2.
        fixture.write("small.txt", "foo 1\n")
        fixture.write("small2.txt", "foo 2\n")
        fixture.write("small.gz", gzip.compress(b"foo 1\n"))
        cat = shutil.which("cat")
        child_rows = [
            ("a preprocessor", ["--pre", cat, "foo", "small.txt"], b"small.txt"),
            ("a preprocessor, two files, one thread", ["--pre", cat, "-j1", "foo", "small.txt", "small2.txt"],
             b"small.txt"),
            ("a decompression program", ["-z", "foo", "small.gz"], b"small.gz"),
        ]
        for output, error in [("> /dev/full", FULL_DISK), (">&-", CLOSED)]:
            for name, args, path in child_rows:
                status, _, err = run_to_broken_output(fixture, [zk, *args], output)
                check(f"{output}: {name}", (2, b"zk: " + path + b": " + error + b"\n"), (status, err))
        # A preprocessor that fails after its output, on every file: each
        # thread reports the failure of the file whose output it could not
        # write, then the search stops.
        for i in range(20):
            fixture.write(f"kids/k{i:02}.txt", "foo\n")
        failing = fixture.script("failing.sh", "cat; echo oops >&2; exit 1\n")
        failure = re.compile(rb"zk: kids/k\d\d\.txt: preprocessor command failed: ")
        for threads, most in [("-j1", 1), ("-j2", 2)]:
            status, _, err = run(fixture, ["sh", "-c", 'exec "$@" >/dev/full', "sh", zk, "--pre", failing, threads,
                                           "foo", "kids"])
            messages = [line for line in err.splitlines() if line.startswith(b"zk: ")]
            check(f"> /dev/full: a failing preprocessor, {threads}: status, messages, all failures of a file",
                  (2, True, True), (status, 1 <= len(messages) <= most, all(map(failure.match, messages))))
        # The first file's output meets the full disk: on one thread in path
        # order, that file is the one named, and nothing after it is read.
        status, _, err = run_to_broken_output(fixture, [zk, "--sort", "path", "foo", "f00.txt", "missing"],
                                              "> /dev/full")
        check("> /dev/full: the first file is named, the rest not searched",
              (2, b"zk: f00.txt: " + FULL_DISK + b"\n"), (status, err))
    finally:
        fixture.close()


def main():
    search_test.ZK = os.path.abspath(sys.argv[1])
    tests = [test_output_onto_input, test_thread_counts, test_write_errors]
    for test in tests:
        before = len(search_test.FAILURES)
        try:
            test()
        except Exception as error:  # a crash of one check must not hide the others
            search_test.FAILURES.append(f"{test.__name__} raised {error!r}")
        print(f"{'FAIL' if len(search_test.FAILURES) > before else 'ok  '} {test.__name__}")
    for failure in search_test.FAILURES:
        print("FAIL " + failure)
    return 1 if search_test.FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
