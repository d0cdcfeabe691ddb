#!/usr/bin/env python3
"""The single-threaded search and listing of the zk binary, as a user meets
them from the shell.

Each check builds its fixture tree in a scratch directory and runs zk there
with HOME, XDG_CONFIG_HOME, GIT_CONFIG_GLOBAL and GIT_CONFIG_SYSTEM pointed
into the directory, ZARNOK_CONFIG_PATH unset and standard input from
/dev/null unless the check pipes input. GNU grep is the oracle for the
lines, counts and file lists of generated trees; the other checks hold exit
statuses, messages, preprocessors, decompression programs, broken pipes, a
full disk, special files and --files output to exact bytes.

Usage: search_test.py ZK"""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ZK = None
FAILURES = []


def check(name, expected, got):
    if expected != got:
        FAILURES.append(f"{name}:\n    expected {expected!r}\n    got      {got!r}")


class Fixture:
    """A scratch directory with files, and zk run inside it."""

    def __init__(self, files=None):
        self.dir = tempfile.mkdtemp(prefix=f"zk_search_{os.getpid()}_")
        # Scripts live outside the tree, so that no walk meets them.
        self.tools = tempfile.mkdtemp(prefix=f"zk_search_tools_{os.getpid()}_")
        for path, contents in (files or {}).items():
            self.write(path, contents)

    def path(self, relative):
        return os.path.join(self.dir, relative)

    def write(self, relative, contents, mode=None):
        full = self.path(relative)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(contents if isinstance(contents, bytes) else contents.encode())
        if mode is not None:
            os.chmod(full, mode)
        return full

    def script(self, name, body):
        full = os.path.join(self.tools, name)
        with open(full, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(full, 0o755)
        return full

    def env(self, path=None):
        env = {"PATH": path if path is not None else os.environ.get("PATH", "/usr/bin:/bin"),
               "HOME": self.dir,
               "XDG_CONFIG_HOME": self.path("no-xdg"),
               "GIT_CONFIG_GLOBAL": self.path("no-gitconfig"),
               "GIT_CONFIG_SYSTEM": self.path("no-gitconfig-system")}
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        return env

    def zk(self, *args, stdin=None, stdout=subprocess.PIPE, path=None, timeout=60):
        """(status, stdout, stderr) of zk with `args`."""
        inp = {"stdin": subprocess.DEVNULL} if stdin is None else {"input": stdin}
        result = subprocess.run([ZK, *args], **inp, stdout=stdout, stderr=subprocess.PIPE, cwd=self.dir,
                                env=self.env(path), timeout=timeout)
        return result.returncode, result.stdout or b"", result.stderr

    def zk_into_head(self, *args, timeout=60):
        """(status, stderr) of zk with `args` piped into `head -1`; zk is
        killed and TimeoutExpired raised when it runs longer than `timeout`."""
        zk = subprocess.Popen([ZK, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, cwd=self.dir, env=self.env())
        head = subprocess.Popen(["head", "-1"], stdin=zk.stdout, stdout=subprocess.DEVNULL)
        zk.stdout.close()
        head.wait(timeout=timeout)
        try:
            _, stderr = zk.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            zk.kill()
            zk.communicate()
            raise
        return zk.returncode, stderr

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)
        shutil.rmtree(self.tools, ignore_errors=True)


def sorted_lines(data):
    return sorted(data.splitlines())


# GNU grep as the oracle ------------------------------------------------------

WORDS = ["foo", "bar", "ab", "cd", "a.b", "xyz", "Foo", "BAR", "abab", "x1", "-", "ab cd", "q"]


def generated_tree(rng):
    files = {}
    for i in range(25):
        directory = rng.choice(["", "d1/", "d1/d2/", "d3/"])
        lines = []
        for _ in range(rng.randint(0, 30)):
            lines.append(" ".join(rng.choice(WORDS) for _ in range(rng.randint(0, 5))))
        files[f"{directory}f{i}.txt"] = "".join(line + "\n" for line in lines)
    return files


GREP_ROWS = [
    ("literal", ["foo"]),
    ("class", ["[a-c]b"]),
    ("alternation", ["foo|cd"]),
    ("start anchor", ["^ab"]),
    ("end anchor", ["cd$"]),
    ("case-insensitive", ["-i", "foo"]),
    ("word", ["-w", "ab"]),
    ("whole line", ["-x", "ab cd"]),
    ("inverted", ["-v", "a"]),
    ("fixed string", ["-F", "a.b"]),
    ("only matching", ["-o", "b[a-z]+"]),
    ("repetition", ["x[0-9]?y?z"]),
    # Shapes the reverse strategies take: a literal at the end, a literal inside.
    ("only matching, suffix literal", ["-o", "[a-z]+cd"]),
    ("only matching, inner literal", ["-o", "[a-z]+ xyz [a-z]+"]),
]


def test_grep_oracle():
    rng = random.Random(41)
    for seed in range(3):
        fixture = Fixture(generated_tree(random.Random(rng.random())))
        try:
            for name, args in GREP_ROWS:
                pattern, flags = args[-1], args[:-1]
                status, out, err = fixture.zk("-j1", "-n", *flags, pattern, "./")
                syntax = [] if "-F" in flags else ["-E"]
                grep = subprocess.run(["grep", "-rn", *syntax, *flags, pattern, "./"], cwd=fixture.dir,
                                      capture_output=True)
                check(f"grep oracle -n {name} (tree {seed})", (sorted_lines(grep.stdout), grep.returncode, b""),
                      (sorted_lines(out), status, err))
            for name, args in GREP_ROWS[:6]:
                pattern, flags = args[-1], args[:-1]
                modes = [(["-c", "--include-zero"], ["-c"]), (["-l"], ["-l"]),
                         (["--files-without-match"], ["-L"])]
                for zk_mode, grep_mode in modes:
                    status, out, err = fixture.zk("-j1", *zk_mode, *flags, pattern, "./")
                    grep = subprocess.run(["grep", "-rE", *grep_mode, *flags, pattern, "./"], cwd=fixture.dir,
                                          capture_output=True)
                    check(f"grep oracle {' '.join(zk_mode)} {name} (tree {seed})",
                          sorted_lines(grep.stdout), sorted_lines(out))
        finally:
            fixture.close()


# Matches at the edges of lines: patterns that end in an empty match ($, \b,
# x*, (|a)) over files with and without a final newline, one of them far
# longer than a read buffer. GNU grep holds the lines, counts, file lists
# and the non-empty matched parts wherever its leftmost-longest matching
# picks the same matches as ours; for every output mode a brute-force
# iteration of Python's re holds each line's matches: the leftmost-first
# match from each place, one character on after an empty match, and an
# empty match right where the previous one ended skipped.

EDGE_PATTERNS = ["$", r"\b", "x*", "(|a)", "a|$", "z$", r"a\b", "ax*", "b(|a)", "^$"]
# Where leftmost-first and leftmost-longest matching pick different matches.
EDGE_FIRST_ONLY = {"(|a)", "b(|a)"}
EDGE_TEXTS = {
    "one": "xyz",
    "two": "ab\nxyz",
    "mix": "a b\n\nxa ax\nb\u00e9 ax\nbax",
    "big": "".join(f"row {i} xa\n" if i % 5 else "\n" for i in range(7000)) + "xyz ba",
}


def edge_files():
    files = {}
    for name, text in EDGE_TEXTS.items():
        files[f"{name}.txt"] = text
        files[f"{name}_nl.txt"] = text + "\n"
    return files


def iterated_matches(compiled, line):
    """The byte spans of our matches in `line` (text without terminator) of
    the compiled Python pattern."""
    spans = []
    at = 0
    last_end = None
    while at <= len(line):
        m = compiled.search(line, at)
        if m is None:
            break
        start, end = m.span()
        if start == end:
            at = end + 1
            if last_end == end:
                continue
        else:
            at = end
        last_end = end
        if line.isascii():
            spans.append((start, end))
        else:
            spans.append((len(line[:start].encode()), len(line[:end].encode())))
    return spans


def expected_outputs(pattern, files, names):
    """What each output mode prints for `pattern` over the files `names`,
    searched in that order with their paths shown."""
    import re
    compiled = re.compile(pattern)
    counts, replaced, vimgrep, colored, submatches = [], [], [], [], []
    for path in names:
        text = files[path]
        lines = text.split("\n")
        if text.endswith("\n"):
            lines.pop()
        count_matches = 0
        for number, line in enumerate(lines, 1):
            spans = iterated_matches(compiled, line)
            if not spans:
                continue
            raw = line.encode()
            count_matches += len(spans)
            out, last = b"", 0
            for start, end in spans:
                out += raw[last:start] + b"@"
                last = end
            replaced.append(f"{path}:".encode() + out + raw[last:])
            vimgrep += [f"{path}:{number}:{start + 1}:".encode() + raw for start, _ in spans]
            runs = []
            for start, end in spans:
                if start == end:
                    continue
                if runs and runs[-1][1] == start:
                    runs[-1] = (runs[-1][0], end)
                else:
                    runs.append((start, end))
            colored.append(runs)
            submatches.append([(raw[start:end].decode(), start, end) for start, end in spans])
        if count_matches:
            counts.append(f"{path}:{count_matches}".encode())
    return {"counts": counts, "replaced": replaced, "vimgrep": vimgrep, "colored": colored,
            "submatches": submatches}


def colored_runs(line):
    """The byte spans of `line` written in colour, and the line without colour."""
    import re
    plain, runs, inside = b"", [], False
    for piece in re.split(rb"(\x1b\[[0-9;]*m)", line):
        if piece.startswith(b"\x1b["):
            inside = piece != b"\x1b[0m"
        elif piece:
            if inside:
                runs.append((len(plain), len(plain) + len(piece)))
            plain += piece
    merged = []
    for start, end in runs:
        if merged and merged[-1][1] == start:
            merged[-1] = (merged[-1][0], end)
        else:
            merged.append((start, end))
    return plain, merged


def json_submatches(out):
    import json
    found = []
    for line in out.splitlines():
        message = json.loads(line)
        if message["type"] == "match":
            found.append([(s["match"].get("text"), s["start"], s["end"]) for s in message["data"]["submatches"]])
    return found


def test_edge_shapes():
    files = edge_files()
    fixture = Fixture(files)
    names = sorted(files)
    try:
        for pattern in EDGE_PATTERNS:
            for zk_mode, grep_mode in ((["-n"], ["-n"]), (["-c", "--include-zero"], ["-c"]), (["-l"], ["-l"]),
                                       (["--files-without-match"], ["-L"])):
                status, out, err = fixture.zk("-j1", *zk_mode, pattern, *names)
                grep = subprocess.run(["grep", "-E", *grep_mode, pattern, *names], cwd=fixture.dir,
                                      capture_output=True)
                check(f"edge shapes {' '.join(zk_mode)} {pattern!r}", (sorted_lines(grep.stdout), b""),
                      (sorted_lines(out), err))
            if pattern not in EDGE_FIRST_ONLY:
                status, out, err = fixture.zk("-j1", "-o", "-n", "-b", pattern, *names)
                grep = subprocess.run(["grep", "-E", "-o", "-n", "-b", pattern, *names], cwd=fixture.dir,
                                      capture_output=True)
                check(f"edge shapes -o -n -b {pattern!r}", (sorted_lines(grep.stdout), grep.returncode, b""),
                      (sorted_lines(out), status, err))
                # The long file through a read buffer, from standard input.
                grep = subprocess.run(["grep", "-E", "-o", "-b", pattern], input=files["big.txt"].encode(),
                                      capture_output=True)
                check(f"edge shapes -o -b {pattern!r} from standard input", (grep.stdout, b""),
                      fixture.zk("-o", "-b", pattern, stdin=files["big.txt"].encode())[1:])
            want = expected_outputs(pattern, files, names)
            what = f"edge shapes {pattern!r}"
            for source in (names, ["--no-mmap", *names]):
                status, out, err = fixture.zk("-j1", "--count-matches", pattern, *source)
                check(f"{what}: --count-matches {source[0]}", want["counts"], out.splitlines())
            status, out, err = fixture.zk("-j1", "-r", "@", pattern, *names)
            check(f"{what}: -r", want["replaced"], out.splitlines())
            status, out, err = fixture.zk("-j1", "--vimgrep", pattern, *names)
            check(f"{what}: --vimgrep", want["vimgrep"], out.splitlines())
            status, out, err = fixture.zk("-j1", "--json", pattern, *names)
            check(f"{what}: --json submatches", want["submatches"], json_submatches(out))
            status, out, err = fixture.zk("-j1", "--color=always", "--colors", "match:fg:red", "-I", "-N", pattern,
                                          *names)
            check(f"{what}: colours", want["colored"], [colored_runs(line)[1] for line in out.splitlines()])
            # Only the non-empty matched parts, each on its own line.
            status, out, err = fixture.zk("-j1", "-o", "-I", pattern, *names)
            parts = [m[0].encode() for line in want["submatches"] for m in line if m[1] != m[2]]
            check(f"{what}: -o", parts, out.splitlines())
    finally:
        fixture.close()


# Every output mode must agree with the line count: on random haystacks and
# patterns (haystack anchors, empty matches, characters of several bytes,
# multi-line patterns among them), each line -c counts holds at least one
# match in --json, -r and --vimgrep, and --count-matches, the submatches,
# the replacements, the --vimgrep lines (in multi-line search too) and the
# -o lines all count the same matches.

AGREE_ATOMS = ["a", "b", "x*", "$", "^", r"\b", "(|a)", "[ab]", ".", "\u00e9", r"\A", r"\z", "(?-m)^", "(?-m)$",
               "", "a|$", "\u65e5?"]
AGREE_PIECES = ["a", "b", "x", " ", "\u00e9", "\u65e5", "ab", "xa"]


def random_pattern(rng):
    parts = [rng.choice(AGREE_ATOMS) for _ in range(rng.randint(1, 3))]
    if rng.random() < 0.3:
        return "|".join(parts)
    return "".join(parts)


def test_output_modes_agree():
    rng = random.Random(5501)
    fixture = Fixture({})
    try:
        for n in range(40):
            lines = ["".join(rng.choice(AGREE_PIECES) for _ in range(rng.randint(0, 6)))
                     for _ in range(rng.randint(1, 6))]
            text = ("\n".join(lines) + ("\n" if rng.random() < 0.5 else "")).encode()
            multi_line = ["-U"] if n % 4 == 3 else []
            pattern = random_pattern(rng) + (r"\n?" if multi_line and rng.random() < 0.5 else "")
            what = f"modes agree {multi_line} {pattern!r} over {text!r}"
            status, out, err = fixture.zk(*multi_line, "-c", pattern, stdin=text)
            if err:
                check(f"{what}: -c error", b"", err)
                continue
            counted = int(out) if out else 0
            status, out, err = fixture.zk(*multi_line, "--json", pattern, stdin=text)
            submatches = json_submatches(out)
            check(f"{what}: every --json match has a submatch", [], [s for s in submatches if not s])
            total = sum(len(s) for s in submatches)
            if not multi_line:
                check(f"{what}: --json messages against -c", counted, len(submatches))
            status, out, err = fixture.zk(*multi_line, "--count-matches", pattern, stdin=text)
            check(f"{what}: --count-matches against the submatches", total, int(out) if out else 0)
            status, out, err = fixture.zk(*multi_line, "-r", "@", pattern, stdin=text)
            check(f"{what}: -r marks every match", total, out.count(b"@"))
            if not multi_line:
                check(f"{what}: -r lines without a mark", [], [line for line in out.splitlines() if b"@" not in line])
                check(f"{what}: -r lines against -c", counted, len(out.splitlines()))
            # One line per match, in multi-line search its first line.
            status, out, err = fixture.zk(*multi_line, "--vimgrep", pattern, stdin=text)
            check(f"{what}: --vimgrep lines against the submatches", total, len(out.splitlines()))
            status, out, err = fixture.zk(*multi_line, "-o", pattern, stdin=text)
            non_empty = sum(1 for s in submatches for m in s if m[1] != m[2])
            if not multi_line:
                check(f"{what}: -o lines against the non-empty submatches", non_empty, len(out.splitlines()))
    finally:
        fixture.close()


# Patterns that match nearly every line, which the searcher answers without
# running the regex on each line, against grep's counts and lines: empty
# lines, CRLF lines, a last line without a terminator, and a file longer
# than the binary look-ahead with a NUL byte deep inside.

EVERY_LINE_PATTERNS = ["^", "", ".", "$", "x*", "^$", "^|^", "(?:)", "a"]
EVERY_LINE_TEXT = "x\n\nab\r\n\r\n" + "".join(f"line {i}\n" if i % 7 else "\n" for i in range(30000)) + "last"


def test_every_line_counts():
    deep_nul = "".join(f"row {i}\n" for i in range(40000)) + "\0\n" + "after\n"
    fixture = Fixture({"text.txt": EVERY_LINE_TEXT, "walked/deep.bin": deep_nul})
    try:
        for pattern in EVERY_LINE_PATTERNS:
            grep_pattern = "" if pattern == "(?:)" else pattern
            for flags in ([], ["-v"], ["-m", "2"], ["-v", "-m", "3"]):
                grep = subprocess.run(["grep", "-E", "-c", *flags, grep_pattern, "text.txt"], cwd=fixture.dir,
                                      capture_output=True)
                # grep prints no count at all for an inverted empty pattern.
                expected = b"0\n" if grep_pattern == "" and "-v" in flags else grep.stdout
                for source in (["text.txt"], ["--no-mmap", "text.txt"]):
                    status, out, err = fixture.zk("-c", "--include-zero", *flags, pattern, *source)
                    check(f"every-line count {flags} {pattern!r} {source}", (expected, b""), (out, err))
                status, out, err = fixture.zk("-c", "--include-zero", *flags, pattern,
                                              stdin=EVERY_LINE_TEXT.encode())
                check(f"every-line count {flags} {pattern!r} from standard input", (expected, b""), (out, err))
            grep = subprocess.run(["grep", "-E", "-n", grep_pattern, "text.txt"], cwd=fixture.dir,
                                  capture_output=True)
            status, out, err = fixture.zk("-n", pattern, "text.txt")
            check(f"every-line lines {pattern!r}", (grep.stdout, b""), (out, err))
        # Walked, the file is binary at its NUL byte, far past the look-ahead
        # of the first check: it gets no count. Named, every line counts.
        for pattern in ("^", ".", "row"):
            check(f"every-line binary walked {pattern!r}", (1, b"", b""), fixture.zk("-j1", "-c", pattern, "walked"))
        check("every-line binary named", (0, b"40002\n", b""), fixture.zk("-c", "^", "walked/deep.bin"))
    finally:
        fixture.close()


# Runs of lines handed over together: inverted searches, patterns that match
# every line and context, against grep's lines, counts and exit statuses,
# over lines shorter and longer than a vector, CRLF and NUL terminators, a
# last line without a terminator and files longer than the line buffer,
# read whole, mapped and from standard input.

def run_lines_text(rng, ending, count):
    lines = []
    for _ in range(count):
        shape = rng.randrange(3)
        length = rng.randrange(4) if shape == 0 else rng.randint(10, 40) if shape == 1 else rng.randint(60, 200)
        line = "".join(rng.choice("abcdefgh  ") for _ in range(length))
        if rng.randrange(40) == 0:
            at = rng.randrange(len(line) + 1)
            line = line[:at] + "needle" + line[at:]
        lines.append(line)
    return ending.join(lines) + (ending if rng.randrange(2) else "")


# (zk's flags, grep's flags) for each pattern; zk counts zero only when
# asked to, and a huge context shows every line, as --passthru does, when
# the file has a match.
LINE_RUN_FLAGS = [
    (["-c", "--include-zero"], ["-c"]), (["-vc", "--include-zero"], ["-vc"]), (["-v"], ["-v"]), (["-n", "-v"], ["-n", "-v"]),
    (["-b", "-v"], ["-b", "-v"]), (["-v", "-A", "2"], ["-v", "-A", "2"]),
    (["-n", "-v", "-B", "1"], ["-n", "-v", "-B", "1"]), (["-v", "-C", "1"], ["-v", "-C", "1"]),
    (["-vc", "--include-zero", "-m", "7"], ["-vc", "-m", "7"]), (["-n", "-v", "-m", "3"], ["-n", "-v", "-m", "3"]),
    (["-c", "--include-zero", "-m", "5"], ["-c", "-m", "5"]), (["-n"], ["-n"]),
    (["-n", "--passthru"], ["-n", "-C", "100000000"]), (["-n", "-v", "--passthru"], ["-n", "-v", "-C", "100000000"]),
    (["-H", "-n", "-b", "-v"], ["-H", "-n", "-b", "-v"]), (["-H", "-v", "-C", "1"], ["-H", "-v", "-C", "1"]),
    (["-H", "-0", "-n", "-v"], ["-H", "-Z", "-n", "-v"]), (["-b", "-n"], ["-b", "-n"]),
]
LINE_RUN_PATTERNS = ["needle", "^", "", "a"]


def from_stdin(expected, name):
    """grep's (status, output, errors) for file `name`, as zk prints it when
    the same bytes come from standard input: the path before each line's
    separator ("-", ":" or NUL) is zk's name for standard input."""
    status, out, err = expected
    return status, re.sub(rb"(^|\n)" + re.escape(name.encode()) + rb"(?=[-:\0])", rb"\1<stdin>", out), err


def own_terminator(expected, terminator):
    """grep's (status, output, errors) with its count line and its context
    separators ended by `terminator` instead of a newline."""
    status, out, err = expected
    if re.fullmatch(rb"[0-9]+\n", out):
        return status, out[:-1] + terminator, err
    after_line = re.escape(terminator[-1:])
    return status, re.sub(rb"(^|" + after_line + rb")--\n", lambda m: m.group(1) + b"--" + terminator, out), err


def test_line_runs():
    rng = random.Random(57)
    files = {
        "lf.txt": run_lines_text(rng, "\n", 3000),
        "crlf.txt": run_lines_text(rng, "\r\n", 3000),
        "big.txt": run_lines_text(rng, "\n", 12000),
        "nul.txt": run_lines_text(rng, "\0", 2000).replace("\n", " "),
        # Lines longer than the blocks runs are handed over in.
        "long.txt": "".join(("needle" if i % 7 == 3 else "") + "x" * rng.randint(60000, 140000) + "\n"
                            for i in range(12)) + "short\nlast",
        # NUL bytes, searched as text.
        "bin.txt": run_lines_text(rng, "\n", 3000).replace("h", "\0"),
        # \B matches no line "x" but matches after the last terminator of
        # any stretch of them: the end of a window of an inverted search is
        # not a match of the line after it.
        "boundary.txt": "x\n" * 40000 + "a  b\n" + "x\n" * 100,
    }
    fixture = Fixture(files)
    try:
        for name in ("lf.txt", "crlf.txt", "big.txt"):
            for pattern in LINE_RUN_PATTERNS:
                for zk_flags, grep_flags in LINE_RUN_FLAGS:
                    inverted = "-v" in zk_flags or "-vc" in zk_flags
                    # Selecting no line, grep's huge context shows nothing.
                    if "--passthru" in zk_flags and inverted and pattern in ("^", ""):
                        continue
                    grep = subprocess.run(["grep", *grep_flags, "-e", pattern, name], cwd=fixture.dir,
                                          capture_output=True)
                    expected = (grep.returncode, grep.stdout, b"")
                    # grep prints no count at all for an inverted empty pattern.
                    if pattern == "" and "-vc" in zk_flags:
                        expected = (1, b"0\n", b"")
                    for source in [[name], ["--no-mmap", name], ["--mmap", name]]:
                        got = fixture.zk(*zk_flags, "-e", pattern, *source)
                        check(f"line runs {zk_flags} {pattern!r} {source}", expected, got)
                    if name == "crlf.txt":
                        # zk ends its own lines (counts, separators) with the
                        # terminator it searches for.
                        got = fixture.zk("--crlf", *zk_flags, "-e", pattern, name)
                        check(f"line runs --crlf {zk_flags} {pattern!r}", own_terminator(expected, b"\r\n"), got)
                    if name == "big.txt":
                        got = fixture.zk(*zk_flags, "-e", pattern, stdin=files[name].encode())
                        check(f"line runs {zk_flags} {pattern!r} from standard input",
                              from_stdin(expected, name), got)
        for pattern in ("needle", "^"):
            for flags in (["-c"], ["-vc"], ["-n", "-v"], ["-v", "-A", "1"]):
                grep = subprocess.run(["grep", "-z", *flags, "-e", pattern, "nul.txt"], cwd=fixture.dir,
                                      capture_output=True)
                zero = ["--include-zero"] if "-c" in flags or "-vc" in flags else []
                got = fixture.zk("--null-data", *zero, *flags, "-e", pattern, "nul.txt")
                check(f"line runs --null-data {flags} {pattern!r}",
                      own_terminator((grep.returncode, grep.stdout, b""), b"\0"), got)
        for name in ("long.txt", "bin.txt"):
            for flags in (["-v"], ["-n", "-v"], ["-b", "-v"], ["-H", "-n", "-v"], ["-v", "-C", "1"], ["-vc"], ["-n"]):
                text = ["-a"] if name == "bin.txt" else []
                grep = subprocess.run(["grep", *text, *flags, "-e", "needle", name], cwd=fixture.dir,
                                      capture_output=True)
                for source in [[name], ["--no-mmap", name]]:
                    got = fixture.zk(*text, *flags, "-e", "needle", *source)
                    check(f"line runs {text + flags} {source}", (grep.returncode, grep.stdout, b""), got)
                got = fixture.zk(*text, *flags, "-e", "needle", stdin=files[name].encode())
                check(f"line runs {text + flags} {name} from standard input",
                      from_stdin((grep.returncode, grep.stdout, b""), name), got)
        for flags in (["-vc"], ["-n", "-v"], ["-c"]):
            grep = subprocess.run(["grep", *flags, "-e", "\\B", "boundary.txt"], cwd=fixture.dir, capture_output=True)
            for source in [["boundary.txt"], ["--no-mmap", "boundary.txt"]]:
                got = fixture.zk(*flags, "-e", "\\B", *source)
                check(f"line runs {flags} \\B {source}", (grep.returncode, grep.stdout, b""), got)
    finally:
        fixture.close()


# Pattern files of many entries, which the regex compiler shares in a trie:
# dotted words, plain words with and without -i and -w, and lines with
# multi-byte characters for the dot, against grep's counts and lines.

def test_pattern_files():
    rng = random.Random(57)
    letters = "abcdefghijklmnopqrstuvwxyz"
    word = lambda low, high: "".join(rng.choice(letters) for _ in range(rng.randint(low, high)))
    words = [word(3, 7) for _ in range(400)]
    words += words[:5]  # repeated entries
    words += [w[:3] for w in words[:20]]  # entries that are prefixes of others
    lines = [" ".join(word(2, 6) for _ in range(5)) for _ in range(1500)]
    lines += [w[:2] + "\u00e9" + w[3:] + " x" for w in words[:30]]
    lines += [w.upper() for w in words[30:60]]
    rng.shuffle(lines)
    fixture = Fixture({"dotted.txt": "".join(w[:2] + "." + w[3:] + "\n" for w in words),
                       "words.txt": "".join(w + "\n" for w in words),
                       "hay.txt": "".join(line + "\n" for line in lines)})
    env = dict(os.environ, LC_ALL="C.UTF-8")
    try:
        for patterns in ("dotted.txt", "words.txt"):
            for flags in (["-c"], ["-n"], ["-c", "-i"], ["-n", "-i"], ["-c", "-w"], ["-n", "-i", "-w"]):
                grep = subprocess.run(["grep", *flags, "-f", patterns, "hay.txt"], cwd=fixture.dir,
                                      capture_output=True, env=env)
                status, out, err = fixture.zk(*flags, "-f", patterns, "hay.txt")
                check(f"pattern file {patterns} {flags}", (grep.returncode, grep.stdout, b""), (status, out, err))
    finally:
        fixture.close()


# Case-insensitive lists of thousands of words, which one automaton matching
# letters of either case answers: counts and lines against grep -i and
# grep -i -F (ASCII text, so the C locale's folding is the same), and lines,
# only-matching spans and counts over text with the Kelvin and long s signs
# (which fold to k and s) against the same list with one entry that the
# automaton cannot take, so that the regex engines answer it.

def test_large_case_insensitive_pattern_files():
    rng = random.Random(5757)
    letters = "abcdefghijklmnopqrstuvwxyz"
    word = lambda low, high: "".join(rng.choice(letters) for _ in range(rng.randint(low, high)))
    words = [word(3, 8) for _ in range(3500)]
    words += [w[:3] for w in words[:40]]  # entries that are prefixes of others
    mixed = lambda w: "".join(c.upper() if rng.random() < 0.4 else c for c in w)
    lines = [" ".join(word(2, 7) for _ in range(5)) for _ in range(1500)]
    lines += [mixed(w) + " " + word(2, 5) for w in words[:200]]
    rng.shuffle(lines)
    signs = [line.replace("k", "\u212a", 1).replace("S", "\u017f", 1) for line in lines[:600]]
    fixture = Fixture({"words.txt": "".join(w + "\n" for w in words),
                       "mixed.txt": "".join(mixed(w) + "\n" for w in words),
                       "engines.txt": "".join(w + "\n" for w in words) + "q{12,}\n",
                       "hay.txt": "".join(line + "\n" for line in lines),
                       "signs.txt": "".join(line + "\n" for line in signs)})
    env = dict(os.environ, LC_ALL="C")
    try:
        for patterns in ("words.txt", "mixed.txt"):
            for flags in (["-c", "-i"], ["-n", "-i"], ["-c", "-i", "-F"], ["-n", "-i", "-F"], ["-n", "-i", "-v"]):
                grep = subprocess.run(["grep", *flags, "-f", patterns, "hay.txt"], cwd=fixture.dir,
                                      capture_output=True, env=env)
                status, out, err = fixture.zk(*flags, "-f", patterns, "hay.txt")
                check(f"case-insensitive pattern file {patterns} {flags}", (grep.returncode, grep.stdout, b""),
                      (status, out, err))
        for haystack in ("hay.txt", "signs.txt"):
            for flags in (["-c", "-i"], ["-n", "-i"], ["-o", "-b", "-i"], ["-c", "-o", "-i"]):
                engines = fixture.zk(*flags, "-f", "engines.txt", haystack)
                check(f"case-insensitive pattern file {haystack} {flags} against the engines", engines,
                      fixture.zk(*flags, "-f", "words.txt", haystack))
        signed = fixture.zk("-c", "-i", "-f", "words.txt", "signs.txt")
        plain = fixture.zk("-c", "-i", "-f", "words.txt", "hay.txt")
        check("the signs are searched", True, signed[0] == 0 and plain[0] == 0 and signed[1] != b"0\n")
    finally:
        fixture.close()


# Exit statuses and search behaviour -----------------------------------------

MISSING = b"zk: missing: No such file or directory (os error 2)\n"


def test_exit_statuses():
    fixture = Fixture({"a.txt": "foo\n", "b.txt": "bar\n"})
    try:
        rows = [
            ("a match", ["foo", "a.txt"], (0, b"foo\n", b"")),
            ("no match", ["nothing", "a.txt"], (1, b"", b"")),
            ("an error", ["foo", "missing"], (2, b"", MISSING)),
            ("a match and an error", ["foo", "a.txt", "missing"], (2, b"a.txt:foo\n", MISSING)),
            ("no match and an error", ["zzz", "a.txt", "missing"], (2, b"", MISSING)),
            ("quiet: a match before an error stops the search", ["-q", "-j1", "foo", "a.txt", "missing"],
             (0, b"", b"")),
            # On several threads every root is examined before any file is
            # searched, so the missing one is reported first.
            ("quiet on two threads: roots are examined first", ["-q", "-j2", "foo", "a.txt", "missing"],
             (0, b"", MISSING)),
            ("quiet: an error before a match", ["-q", "foo", "missing", "a.txt"], (0, b"", MISSING)),
            ("quiet: an error and no match", ["-q", "zzz", "missing", "a.txt"], (2, b"", MISSING)),
            ("no messages still gives 2", ["--no-messages", "foo", "missing"], (2, b"", b"")),
        ]
        for name, args, expected in rows:
            check(f"exit status: {name}", expected, fixture.zk(*args))
        # With --stats the quiet search goes on to the end and prints the summary.
        status, out, err = fixture.zk("-q", "--stats", "foo", "a.txt", "missing", "b.txt")
        check("quiet with stats: status and message", (0, MISSING), (status, err))
        check("quiet with stats: every file searched", True, b"\n2 files searched\n" in out)
    finally:
        fixture.close()


def test_binary_rule():
    data = b"foo\n" + b"\0" * 3 + b"foo\n"
    fixture = Fixture({"d/bin": data})
    try:
        # A walked file stops at its first NUL byte; the file named explicitly
        # is searched with NUL bytes replaced.
        status, out, _ = fixture.zk("-j1", "foo", "d")
        check("binary rule: walked", (1, b""), (status, out))
        status, out, _ = fixture.zk("-j1", "-c", "foo", "d/bin")
        check("binary rule: explicit", (0, b"2\n"), (status, out))
        status, out, _ = fixture.zk("-j1", "-c", "--binary", "foo", "d")
        check("binary rule: walked with --binary", (0, b"d/bin:2\n"), (status, out))
    finally:
        fixture.close()


def test_nothing_searched():
    fixture = Fixture({".hidden": "foo\n"})
    try:
        status, out, err = fixture.zk("-j1", "foo")
        check("nothing searched: implied path", (2, b"", b"zk: No files were searched, which means zarnok probably "
              b"applied a filter you didn't expect.\nRunning with --debug will show why files are being skipped.\n"),
              (status, out, err))
        check("nothing searched: explicit path", (1, b"", b""), fixture.zk("-j1", "foo", "./"))
    finally:
        fixture.close()


# Preprocessor and decompression ---------------------------------------------

def test_preprocessor():
    fixture = Fixture({"a.txt": "foo\n", "b.pdf": "foo\n", "-n": "foo\n"})
    pre = fixture.script("pre.sh", 'echo "foo from $1"\ncat\n')
    fail = fixture.script("fail.sh", "cat >/dev/null\nexit 1\n")
    try:
        status, out, err = fixture.zk("--pre", pre, "--sort", "path", "foo")
        check("pre: every file", (0, b"-n:foo from ./-n\n-n:foo\na.txt:foo from a.txt\na.txt:foo\n"
                                     b"b.pdf:foo from b.pdf\nb.pdf:foo\n", b""), (status, out, err))
        status, out, err = fixture.zk("--pre", pre, "--pre-glob", "*.pdf", "--sort", "path", "foo")
        check("pre: with a pre-glob", (0, b"-n:foo\na.txt:foo\nb.pdf:foo from b.pdf\nb.pdf:foo\n", b""),
              (status, out, err))
        check("pre: a missing program",
              (2, b"", b"zk: zk-no-such-preprocessor: could not find executable in PATH\n"),
              fixture.zk("--pre", "zk-no-such-preprocessor", "foo"))
        status, out, err = fixture.zk("--pre", fail, "foo", "a.txt")
        check("pre: a failing program",
              (2, b"", f"zk: a.txt: preprocessor command failed: '\"{fail}\" \"a.txt\"': <stderr is empty>\n"
                        .encode()), (status, out, err))
        # A program named by a relative path with "/" is looked up under the
        # PATH directories like a bare name, never in the current directory;
        # the host-name program is found the same way.
        fixture.write("pre.sh", "#!/bin/sh\necho 'from the current directory'\n", mode=0o755)
        check("pre: a relative path is not taken from the current directory",
              (2, b"", b"zk: ./pre.sh: could not find executable in PATH\n"),
              fixture.zk("--pre", "./pre.sh", "foo", "a.txt"))
        tools_parent, tools_name = os.path.split(fixture.tools)
        along = f"/zk-no-such-dir:{tools_parent}:/usr/bin:/bin"
        check("pre: a relative path is found under a PATH directory", (0, b"foo from a.txt\nfoo\n", b""),
              fixture.zk("--pre", f"{tools_name}/pre.sh", "foo", "a.txt", path=along))
        host = fixture.script("host.sh", "echo host.along.path\n")
        link_args = ["--hyperlink-format", "x://{host}{path}", "-H", "--color", "always", "foo", "a.txt"]
        status, out, _ = fixture.zk("--hostname-bin", f"./{tools_name}/{os.path.basename(host)}", *link_args,
                                    path=tools_parent)
        check("hostname-bin: a relative path is found under a PATH directory", (0, True),
              (status, b"host.along.path" in out))
        fixture.write("host.sh", "#!/bin/sh\necho host.in.current.directory\n", mode=0o755)
        status, out, _ = fixture.zk("--hostname-bin", "./host.sh", *link_args, path="/zk-no-such-dir")
        check("hostname-bin: a relative path is not taken from the current directory", (0, False),
              (status, b"host.in.current.directory" in out))
        # Standard input is never preprocessed.
        check("pre: standard input", (0, b"foo\n", b""), fixture.zk("--pre", pre, "foo", stdin=b"foo\n"))
    finally:
        fixture.close()


def first_line_within(process, seconds):
    """The first line `process` writes on standard output within `seconds`,
    or None when none came in time."""
    got = []
    reader = threading.Thread(target=lambda: got.append(process.stdout.readline()), daemon=True)
    reader.start()
    reader.join(seconds)
    return got[0] if got else None


def test_children_outliving_the_read():
    """A preprocessor or decompression program that goes on after zk stops
    reading its output (a -m limit, --quiet, -l, a binary quit, a closed
    standard output) is ended, not waited for; what was found is written
    before zk waits on a child read to its end."""
    fixture = Fixture({"a.txt": "x\n", "b.txt": "x\n", "a.gz": "not really compressed\n"})
    sleeper = fixture.script("sleeper.sh", "echo needle; echo needle; exec sleep 60\n")
    deaf = fixture.script("deaf.sh", "trap '' PIPE; while :; do echo needle; done\n")
    deafer = fixture.script("deafer.sh", "trap '' PIPE TERM; while :; do echo needle; done\n")
    # A match, more than a buffer of text, then a NUL byte: a binary quit
    # after the match.
    binary = fixture.script("binary.sh", "echo needle; i=0; while [ $i -lt 20000 ]; do echo xxxxxxxx; "
                                         "i=$((i+1)); done; printf '\\000\\n'; exec sleep 60\n")
    pid_file = os.path.join(fixture.tools, "lingering.pid")
    lingering = fixture.script("lingering.sh", "echo needle\nexec >/dev/null\nsleep 60 &\n"
                                               f"echo $! > {pid_file}\nwait\nexit 0\n")
    fake_bin = os.path.join(fixture.tools, "bin")
    os.makedirs(fake_bin)
    with open(os.path.join(fake_bin, "gzip"), "w") as f:
        f.write("#!/bin/sh\necho needle; exec sleep 60\n")
    os.chmod(os.path.join(fake_bin, "gzip"), 0o755)
    try:
        rows = [
            ("-m1 over a sleeping preprocessor", ["--pre", sleeper, "-m1", "needle", "a.txt"], (0, b"needle\n", b"")),
            ("-m1 over a preprocessor deaf to the closed pipe", ["--pre", deaf, "-m1", "needle", "a.txt"],
             (0, b"needle\n", b"")),
            ("-m1 over a preprocessor deaf to SIGTERM too", ["--pre", deafer, "-m1", "needle", "a.txt"],
             (0, b"needle\n", b"")),
            ("--quiet", ["--pre", sleeper, "-q", "needle", "a.txt"], (0, b"", b"")),
            ("-l", ["--pre", sleeper, "-l", "needle", "a.txt"], (0, b"a.txt\n", b"")),
            ("-l in parallel", ["--pre", sleeper, "-l", "-j2", "--pre-glob", "a.txt", "needle"],
             (0, b"a.txt\n", b"")),
            ("a binary quit", ["--pre", binary, "-j1", "--pre-glob", "a.txt", "needle"],
             (0, b"a.txt:needle\na.txt: WARNING: stopped searching binary file after match "
                 b"(found \"\\0\" byte around offset 180007)\n", b"")),
        ]
        for name, args, expected in rows:
            start = time.monotonic()
            try:
                got = fixture.zk(*args, timeout=20)
            except subprocess.TimeoutExpired:
                got = "still running after 20 s"
            check(f"lingering child: {name}", expected, got)
            check(f"lingering child: {name}: ended at once", True, time.monotonic() - start < 15)
        path = fake_bin + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        try:
            got = fixture.zk("-z", "-m1", "needle", "a.gz", path=path, timeout=20)
        except subprocess.TimeoutExpired:
            got = "still running after 20 s"
        check("lingering child: -m1 over a sleeping decompression program", (0, b"needle\n", b""), got)
        try:
            got = fixture.zk_into_head("--pre", deafer, "-j1", "needle", "a.txt", timeout=20)
        except subprocess.TimeoutExpired:
            got = "still running after 20 s"
        check("lingering child: a closed standard output", (0, b""), got)

        # Read to the end, the child is waited for; its output is out first.
        for name, args in [("serial", ["-j1", "needle", "a.txt"]), ("parallel", ["-j2", "--sort-files", "needle"])]:
            args = ["--pre", lingering, "--pre-glob", "a.txt"] + args
            if os.path.exists(pid_file):
                os.remove(pid_file)
            zk = subprocess.Popen([ZK, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, cwd=fixture.dir, env=fixture.env())
            line = first_line_within(zk, 10)
            for _ in range(100):
                if os.path.exists(pid_file) and open(pid_file).read().strip():
                    break
                time.sleep(0.05)
            try:
                os.kill(int(open(pid_file).read()), 9)
            except (OSError, ValueError):
                pass
            rest, err = zk.communicate(timeout=60)
            check(f"lingering child read to its end, {name}: output before the wait",
                  (b"needle\n" if name == "serial" else b"a.txt:needle\n"), line)
            check(f"lingering child read to its end, {name}: waited for", (0, b""), (zk.returncode, err))
    finally:
        fixture.close()


COMPRESSORS = [("gzip", "gz"), ("xz", "xz"), ("bzip2", "bz2"), ("lz4", "lz4"), ("zstd", "zst")]


def test_decompression():
    fixture = Fixture()
    try:
        expected = []
        for program, extension in COMPRESSORS:
            if shutil.which(program) is None:
                FAILURES.append(f"decompression: {program} is not installed")
                continue
            name = f"{program}.txt"
            fixture.write(name, f"foo in {program}\nbar\n")
            with open(fixture.path(f"{name}.{extension}"), "wb") as packed:
                subprocess.run([program, "-c", name], cwd=fixture.dir, stdout=packed, check=True)
            os.remove(fixture.path(name))
            expected.append(f"{name}.{extension}:foo in {program}\n".encode())
        status, out, err = fixture.zk("-z", "--sort", "path", "foo")
        check("decompression: every program", (0, b"".join(sorted(expected)), b""), (status, out, err))
        check("decompression: off by default", (1, b"", b""), fixture.zk("--sort", "path", "foo"))
        # A compressed file whose program cannot be found is searched raw.
        fixture.write("plain.xz", "foo raw\n")
        empty = fixture.path("empty-path")
        os.makedirs(empty, exist_ok=True)
        check("decompression: a missing program", (0, b"foo raw\n", b""),
              fixture.zk("-z", "foo", "plain.xz", path=empty))
    finally:
        fixture.close()


# Output ----------------------------------------------------------------------

def test_broken_pipe_and_full_disk():
    fixture = Fixture()
    cat = fixture.script("cat.sh", "cat\n")
    try:
        lines = "".join(f"foo {i}\n" for i in range(20000))
        for i in range(20):
            fixture.write(f"f{i:02}.txt", lines)
        check("| head -1", (0, b""), fixture.zk_into_head("-j1", "foo"))
        check("| head -1 with --pre", (0, b""), fixture.zk_into_head("--pre", cat, "--sort", "path", "foo"))
        # An error reported before the pipe closed still gives 2.
        check("| head -1 after an error", (2, b"zk: missing: No such file or directory (os error 2)\n"),
              fixture.zk_into_head("-j1", "foo", "missing", "f00.txt"))
        # Output small enough for the stream's buffer: only the final flush
        # meets the full disk.
        fixture.write("small.txt", "foo\n")
        with open("/dev/full", "wb") as full:
            for name, args in [("search", ["-j1", "foo", "small.txt"]), ("listing", ["--files", "-j1"])]:
                status, _, err = fixture.zk(*args, stdout=full)
                check(f"> /dev/full: {name}", (2, b"zk: No space left on device (os error 28)\n"), (status, err))
    finally:
        fixture.close()


def test_listing_into_a_closed_pipe():
    # Far more names than a pipe holds, so the listing blocks on the pipe
    # until head has gone and then meets the closed pipe; it must end
    # quietly with 0, on one thread and on several.
    fixture = Fixture()
    try:
        for i in range(6000):
            fixture.write(f"many/a-name-long-enough-to-fill-the-pipe-soon-{i:05}.txt", "")
        check("--files | head -1", (0, b""), fixture.zk_into_head("--files", "--sort", "path"))
        check("--files -j4 | head -1", (0, b""), fixture.zk_into_head("--files", "-j4"))
    finally:
        fixture.close()


def test_own_output_file():
    fixture = Fixture({"a.txt": "foo\n"})
    try:
        with open(fixture.path("out.txt"), "wb") as out:
            status, _, err = fixture.zk("-j1", "foo", stdout=out)
        with open(fixture.path("out.txt"), "rb") as f:
            check("own output: a search skips it", (0, b"", b"a.txt:foo\n"), (status, err, f.read()))
        with open(fixture.path("out.txt"), "wb") as out:
            status, _, err = fixture.zk("--files", "--sort", "path", stdout=out)
        with open(fixture.path("out.txt"), "rb") as f:
            check("own output: --files lists it", (0, b"", b"a.txt\nout.txt\n"), (status, err, f.read()))
    finally:
        fixture.close()


def test_fifo():
    fixture = Fixture({"a.txt": "foo\n"})
    try:
        os.mkfifo(fixture.path("pipe"))
        check("fifo: walked, not searched", (0, b"a.txt:foo\n", b""), fixture.zk("-j1", "foo", timeout=20))
        check("fifo: not listed", (0, b"a.txt\n", b""), fixture.zk("--files", "-j1", timeout=20))

        def feed():
            with open(fixture.path("pipe"), "wb") as f:
                f.write(b"foo from the pipe\n")
        writer = threading.Thread(target=feed)
        writer.start()
        result = fixture.zk("-j1", "foo", "pipe", timeout=20)
        writer.join()
        check("fifo: given explicitly, read", (0, b"foo from the pipe\n", b""), result)
    finally:
        fixture.close()


# What --debug says ---------------------------------------------------------------

def other_file_system_dir(than):
    """A directory on another file system than `than`: a mount point directly
    under /dev holding entries; None when there is none."""
    device = os.stat(than).st_dev
    with open("/proc/self/mountinfo") as mounts:
        for line in mounts:
            point = line.split()[4]
            if not point.startswith("/dev/") or "/" in point[5:]:
                continue
            try:
                if os.path.isdir(point) and os.stat(point).st_dev != device and os.listdir(point):
                    return point
            except OSError:
                continue
    return None


SKIP_RECORD = re.compile(rb"^zk: DEBUG\|zk::ignore::walk\|ignore/skip_log\.cpp:[0-9]+: (.*)$")


def test_debug_skips():
    """--debug writes one record for each entry the walk leaves out, naming
    the path and what decided: an ignore file and its line, an override
    glob, a file type, the hidden rule, --max-filesize, the output file
    itself, another file system, the depth limit. Without --debug, none."""
    fixture = Fixture({".git/HEAD": "", ".gitignore": "# build output\n*.log\n", "a.log": "x\n",
                       "b.skip": "x\n", "c.md": "x\n", ".hidden": "x\n", "big.txt": "x" * 100 + "\n",
                       "kept.txt": "x\n", "deep/a/b/c.txt": "x\n", "deep/a.txt": "x\n"})
    other = other_file_system_dir(fixture.dir)
    try:
        if other is None:
            print("--debug: no mount point under /dev stands for another file system; that record is not checked")
        else:
            os.symlink(other, fixture.path("elsewhere"))
        expected = sorted(record for record in [
            b"./a.log: skipped: ignored by the rule '*.log' of ./.gitignore:2",
            b"./b.skip: skipped: ignored by the override glob '!*.skip'",
            b"./c.md: skipped: of the file type 'md', not wanted (-T/--type-not)",
            b"./.hidden: skipped: hidden (--hidden searches it)",
            b"./.git: skipped: hidden (--hidden searches it)",
            b"./.gitignore: skipped: hidden (--hidden searches it)",
            b"./big.txt: skipped: 101 bytes, larger than --max-filesize 10",
            b"./out.txt: skipped: it is the file standard output writes to",
            b"./elsewhere: not descended into: on another file system (--one-file-system)",
            b"./deep/a: not descended into: at the depth limit (--max-depth 2)",
        ] if other is not None or not record.startswith(b"./elsewhere:"))
        args = ["-L", "--one-file-system", "--max-depth", "2", "--max-filesize", "10", "-g", "!*.skip", "-T", "md",
                "x", "./"]
        for threads in ("-j1", "-j2"):
            with open(fixture.path("out.txt"), "wb") as out:
                status, _, err = fixture.zk("--debug", threads, *args, stdout=out)
            records = sorted(m.group(1) for m in map(SKIP_RECORD.match, err.splitlines()) if m)
            others = [line for line in err.splitlines() if not SKIP_RECORD.match(line) and b"|zk::ignore::walk|" in line]
            check(f"--debug {threads}: status and skip records", (0, expected, []), (status, records, others))
            with open(fixture.path("out.txt"), "rb") as f:
                check(f"--debug {threads}: the kept files", [b"./deep/a.txt:x", b"./kept.txt:x"], sorted_lines(f.read()))
        with open(fixture.path("out.txt"), "wb") as out:
            status, _, err = fixture.zk("-j2", *args, stdout=out)
        check("no --debug: no skip records", (0, b""), (status, err))
        # A rule that no file gave, and a type that was not selected.
        status, _, err = fixture.zk("--debug", "-j1", "--hidden", "-t", "txt", "--files", "--sort", "path",
                                    "--max-depth", "1", "--no-ignore")
        records = sorted(m.group(1) for m in map(SKIP_RECORD.match, err.splitlines()) if m)
        check("--debug: not of a selected type", True,
              b"./c.md: skipped: of no selected file type (-t/--type)" in records)
    finally:
        fixture.close()


# Serial --files ----------------------------------------------------------------

def test_files():
    fixture = Fixture({"b.txt": "", "a/c.txt": "", "a/b.txt": ""})
    try:
        rows = [
            ("explicit ./ kept", ["--files", "--sort", "path", "./"], (0, b"./a/b.txt\n./a/c.txt\n./b.txt\n", b"")),
            ("sorted by path", ["--files", "--sort", "path"], (0, b"a/b.txt\na/c.txt\nb.txt\n", b"")),
            ("null", ["--files", "--sort", "path", "--null"], (0, b"a/b.txt\0a/c.txt\0b.txt\0", b"")),
            ("quiet", ["--files", "-q", "-j1"], (0, b"", b"")),
        ]
        for name, args, expected in rows:
            check(f"--files: {name}", expected, fixture.zk(*args))
        status, out, err = fixture.zk("--files", "-j1")
        check("--files: implied path: no ./", (0, [b"a/b.txt", b"a/c.txt", b"b.txt"], b""),
              (status, sorted_lines(out), err))
        now = time.time()
        for age, name in [(30, "a/c.txt"), (20, "b.txt"), (10, "a/b.txt")]:
            os.utime(fixture.path(name), (now - age, now - age))
        check("--files: sorted by modification time", (0, b"a/c.txt\nb.txt\na/b.txt\n", b""),
              fixture.zk("--files", "--sort", "modified"))
        check("--files: sorted by modification time, descending", (0, b"a/b.txt\nb.txt\na/c.txt\n", b""),
              fixture.zk("--files", "--sortr", "modified"))
        os.makedirs(fixture.path("empty"))
        check("--files: nothing to list", (1, b"", b""), fixture.zk("--files", "-j1", "empty"))
        check("--files: quiet and nothing to list", (1, b"", b""), fixture.zk("--files", "-q", "-j1", "empty"))
    finally:
        fixture.close()


def main():
    global ZK
    ZK = os.path.abspath(sys.argv[1])
    tests = [test_grep_oracle, test_edge_shapes, test_output_modes_agree, test_every_line_counts, test_line_runs,
             test_pattern_files, test_large_case_insensitive_pattern_files, test_exit_statuses, test_binary_rule,
             test_nothing_searched, test_preprocessor, test_children_outliving_the_read, test_decompression,
             test_broken_pipe_and_full_disk, test_listing_into_a_closed_pipe, test_own_output_file, test_fifo,
             test_debug_skips, test_files]
    for test in tests:
        before = len(FAILURES)
        try:
            test()
        except Exception as error:  # a crash of one check must not hide the others
            FAILURES.append(f"{test.__name__} raised {error!r}")
        print(f"{'FAIL' if len(FAILURES) > before else 'ok  '} {test.__name__}")
    for failure in FAILURES:
        print("FAIL " + failure)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
