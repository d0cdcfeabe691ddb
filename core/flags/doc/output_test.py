#!/usr/bin/env python3
"""The help, version and manual page as a reader and the tools see them.

- The long help's prose paragraphs against an independent implementation of
  the wrapping costs (a dynamic programme written here from the rules): every
  paragraph of every flag, unwrapped from the help and wrapped again, and
  random paragraphs wrapped by the program's own wrapper, give the same breaks.
- Both helps as a person reads them: sections in table order, every summary at
  one column, the negation sentence exactly for switches with a negation,
  labelled paragraphs for the manual's .TP and .IP items, examples indented by
  twelve, no line wider than the width but an unbreakable word, no trailing
  whitespace.
- The run-time processor features of --version against /proc/cpuinfo.
- The manual page through mandoc's and groff's checkers.

Usage: output_test.py ZK DOC_DRIVER"""

import random
import re
import shutil
import subprocess
import sys

WIDTH = 71
FAILURES = []
SECTIONS = ["INPUT OPTIONS:", "SEARCH OPTIONS:", "FILTER OPTIONS:", "OUTPUT OPTIONS:", "OUTPUT MODES:",
            "LOGGING OPTIONS:", "OTHER BEHAVIORS:"]


def fail(text):
    FAILURES.append(text)


def run(*argv, stdin=None):
    result = subprocess.run(argv, input=stdin, capture_output=True)
    return result.returncode, result.stdout, result.stderr


# The wrapper, from the stated costs: every line 1000, 2500 per column over
# the width, the square of the unused columns for every other line but the
# last, 25 more for a last line of one word narrower than a quarter of the
# width. Ties go to the layout whose last line starts earliest, recursively.
def py_wrap(paragraph, width=WIDTH):
    prefix_len = len(paragraph) - len(paragraph.lstrip(" -+*>#/"))
    prefix, rest = paragraph[:prefix_len], paragraph[prefix_len:]
    words = []  # (text, spaces after it)
    for match in re.finditer(r"([^ ]+)( *)", rest):
        word, spaces = match.group(1), len(match.group(2))
        while len(word) > width:
            words.append((word[:width], 0))
            word = word[width:]
        words.append((word, spaces))
    if not words:
        return prefix
    n = len(words)

    def line_width(i, j):
        return sum(len(w) for w, _ in words[i:j]) + sum(s for _, s in words[i:j - 1])

    best = [0] + [None] * n
    start = [0] * (n + 1)
    for j in range(1, n + 1):
        for i in range(j):
            available = width - len(prefix) if i == 0 else width
            w = line_width(i, j)
            cost = 1000
            if w > available:
                cost += 2500 * (w - available)
            elif j < n:
                cost += (available - w) ** 2
            if j == n and j - i == 1 and 4 * w < available:
                cost += 25
            total = best[i] + cost
            if best[j] is None or total < best[j]:
                best[j], start[j] = total, i
    lines = []
    j = n
    while j > 0:
        i = start[j]
        text = ""
        for k in range(i, j):
            text += words[k][0] + (" " * words[k][1] if k + 1 < j else "")
        lines.append(text)
        j = i
    lines.reverse()
    lines[0] = prefix + lines[0]
    return "\n".join(lines)


def table(driver):
    _, out, _ = run(driver, "table")
    rows = []
    for line in out.decode().splitlines():
        long, short, negation, aliases, placeholder, kind, choices, summary = line.split("|", 7)
        rows.append(dict(long=long, short=short, negation=negation, placeholder=placeholder, summary=summary))
    return rows


def split_sections(text):
    """The text of each option section, by heading."""
    sections = {}
    positions = [text.index("\n" + h + "\n") for h in SECTIONS] + [len(text)]
    for k, heading in enumerate(SECTIONS):
        sections[heading] = text[positions[k] + len(heading) + 2:positions[k + 1]].strip("\n")
    return sections


def long_help_entries(help_text):
    """(section, name line, body) for every flag entry of the long help."""
    entries = []
    for heading, body in split_sections(help_text).items():
        for chunk in re.split(r"\n\n(?=    -)", body):
            name, _, rest = chunk.partition("\n")
            entries.append((heading, name, rest))
    return entries


