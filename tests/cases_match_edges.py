"""Matches at the edges of lines, through the binary on standard input: an
empty match at the end of a last line without a newline counts as it does
with one, in every output mode; only-matching prints nothing for a line
without matched parts; a line judged on its own (haystack anchors, NUL
terminated lines) holds its match in every mode; and empty matches never
split a character of several bytes."""

import json

from harness import Case


def json_submatches(*expected):
    """A check of --json output: the "match" messages' submatches, as
    (text, start, end) lists, one per message."""
    def check(got):
        found = []
        for line in got.splitlines():
            message = json.loads(line)
            if message["type"] == "match":
                found.append([(s["match"]["text"], s["start"], s["end"]) for s in message["data"]["submatches"]])
        if found != list(expected):
            return f"expected the submatches {list(expected)!r}, got {found!r}"
        return None
    return check


def stats_matches(count):
    """A check of --stats output: the number of matches it reports."""
    def check(got):
        wanted = f"\n{count} matches\n".encode()
        if wanted not in got:
            return f"expected {wanted!r} inside, got {got!r}"
        return None
    return check


RED = b"\x1b[0m\x1b[1m\x1b[31m"
RESET = b"\x1b[0m"

CASES = [
    # An empty match at the end of the last line, with and without a newline.
    Case("end of input: -o prints no empty match", ["-o", "$"], stdin=b"xyz"),
    Case("end of input: -o with a newline", ["-o", "$"], stdin=b"xyz\n"),
    Case("end of input: -o of a match and an empty one", ["-o", "a|$"], stdin=b"ab\nxyz", stdout=b"a\n"),
    Case("end of input: --count-matches", ["--count-matches", "$"], stdin=b"xyz", stdout=b"1\n"),
    Case("end of input: --count-matches with a newline", ["--count-matches", "$"], stdin=b"xyz\n", stdout=b"1\n"),
    Case("end of input: --count-matches of an empty pattern", ["--count-matches", ""], stdin=b"ab", stdout=b"3\n"),
    Case("end of input: replacement", ["-r", "X", "$"], stdin=b"xyz", stdout=b"xyzX\n"),
    Case("end of input: replacement of x*", ["-r", "<$0>", "x*"], stdin=b"axx", stdout=b"<>a<xx>\n"),
    Case("end of input: column", ["--column", "-n", "$"], stdin=b"ab\nxyz", stdout=b"1:3:ab\n2:4:xyz\n"),
    Case("end of input: vimgrep", ["--vimgrep", r"\b"], stdin=b"ab", stdout=b"<stdin>:1:1:ab\n<stdin>:1:3:ab\n"),
    Case("end of input: json submatch", ["--json", "$"], stdin=b"xyz", stdout=json_submatches([("", 3, 3)])),
    Case("end of input: json submatches of (|a)", ["--json", "(|a)"], stdin=b"a",
         stdout=json_submatches([("", 0, 0), ("", 1, 1)])),
    Case("end of input: colour of a match before the end", ["--color=always", "--colors", "match:fg:red", "-o",
                                                             "z$|a"], stdin=b"xyz", stdout=RED + b"z" + RESET + b"\n"),
    Case("end of input: statistics count the match", ["--stats", "$"], stdin=b"xyz", stdout=stats_matches(1)),
    Case("end of input: multi-line -o", ["-U", "-o", "$"], stdin=b"xyz"),
    Case("end of input: multi-line --count-matches", ["-U", "--count-matches", "$"], stdin=b"xyz", stdout=b"1\n"),
    Case("end of input: multi-line --count-matches with a newline", ["-U", "--count-matches", "$"],
         stdin=b"xyz\n", stdout=b"1\n"),
    Case("end of input: multi-line replacement", ["-U", "-r", "X", r"\n?$"], stdin=b"a\nb",
         stdout=b"aX\nbX\n"),
    Case("end of input: multi-line vimgrep", ["-U", "--vimgrep", "$"], stdin=b"xyz", stdout=b"<stdin>:1:4:xyz\n"),
    Case("end of input: multi-line vimgrep after another match", ["-U", "--vimgrep", "y|$"], stdin=b"ab\nxyz",
         stdout=b"<stdin>:1:3:ab\n<stdin>:2:2:xyz\n<stdin>:2:4:xyz\n"),
    Case("multi-line vimgrep: empty matches at line starts", ["-U", "--vimgrep", "^"], stdin=b"ab\ncd\n",
         stdout=b"<stdin>:1:1:ab\n<stdin>:2:1:cd\n"),
    Case("multi-line vimgrep: an empty match at the start of a later line", ["-U", "--vimgrep", r"c\nd|^"],
         stdin=b"c\nd\ne\n", stdout=b"<stdin>:1:1:c\n<stdin>:3:1:e\n"),
    # Under only-matching an inverted line has no matched part.
    Case("inverted only-matching prints nothing", ["-v", "-o", "a"], stdin=b"a\nb\n"),
    # A line the searcher matched on its own holds its match in every mode.
    Case("haystack anchor: lines", [r"\Abar"], stdin=b"x\nbar\n", stdout=b"bar\n"),
    Case("haystack anchor: -c", ["-c", r"\Abar"], stdin=b"x\nbar\n", stdout=b"1\n"),
    Case("haystack anchor: --count-matches", ["--count-matches", r"\Abar"], stdin=b"x\nbar\n", stdout=b"1\n"),
    Case("haystack anchor: replacement", ["-r", "X", r"\Abar"], stdin=b"x\nbar\n", stdout=b"X\n"),
    Case("haystack anchor: vimgrep", ["--vimgrep", r"\Abar"], stdin=b"x\nbar\n", stdout=b"<stdin>:2:1:bar\n"),
    Case("haystack anchor: json", ["--json", r"\Abar"], stdin=b"x\nbar\n", stdout=json_submatches([("bar", 0, 3)])),
    Case("haystack anchor: colour", ["--color=always", "--colors", "match:fg:red", "-N", r"\Abar"],
         stdin=b"x\nbar\n", stdout=RED + b"bar" + RESET + b"\n"),
    Case("haystack anchor: -o", ["-o", r"\Ab"], stdin=b"x\nbar\n", stdout=b"b\n"),
    Case("single-line anchor: --count-matches", ["--count-matches", "(?-m)^bar"], stdin=b"x\nbar\n",
         stdout=b"1\n"),
    Case("single-line anchor: replacement", ["-r", "X", "(?-m)^bar"], stdin=b"x\nbar\n", stdout=b"X\n"),
    Case("NUL-terminated lines: --count-matches of a whole line", ["--null-data", "--count-matches", "-x", "bar"],
         stdin=b"x\0bar\0", stdout=b"1\0"),
    Case("NUL-terminated lines: -c of a whole line", ["--null-data", "-c", "-x", "bar"], stdin=b"x\0bar\0",
         stdout=b"1\0"),
    Case("NUL-terminated lines: -o of a whole line", ["--null-data", "-o", "-x", "bar"], stdin=b"x\0bar\0",
         stdout=b"bar\0"),
    # Empty matches fall between characters, never inside one.
    Case("characters: replacement of the empty pattern", ["-r", "|", ""], stdin="é日\n".encode(),
         stdout="|é|日|\n".encode()),
    Case("characters: --count-matches of the empty pattern", ["--count-matches", ""], stdin="é日\n".encode(),
         stdout=b"3\n"),
    Case("characters: json of the empty pattern", ["--json", ""], stdin="é日\n".encode(),
         stdout=json_submatches([("", 0, 0), ("", 2, 2), ("", 5, 5)])),
    Case("characters: vimgrep of x*", ["--vimgrep", "x*"], stdin="éx\n".encode(),
         stdout="<stdin>:1:1:éx\n<stdin>:1:3:éx\n".encode()),
    Case("characters: without Unicode every byte offset counts", ["--no-unicode", "--count-matches", ""],
         stdin="é日\n".encode(), stdout=b"6\n"),
    Case("characters: invalid UTF-8 splits nothing", ["-r", "|", ""], stdin=b"\xff\xe6\x97\n",
         stdout=b"|\xff|\xe6|\x97|\n"),
]
