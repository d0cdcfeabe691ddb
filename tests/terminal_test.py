#!/usr/bin/env python3
"""zk writing to a terminal: the automatic colour choice and hyperlinks, as a
user sees them in a pseudo-terminal.

Each check runs zk with its standard output on a fresh pseudo-terminal in
raw mode (so the bytes arrive as zk wrote them, with no newline
translation), or on a pipe, over a small fixture tree, once on one thread
(-j1) and once on four (-j4, the parallel search and listing). The
environment holds only PATH, HOME, the sanitizer options and the TERM and
NO_COLOR values of the check. Under the default colour choice zk colours a
terminal unless TERM is unset or "dumb" or NO_COLOR is present, even empty;
a pipe is never coloured under it; --color always colours whatever the
environment says. Hyperlinks are written exactly when colour is.

Output of several files comes in the order the threads finish them, so the
checks compare it as a sorted list of per-file pieces: the blocks between
empty lines under headings, the lines otherwise.

Usage: terminal_test.py ZK"""

import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import tty

ZK = None
FAILURES = []

ESC = b"\x1b"
RESET = b"\x1b[0m"
PATH_COLOR = RESET + b"\x1b[36m"
LINE_COLOR = RESET + b"\x1b[32m"
MATCH_COLOR = RESET + b"\x1b[1m\x1b[31m"

FILES = {"a.txt": b"one foo\ntwo\n", "b.txt": b"foo bar foo\n", "c.txt": b"nothing here\n"}

# The environments of the automatic choice: TERM and NO_COLOR (None: unset).
COLORING = [("TERM=xterm-256color", {"TERM": "xterm-256color"}),
            ("TERM=cygwin", {"TERM": "cygwin"})]
NOT_COLORING = [("TERM=dumb", {"TERM": "dumb"}),
                ("TERM unset", {}),
                ("NO_COLOR empty", {"TERM": "xterm-256color", "NO_COLOR": ""}),
                ("NO_COLOR=1", {"TERM": "xterm-256color", "NO_COLOR": "1"})]


def check(name, expected, got):
    if expected != got:
        FAILURES.append(f"{name}:\n    expected {expected!r}\n    got      {got!r}")