def long_name_of(name_line):
    return re.search(r"--([a-z0-9-]+)", name_line).group(1)


def check_wrapping(entries, driver):
    checked = 0
    for _, name, body in entries:
        for paragraph in body.split("\n\n"):
            lines = paragraph.split("\n")
            if all(line.startswith(" " * 12) for line in lines):
                continue
            unwrapped = " ".join(line[8:] for line in lines)
            want = "\n".join((" " * 8 + line) if line.strip() else line for line in py_wrap(unwrapped).split("\n"))
            checked += 1
            if want != paragraph:
                fail(f"wrapping of a paragraph of {name.strip()}:\nexpected\n{want}\ngot\n{paragraph}")
    rng = random.Random(32)
    vocabulary = ["a", "to", "the", "search", "pattern", "•", "--flag", "x" * 30, "y" * 75, "z" * 150,
                  "word-with-hyphens", "ünïcödé", "-", "#", "/path/to/a/file"]
    paragraphs = []
    for _ in range(400):
        words = [rng.choice(vocabulary) for _ in range(rng.randint(0, 60))]
        text = ""
        for word in words:
            text += word + " " * rng.choice([1, 1, 1, 2])
        if rng.random() < 0.2:
            text = rng.choice(["- ", "-- ", "# ", "  ", "> "]) + text
        paragraphs.append(text.rstrip(" ") if rng.random() < 0.8 else text)
    _, out, _ = run(driver, "wrap", stdin="\0".join(paragraphs).encode() + b"\0")
    results = out.decode().split("\0")[:-1]
    if len(results) != len(paragraphs):
        fail(f"wrap driver gave {len(results)} results for {len(paragraphs)} paragraphs")
    for paragraph, got in zip(paragraphs, results):
        want = py_wrap(paragraph)
        if got != want:
            fail(f"wrapping of {paragraph!r}:\nexpected {want!r}\ngot      {got!r}")
    if checked < 200:
        fail(f"only {checked} prose paragraphs found in the long help")


def check_short_help(short_help, rows):
    order = {row["long"]: k for k, row in enumerate(rows)}
    seen = []
    for heading, body in split_sections(short_help).items():
        indices = []
        for line in body.split("\n"):
            name = long_name_of(line)
            row = rows[order[name]]
            indices.append(order[name])
            if line[34:] != row["summary"] or line[32:34] != "  " or not line.startswith("  -"):
                fail(f"short help line of --{name} does not have its summary at column 34: {line!r}")
        if indices != sorted(indices):
            fail(f"short help section {heading} is not in table order: {indices}")
        seen += indices
    if sorted(seen) != list(range(len(rows))):
        fail("short help does not list every flag exactly once")


def man_entries(page):
    """Long name -> description lines of every flag entry of the manual page."""
    entries = {}
    lines = page.split("\n")
    for k, line in enumerate(lines):
        if k + 1 < len(lines) and lines[k + 1] == ".RS 4" and line.startswith("\\fB\\-"):
            name = re.search(r"\\-\\-([a-z0-9-]+)\\fP", line).group(1)
            end = lines.index(".RE", k)
            entries[name] = lines[k + 2:end]
    return entries


def check_long_help(help_text, rows, page):
    order = {row["long"]: k for k, row in enumerate(rows)}
    entries = long_help_entries(help_text)
    by_section = {}
    for heading, name, _ in entries:
        by_section.setdefault(heading, []).append(order[long_name_of(name)])
    for heading, indices in by_section.items():
        if indices != sorted(indices):
            fail(f"long help section {heading} is not in table order")
    if sorted(i for v in by_section.values() for i in v) != list(range(len(rows))):
        fail("long help does not list every flag exactly once")
    roff = man_entries(page)
    for _, name, body in entries:
        row = rows[order[long_name_of(name)]]
        paragraphs = body.split("\n\n")
        sentence = f"        This flag can be disabled with --{row['negation']}."
        switch_with_negation = bool(row["negation"]) and not row["placeholder"]
        if switch_with_negation != (paragraphs[-1] == sentence) or \
                (not switch_with_negation and "This flag can be disabled" in body):
            fail(f"negation sentence of --{row['long']}: last paragraph {paragraphs[-1]!r}")
        starts = [p.lstrip(" ") for p in paragraphs]
        description = roff[row["long"]]
        for k, line in enumerate(description):
            label = None
            if line.startswith(".TP"):
                label = re.sub(r"\\f[BP]", "", description[k + 1]) + ": "
            elif line.startswith(".IP "):
                raw = line.split(" ")[1]
                label = "• " if raw == "\\(bu" else re.sub(r"\\fB(.*)\\fP", r"\1: ", raw)
                if label == raw:
                    label += " "
            if label and not any(s.startswith(label) for s in starts):
                fail(f"--{row['long']}: no paragraph labelled {label!r}")
        in_example = False
        examples = []
        for line in description:
            if line in (".EX", ".EE"):
                in_example = line == ".EX"
            elif in_example:
                examples.append(line.replace("\\-", "-").replace("\\\\", "\\"))
        for line in examples:
            if "\n" + " " * 8 + line + "\n" not in "\n" + body + "\n":
                fail(f"--{row['long']}: example line {line!r} is not indented by twelve")


