#!/usr/bin/env python3
"""Checks the JSON printer's messages for one file against Python's json module.

Reads a case file written by the printer tests; each line is one case:
  C <layout> <file> <output> <path> <literals> <mode> <terminator> [regex]
layout is c (compact) or i (indented); file, output and path are
hex-encoded bytes after an "x" (path "-" for none); literals are the test
matcher's literals, hex-encoded and joined by ".", after an "x"; mode is plain (line-by-line
search), invert (inverted matching) or multi (multi-line events);
terminator is lf or crlf; a final "regex" says the one literal is a regular
expression (searched by the real line searcher), whose matches Python's re
module gives.

Every message must be valid JSON whose text equals json.dumps of its value
(compact: separators=(",", ":"), indented: indent=2; ensure_ascii=False),
with its members in the order the printer promises; "lines" (text, or base64 decoded)
must equal the file's bytes at "absolute_offset", "line_number" the number
of that line, every submatch the slice of "lines" it names, each data value
"text" exactly when its bytes are UTF-8, and the "end" statistics must
agree with the messages before it. In plain mode the submatches of a
"match" message must be the leftmost-first matches of the literals in the
line without its terminator. For a regular expression the non-empty
submatches must be Python's non-empty matches, each empty one a place where
Python matches the empty string; under inversion this holds for "context"
messages, and "match" messages carry none.
Prints one line per failing case (expected, got, input) and exits 1 if any.
"""
import base64
import json
import re
import sys