class Fixture:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix=f"zk_terminal_{os.getpid()}_")
        for path, contents in FILES.items():
            with open(os.path.join(self.dir, path), "wb") as f:
                f.write(contents)

    def env(self, extra):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.dir}
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        env.update(extra)
        return env

    def on_terminal(self, args, extra):
        """(status, stdout bytes, stderr bytes) of zk with standard output
        on a raw pseudo-terminal."""
        master, slave = pty.openpty()
        tty.setraw(slave)
        try:
            process = subprocess.Popen([ZK, *args], stdin=subprocess.DEVNULL, stdout=slave,
                                       stderr=subprocess.PIPE, cwd=self.dir, env=self.env(extra))
        finally:
            os.close(slave)
        output = bytearray()
        while True:
            ready, _, _ = select.select([master], [], [], 60)
            if not ready:
                process.kill()
                FAILURES.append(f"zk {args} timed out on the terminal")
                break
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO: every writer of the terminal has gone
                break
            if not chunk:
                break
            output += chunk
        os.close(master)
        stderr = process.stderr.read()
        process.stderr.close()
        return process.wait(timeout=60), bytes(output), stderr

    def on_pipe(self, args, extra):
        result = subprocess.run([ZK, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=self.dir, env=self.env(extra), timeout=60)
        return result.returncode, result.stdout, result.stderr

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def pieces(output):
    """The output as a sorted list of per-file pieces: blocks between empty
    lines when there are any, else lines."""
    if b"\n\n" in output:
        blocks = output.split(b"\n\n")
        return sorted([block + b"\n" for block in blocks[:-1]] + blocks[-1:])
    return sorted(output.splitlines(keepends=True))


def colored(spec, text):
    return spec + text + RESET


def link(path, text):
    return b"\x1b]8;;" + b"file://" + path + b"\x1b\\" + text + b"\x1b]8;;\x1b\\"


def search_output(color, hyperlink_dir=None):
    """What `zk foo` prints on a terminal over the fixture: headings and
    line numbers, coloured when `color`, the headings linked when
    `hyperlink_dir` (the fixture's real path) is given (a format without a
    line number links no line prefix under headings)."""
    def heading(name):
        text = colored(PATH_COLOR, name) if color else name
        if hyperlink_dir is not None:
            text = link(hyperlink_dir + b"/" + name, text)
        return text + b"\n"

    def number(n):
        return colored(LINE_COLOR, n) if color else n

    def match(text):
        return colored(MATCH_COLOR, text) if color else text

    a = heading(b"a.txt") + number(b"1") + b":one " + match(b"foo") + b"\n"
    b = heading(b"b.txt") + number(b"1") + b":" + match(b"foo") + b" bar " + match(b"foo") + b"\n"
    return a + b"\n" + b


def test_exact_bytes():
    """One file, one thread: the escape sequences and their order, a reset
    before each spec and a reset before the line terminator."""
    fixture = Fixture()
    try:
        status, out, err = fixture.on_terminal(["foo", "a.txt"], {"TERM": "xterm-256color"})
        check("exact bytes: status and stderr", (0, b""), (status, err))
        check("exact bytes", b"\x1b[0m\x1b[32m1\x1b[0m:one \x1b[0m\x1b[1m\x1b[31mfoo\x1b[0m\n", out)
    finally:
        fixture.close()


def test_search(threads):
    fixture = Fixture()
    try:
        for name, extra in COLORING:
            status, out, err = fixture.on_terminal([threads, "foo"], extra)
            check(f"{threads} search, {name}: status and stderr", (0, b""), (status, err))
            check(f"{threads} search, {name}", pieces(search_output(True)), pieces(out))
        for name, extra in NOT_COLORING:
            status, out, err = fixture.on_terminal([threads, "foo"], extra)
            check(f"{threads} search, {name}: status and stderr", (0, b""), (status, err))
            check(f"{threads} search, {name}", pieces(search_output(False)), pieces(out))
            check(f"{threads} search, {name}: no escape at all", False, ESC in out)
        status, out, err = fixture.on_terminal([threads, "--color", "never", "foo"], {"TERM": "xterm-256color"})
        check(f"{threads} search, --color never", pieces(search_output(False)), pieces(out))

        # A pipe: never coloured under auto; always coloured under always
        # and ansi, whatever TERM and NO_COLOR say.
        plain = sorted([b"a.txt:one foo\n", b"b.txt:foo bar foo\n"])
        status, out, err = fixture.on_pipe([threads, "foo"], {"TERM": "xterm-256color"})
        check(f"{threads} pipe, auto", (0, plain, b""), (status, sorted(out.splitlines(keepends=True)), err))
        want = sorted([colored(PATH_COLOR, b"a.txt") + b":one " + colored(MATCH_COLOR, b"foo") + b"\n",
                       colored(PATH_COLOR, b"b.txt") + b":" + colored(MATCH_COLOR, b"foo") + b" bar " +
                       colored(MATCH_COLOR, b"foo") + b"\n"])
        for choice in ("always", "ansi"):
            for name, extra in [("NO_COLOR=1", {"TERM": "xterm-256color", "NO_COLOR": "1"}),
                                ("TERM=dumb", {"TERM": "dumb"}), ("TERM unset", {})]:
                status, out, err = fixture.on_pipe([threads, "--color", choice, "foo"], extra)
                check(f"{threads} pipe, --color {choice}, {name}", (0, want, b""),
                      (status, sorted(out.splitlines(keepends=True)), err))
    finally:
        fixture.close()


def test_summary_and_files(threads):
    """The summary printer (-c) and the path printer (--files) colour paths
    on a terminal under auto and not under NO_COLOR."""
    fixture = Fixture()
    try:
        counts = [(b"a.txt", b":1\n"), (b"b.txt", b":1\n")]
        listing = [b"a.txt", b"b.txt", b"c.txt"]
        for name, extra, color in [("TERM=xterm-256color", {"TERM": "xterm-256color"}, True),
                                   ("NO_COLOR=1", {"TERM": "xterm-256color", "NO_COLOR": "1"}, False),
                                   ("TERM=dumb", {"TERM": "dumb"}, False)]:
            path = (lambda p: colored(PATH_COLOR, p)) if color else (lambda p: p)
            status, out, err = fixture.on_terminal([threads, "-c", "foo"], extra)
            check(f"{threads} -c, {name}", (0, sorted(path(p) + rest for p, rest in counts), b""),
                  (status, pieces(out), err))
            status, out, err = fixture.on_terminal([threads, "--files"], extra)
            check(f"{threads} --files, {name}", (0, sorted(path(p) + b"\n" for p in listing), b""),
                  (status, pieces(out), err))
    finally:
        fixture.close()


def test_hyperlinks(threads):
    """Links are written exactly when colour is: on a terminal under auto,
    not under NO_COLOR or TERM=dumb, not into a pipe under auto, and into a
    pipe under --color always."""
    fixture = Fixture()
    try:
        real = os.path.realpath(fixture.dir).encode()
        args = [threads, "--hyperlink-format", "default", "foo"]
        status, out, err = fixture.on_terminal(args, {"TERM": "xterm-256color"})
        check(f"{threads} hyperlinks on a terminal", (0, pieces(search_output(True, real)), b""),
              (status, pieces(out), err))
        for name, extra in NOT_COLORING:
            status, out, err = fixture.on_terminal(args, extra)
            check(f"{threads} hyperlinks, {name}", (0, pieces(search_output(False)), b""),
                  (status, pieces(out), err))
        # Every colour cleared: the links stay, with no colour sequence.
        cleared = [threads, "--hyperlink-format", "default"]
        for target in ("path", "line", "column", "match"):
            cleared += ["--colors", f"{target}:none"]
        status, out, err = fixture.on_terminal(cleared + ["foo"], {"TERM": "xterm-256color"})
        want = sorted(link(real + b"/" + p, p) + b"\n" + body for p, body in
                      [(b"a.txt", b"1:one foo\n"), (b"b.txt", b"1:foo bar foo\n")])
        check(f"{threads} hyperlinks with every colour cleared", (0, want, b""), (status, pieces(out), err))
        status, out, err = fixture.on_pipe(args, {"TERM": "xterm-256color"})
        check(f"{threads} hyperlinks into a pipe under auto: no escape", (0, False, b""), (status, ESC in out, err))
        status, out, err = fixture.on_pipe([threads, "--color", "always", "--hyperlink-format", "default", "-l",
                                            "foo"], {"NO_COLOR": "1"})
        want = sorted(link(real + b"/" + p, colored(PATH_COLOR, p)) + b"\n" for p in (b"a.txt", b"b.txt"))
        check(f"{threads} hyperlinks into a pipe under --color always", (0, want, b""),
              (status, pieces(out), err))
        status, out, err = fixture.on_terminal([threads, "--hyperlink-format", "default", "--files"],
                                               {"TERM": "xterm-256color"})
        want = sorted(link(real + b"/" + p, colored(PATH_COLOR, p)) + b"\n" for p in (b"a.txt", b"b.txt", b"c.txt"))
        check(f"{threads} --files hyperlinks on a terminal", (0, want, b""), (status, pieces(out), err))
        status, out, err = fixture.on_terminal([threads, "--hyperlink-format", "default", "--files"],
                                               {"TERM": "xterm-256color", "NO_COLOR": ""})
        check(f"{threads} --files hyperlinks under NO_COLOR", (0, False, b""), (status, ESC in out, err))
    finally:
        fixture.close()


def main():
    global ZK
    ZK = os.path.abspath(sys.argv[1])
    test_exact_bytes()
    for threads in ("-j1", "-j4"):
        test_search(threads)
        test_summary_and_files(threads)
        test_hyperlinks(threads)
    for failure in FAILURES:
        print("FAIL " + failure)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
