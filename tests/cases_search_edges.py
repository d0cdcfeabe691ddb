"""Searches at the edges of their rules, through the binary: inverted
searches that stop at the first line failing after a match, an empty match
past the last line in multi-line mode, a carriage return that ends the input
under --crlf, inverted multi-line matching in every summary mode, and the
exit status when standard output goes away in the middle of a search."""

from harness import Case

STOP_INPUT = b"b\nc\na\nd\n"
# 60,000 lines: far more than the output stream holds before its first write.
BIG = b"".join(b"line %d\n" % i for i in range(60000))

CASES = [
    # Inverted, the lines b and c succeed and a is the first line to fail
    # after them: the search ends there, whichever path searches the lines.
    Case("inverted stop on non-match: ends at the first failing line",
         ["-v", "--stop-on-nonmatch", "-n", "a"], stdin=STOP_INPUT, stdout=b"1:b\n2:c\n"),
    Case("inverted stop on non-match: the failing line as after-context",
         ["-v", "--stop-on-nonmatch", "-n", "-A1", "a"], stdin=STOP_INPUT, stdout=b"1:b\n2:c\n3-a\n"),
    Case("inverted stop on non-match: null data searched line by line",
         ["--null-data", "-v", "--stop-on-nonmatch", "a"], stdin=b"b\0c\0a\0d\0", stdout=b"b\0c\0"),
    Case("inverted stop on non-match: failing lines before the first success",
         ["-v", "--stop-on-nonmatch", "-n", "a"], stdin=b"a\nb\na\nc\n", stdout=b"2:b\n"),

    # An empty match after the final terminator lies past the last line: it
    # is not handed over, but the context before it is.
    Case("multi-line: before-context of an empty match at the very end",
         ["-U", "-B1", "-n", r"\z"], stdin=b"a\nb\n", stdout=b"2-b\n", status=1),
    Case("multi-line: an empty match at the very end, no context",
         ["-U", "-n", r"\z"], stdin=b"a\nb\n", status=1),
    Case("multi-line: an empty match at the end merges with the last line's match",
         ["-U", "-B1", "-n", r"b|\z"], stdin=b"a\nb\n", stdout=b"1-a\n2:b\n"),

    # Under --crlf lines end only after LF: a final lone CR ends the input,
    # and no line starts after it, for the anchors either.
    Case("crlf: no empty line after a final lone CR", ["--crlf", "-n", "^$"], stdin=b"abc\r", status=1),
    Case("crlf: no empty line after a final lone CR, after a CRLF line", ["--crlf", "-n", "^$"],
         stdin=b"x\r\nabc\r", status=1),
    Case("crlf: no empty line after a final lone CR, multi-line", ["--crlf", "-U", "-n", "^$"],
         stdin=b"abc\r", status=1),
    Case("crlf: a final lone CR, inverted", ["--crlf", "-v", "-c", "^$"], stdin=b"abc\r", stdout=b"1\r\n"),
    Case("crlf: the line before a final lone CR still matches its own text", ["--crlf", "-c", "c$"],
         stdin=b"abc\r", stdout=b"1\r\n"),
    # The printers see the same end: no match starts after a final lone CR,
    # so every mode counts the matches a final CRLF would give.
    Case("crlf: count-matches stops before a final lone CR", ["--crlf", "--count-matches", "c|^"],
         stdin=b"abc\r", stdout=b"2\r\n"),
    Case("crlf: count-matches of the line end before a final lone CR", ["--crlf", "--count-matches", "$"],
         stdin=b"abc\r", stdout=b"1\r\n"),
    Case("crlf: count-matches before a final lone CR, multi-line", ["--crlf", "-U", "--count-matches", "c|^"],
         stdin=b"abc\r", stdout=b"2\r\n"),
    Case("crlf: replace nothing after a final lone CR", ["--crlf", "-r", "X", "^|$"], stdin=b"abc\r",
         stdout=b"XabcX\r\r\n"),
    Case("crlf: no column after a final lone CR", ["--crlf", "--vimgrep", "$"], stdin=b"abc\r",
         stdout=b"<stdin>:1:4:abc\r\r\n"),
    Case("crlf: an empty CRLF line matches", ["--crlf", "-n", "^$"], stdin=b"abc\r\n\r\n",
         stdout=b"2:\r\n"),

    # Inverted multi-line matching hands over each line outside the
    # matches; every summary mode counts those lines.
    Case("multi-line inverted: count", ["-U", "-v", "-c", r"a\nx"], stdin=b"a\nx\nb\n", stdout=b"1\n"),
    Case("multi-line inverted: count of two lines", ["-U", "-v", "-c", r"a\nx"], stdin=b"a\nx\nb\nc\n",
         stdout=b"2\n"),
    Case("multi-line inverted: quiet", ["-U", "-v", "-q", r"a\nx"], stdin=b"a\nx\nb\n"),
    Case("multi-line inverted: files with matches", ["-U", "-v", "-l", r"a\nx", "f"],
         files={"f": "a\nx\nb\n"}, stdout=b"f\n"),
    Case("multi-line inverted: files without match", ["-U", "-v", "--files-without-match", r"a\nx", "f", "g"],
         files={"f": "a\nx\nb\n", "g": "a\nx\n"}, stdout=b"g\n"),
    Case("multi-line inverted: lines", ["-U", "-v", r"a\nx"], stdin=b"a\nx\nb\n", stdout=b"b\n"),

    # Standard output closed: the run ends quietly, and a file counts as
    # matched only when it had a match, on one thread or on several.
    Case("closed pipe: passthru without a match, one thread", ["-j1", "--passthru", "nomatch", "big.txt"],
         files={"big.txt": BIG}, stdout_closed=True, status=1),
    Case("closed pipe: passthru without a match, several threads",
         ["-j2", "--passthru", "nomatch", "big.txt", "big2.txt"],
         files={"big.txt": BIG, "big2.txt": BIG}, stdout_closed=True, status=1),
    Case("closed pipe: passthru with a match, one thread", ["-j1", "--passthru", "line 1$", "big.txt"],
         files={"big.txt": BIG}, stdout_closed=True),
    Case("closed pipe: passthru with a match, several threads",
         ["-j2", "--passthru", "line 1$", "big.txt", "big2.txt"],
         files={"big.txt": BIG, "big2.txt": BIG}, stdout_closed=True),
    Case("closed pipe: standard input without a match", ["--passthru", "nomatch"], stdin=BIG,
         stdout_closed=True, status=1),
]