DATA_KEYS = {
    "begin": ["path"],
    "end": ["path", "binary_offset", "stats"],
    "match": ["path", "lines", "line_number", "absolute_offset", "submatches"],
    "context": ["path", "lines", "line_number", "absolute_offset", "submatches"],
}
STATS_KEYS = ["elapsed", "searches", "searches_with_match", "bytes_searched", "bytes_printed",
              "matched_lines", "matches"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def keys(value, expected, what):
    check(isinstance(value, dict), f"{what}: expected an object, got {value!r}")
    check(list(value.keys()) == expected, f"{what}: expected keys {expected}, got {list(value.keys())}")


def is_utf8(raw):
    try:
        raw.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def data_bytes(value, what):
    check(isinstance(value, dict) and len(value) == 1, f"{what}: expected one member, got {value!r}")
    if "text" in value:
        raw = value["text"].encode("utf-8")
        check(is_utf8(raw), f"{what}: text that is not UTF-8")
        return raw
    check("bytes" in value, f"{what}: expected text or bytes, got {value!r}")
    raw = base64.b64decode(value["bytes"], validate=True)
    check(base64.b64encode(raw).decode("ascii") == value["bytes"], f"{what}: base64 not in standard form")
    check(not is_utf8(raw), f"{what}: UTF-8 bytes {raw!r} written as base64")
    return raw


def no_duplicates(pairs):
    names = [k for k, _ in pairs]
    check(len(names) == len(set(names)), f"duplicate keys {names}")
    return dict(pairs)


def count_lines(raw):
    return raw.count(b"\n") + (0 if raw.endswith(b"\n") or not raw else 1)


def line_text(lines, crlf):
    line = lines[:-1] if lines.endswith(b"\n") else lines
    if crlf and line.endswith(b"\r"):
        line = line[:-1]
    return line


def check_regex_submatches(pattern, lines, found, crlf, what):
    line = line_text(lines, crlf)
    want = [m.span() for m in pattern.finditer(line) if m.end() > m.start()]
    got = [span for span in found if span[1] > span[0]]
    check(got == want, f"{what}: non-empty submatches {got}, expected {want} in {lines!r}")
    for start, end in found:
        if start == end:
            m = pattern.match(line, start)
            check(m is not None and m.span() == (start, start),
                  f"{what}: empty submatch at {start} where Python finds {m and m.span()} in {lines!r}")


def check_case(layout, contents, output, path, literals, mode, crlf, regex=False):
    text = output.decode("utf-8")
    decoder = json.JSONDecoder(object_pairs_hook=no_duplicates)
    messages = []
    pos = 0
    while pos < len(text):
        value, end = decoder.raw_decode(text, pos)
        piece = text[pos:end]
        if layout == "c":
            want = json.dumps(value, separators=(",", ":"), ensure_ascii=False)
        else:
            want = json.dumps(value, indent=2, ensure_ascii=False)
        check(piece == want, f"message at {pos}: expected {want!r}, got {piece!r}")
        check(text[end:end + 1] == "\n", f"message at {pos}: expected a line feed after it")
        messages.append((len(text[:pos].encode("utf-8")), value))
        pos = end + 1
    if not messages:
        return
    types = [m["type"] for _, m in messages]
    check(types[0] == "begin" and types[-1] == "end" and
          all(t in ("match", "context") for t in types[1:-1]),
          f"message order {types}")
    if regex:
        pattern = re.compile(literals[0])
    else:
        pattern = re.compile(b"|".join(re.escape(l) for l in literals)) if literals else None
    matched_lines = 0
    matches = 0
    for at, message in messages:
        keys(message, ["type", "data"], "message")
        kind = message["type"]
        data = message["data"]
        keys(data, DATA_KEYS[kind], kind)
        if path is None:
            check(data["path"] is None, f"{kind}: expected a null path")
        else:
            check(data_bytes(data["path"], "path") == path, f"{kind}: path {data['path']!r}, expected {path!r}")
        if kind in ("match", "context"):
            lines = data_bytes(data["lines"], "lines")
            offset = data["absolute_offset"]
            check(contents[offset:offset + len(lines)] == lines,
                  f"{kind}: lines {lines!r} are not the file's bytes at {offset}")
            check(offset == 0 or contents[offset - 1:offset] == b"\n", f"{kind}: lines start mid-line at {offset}")
            if data["line_number"] is not None:
                want = contents[:offset].count(b"\n") + 1
                check(data["line_number"] == want, f"{kind}: line number {data['line_number']}, expected {want}")
            previous = -1
            found = []
            for submatch in data["submatches"]:
                keys(submatch, ["match", "start", "end"], "submatch")
                start, end = submatch["start"], submatch["end"]
                check(0 <= start <= end <= len(lines), f"{kind}: submatch {start}..{end} outside {len(lines)} bytes")
                check(start >= previous, f"{kind}: submatches out of order")
                previous = start
                check(data_bytes(submatch["match"], "match") == lines[start:end],
                      f"{kind}: submatch {start}..{end} is not that slice of {lines!r}")
                found.append((start, end))
            if kind == "match":
                matched_lines += count_lines(lines)
                matches += len(found)
                if regex and mode == "plain":
                    check_regex_submatches(pattern, lines, found, crlf, f"match at {offset}")
                elif regex and mode == "invert":
                    check(found == [], f"match at {offset}: submatches {found} on a line that does not match")
                elif mode == "plain" and pattern is not None:
                    line = line_text(lines, crlf)
                    want = [m.span() for m in pattern.finditer(line)]
                    check(found == want, f"match at {offset}: submatches {found}, expected {want} in {lines!r}")
            elif mode != "invert":
                check(found == [], f"context at {offset}: submatches {found}, expected none")
            elif regex:
                check_regex_submatches(pattern, lines, found, crlf, f"context at {offset}")
        if kind == "end":
            stats = data["stats"]
            keys(stats, STATS_KEYS, "stats")
            keys(stats["elapsed"], ["secs", "nanos", "human"], "elapsed")
            got = (stats["searches"], stats["searches_with_match"], stats["bytes_printed"], stats["matched_lines"],
                   stats["matches"])
            want = (1, 1 if "match" in types else 0, at, matched_lines, matches)
            check(got == want, f"end: stats (searches, with match, printed, lines, matches) {got}, expected {want}")
            check(stats["bytes_searched"] <= len(contents), f"end: bytes_searched past the file")


def main():
    failures = 0
    cases = 0
    with open(sys.argv[1], encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            cases += 1
            assert fields[0] == "C", line
            layout = fields[1]
            contents = bytes.fromhex(fields[2][1:])
            output = bytes.fromhex(fields[3][1:])
            path = None if fields[4] == "-" else bytes.fromhex(fields[4][1:])
            literals = [bytes.fromhex(l) for l in fields[5][1:].split(".")] if fields[5] != "x" else []
            try:
                check_case(layout, contents, output, path, literals, fields[6], fields[7] == "crlf",
                           len(fields) > 8 and fields[8] == "regex")
            except (Failure, ValueError, KeyError, TypeError) as error:
                failures += 1
                print(f"case {number}: {error}; file {contents!r}; mode {fields[6]}; output {output!r}")
    print(f"{cases} cases, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
