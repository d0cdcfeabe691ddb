#!/usr/bin/env python3
"""Checks the flag suggestions, the number conversion and the size parser
against independent computations in Python.

Suggestions: for every flag name with one letter changed, dropped, doubled,
or two neighbours swapped, the trigram Jaccard index against every name of
the table (as the driver lists them), included at 0.4 or more, in order.
Numbers and sizes: values around the 64-bit limits, judged by Python's int.

Usage: oracle_test.py DRIVER
"""
import re
import subprocess
import sys

MAX = 2**64 - 1


def ask(driver, command, lines):
    text = "".join(line + "\n" for line in lines)
    out = subprocess.run([driver, command], input=text.encode(), stdout=subprocess.PIPE, check=True).stdout
    answers = out.decode().split("\n")[:-1]
    assert len(answers) == len(lines), (command, len(answers), len(lines))
    return answers


def trigrams(name):
    data = name.encode()
    if len(data) < 3:
        return {data.ljust(3, b"!")}
    return {data[i:i + 3] for i in range(len(data) - 2)}


def suggestion(name, names):
    wanted = trigrams(name)
    found = []
    for candidate, other in names:
        if len(wanted & other) / len(wanted | other) >= 0.4:
            found.append("--" + candidate)
    return "similar flags that are available: " + ", ".join(found) if found else "-"


def mistypes(name):
    out = set()
    for i in range(len(name)):
        changed = "x" if name[i] != "x" else "y"
        out.add(name[:i] + changed + name[i + 1:])
        out.add(name[:i] + name[i + 1:])
        out.add(name[:i] + name[i] + name[i:])
        if i + 1 < len(name):
            out.add(name[:i] + name[i + 1] + name[i] + name[i + 2:])
    out.discard("")
    return out


def expected_number(text):
    if text == "":
        return "err value is not a valid number: cannot parse integer from empty string"
    if re.fullmatch(r"\+?[0-9]+", text):
        value = int(text)
        if value > MAX:
            return "err value is not a valid number: number too large to fit in target type"
        return "ok %d" % value
    return "err value is not a valid number: invalid digit found in string"


FORMAT = ("err invalid format for size '%s', which should be a non-empty sequence of digits "
          "followed by an optional 'K', 'M' or 'G' suffix")


def expected_size(text):
    m = re.fullmatch(r"([0-9]+)(.*)", text, re.S)
    if not m:
        return FORMAT % text
    digits, suffix = m.groups()
    value = int(digits)
    if value > MAX:
        return "err invalid integer found in size '%s': number too large to fit in target type" % text
    shifts = {"": 0, "K": 10, "M": 20, "G": 30}
    if suffix not in shifts:
        return FORMAT % text
    value <<= shifts[suffix]
    if value > MAX:
        return "err size too big in '%s'" % text
    return "ok %d" % value


def around(value):
    return [value + d for d in (-2, -1, 0, 1, 2) if value + d >= 0]


def main():
    driver = sys.argv[1]
    failures = []

    names = subprocess.run([driver, "names"], stdout=subprocess.PIPE, check=True).stdout.decode().split()
    if len(names) != 104 + 42 + 2:
        failures.append("expected 148 names, got %d" % len(names))
    table = [(n, trigrams(n)) for n in names]
    queries = sorted({m for n in names for m in mistypes(n)} - set(names) - {"help", "version"})
    for query, got in zip(queries, ask(driver, "suggest", queries)):
        want = suggestion(query, table)
        if got != want:
            failures.append("suggest %r: expected %r, got %r" % (query, want, got))

    numbers = ["", "+", "-", "-0", "+0", "0", "00", "+18446744073709551615", " 1", "1 ", "1_000"]
    for value in [0, 10**19, MAX, 10**20, 2**65, 10**30]:
        numbers += [str(v) for v in around(value)]
        numbers += ["+" + str(v) for v in around(value)]
        numbers += ["000" + str(v) for v in around(value)]
    for text, got in zip(numbers, ask(driver, "number", numbers)):
        want = expected_number(text)
        if got != want:
            failures.append("number %r: expected %r, got %r" % (text, want, got))

    sizes = ["", "K", "+1", "1k", "1KB", "1 K", " 1", "1.5", "0K", "0G"]
    for suffix, shift in (("", 0), ("K", 10), ("M", 20), ("G", 30)):
        for value in around(MAX >> shift) + around(MAX) + around(2**64) + [10**25]:
            sizes.append(str(value) + suffix)
    for text, got in zip(sizes, ask(driver, "size", sizes)):
        want = expected_size(text)
        if got != want:
            failures.append("size %r: expected %r, got %r" % (text, want, got))

    for failure in failures[:50]:
        print(failure)
    print("%d suggestion queries, %d numbers, %d sizes, %d failures"
          % (len(queries), len(numbers), len(sizes), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