def check_layout(name, text, width=None):
    for k, line in enumerate(text.split("\n")):
        if line != line.rstrip():
            fail(f"{name}: trailing whitespace on line {k + 1}: {line!r}")
        if width is not None and len(line) > width and " " in line.strip():
            fail(f"{name}: line {k + 1} is wider than {width} columns: {line!r}")
    if not text.endswith("\n") or text.endswith("\n\n"):
        fail(f"{name}: does not end with exactly one newline")


def check_version(zk):
    status, out, _ = run(zk, "--version")
    flags = set()
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("flags"):
                flags = set(line.split(":", 1)[1].split())
                break
    signs = "+SSE2,{}SSSE3,{}AVX2".format("+" if "ssse3" in flags else "-", "+" if "avx2" in flags else "-")
    want = ("zarnok 0.0.0\n\nfeatures:-pcre2\nsimd(compile):+SSE2,-SSSE3,-AVX2\nsimd(runtime):" + signs +
            "\n\nPCRE2 is not available in this build of zarnok.\n")
    if status != 0 or out.decode() != want:
        fail(f"--version: expected {want!r} with 0, got {out.decode()!r} with {status}")


def check_man(page_bytes):
    with_tools = []
    if shutil.which("mandoc"):
        status, out, err = run("mandoc", "-Tlint", "-W", "all", stdin=page_bytes)
        with_tools.append("mandoc")
        # The synopsis puts a space request before each of its lines, the
        # first too, which stands right after the section heading: the one
        # warning the page is allowed.
        lines = [line for line in (out + err).decode().splitlines()
                 if not line.endswith(":12:2: WARNING: skipping paragraph macro: sp after SH")]
        if status not in (0, 2) or lines:
            fail(f"mandoc -Tlint: status {status}\n{out.decode()}{err.decode()}")
    else:
        print("skipped: mandoc is not installed")
    if shutil.which("groff"):
        status, out, err = run("groff", "-man", "-ww", "-z", stdin=page_bytes)
        with_tools.append("groff")
        if status != 0 or err:
            fail(f"groff -man -ww -z: status {status}\n{err.decode()}")
    else:
        print("skipped: groff is not installed")
    return with_tools


def main():
    zk, driver = sys.argv[1], sys.argv[2]
    rows = table(driver)
    outputs = {}
    for args in (["-h"], ["--help"], ["--version"], ["--generate", "man"]):
        status, out, err = run(zk, *args)
        if status != 0 or err:
            fail(f"zk {' '.join(args)}: status {status}, stderr {err!r}")
        outputs[args[0] if len(args) == 1 else args[1]] = out.decode()
    check_layout("-h", outputs["-h"])
    check_layout("--help", outputs["--help"], width=8 + WIDTH)
    check_layout("--version", outputs["--version"])
    check_layout("man page", outputs["man"])
    check_short_help(outputs["-h"], rows)
    check_long_help(outputs["--help"], rows, outputs["man"])
    check_wrapping(long_help_entries(outputs["--help"]), driver)
    check_version(zk)
    tools = check_man(outputs["man"].encode())
    for failure in FAILURES:
        print("FAIL", failure)
    print(f"{len(FAILURES)} failures; manual page checked with {', '.join(tools) or 'no tool'}")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
