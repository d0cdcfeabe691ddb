"""Lists of patterns: each pattern is read on its own, so that no comment,
parenthesis or backslash of one pattern reaches into the next, and a bad
pattern is shown alone, with its own offsets, and for a pattern file with
the file's name and the line it came from. Valid lists keep their meaning:
capture groups count on across the patterns, smart case looks at all of
them, and -w, -x, -F and -i wrap or read every pattern alike."""

from harness import Case

HAYSTACK = {"f": "foo\nbar\nfo o\nzz)\na b\nBar\n"}


def parse_error(pattern, carets, message, where=""):
    """The message of a one-line pattern's parse error; `carets` is the
    caret row without its four leading spaces."""
    return (f"zk: {where}regex parse error:\n    {pattern}\n    {carets}\nerror: {message}\n").encode()


NESTED = "(" * 250 + "a" + ")" * 250

CASES = [
    # A comment ends with its pattern.
    Case("a comment in ignore-whitespace mode", ["(?x) foo  # the word", "f"], files=HAYSTACK, stdout=b"foo\n"),
    Case("a comment before a second pattern", ["-e", "(?x) foo  # the word", "-e", "bar", "f"], files=HAYSTACK,
         stdout=b"foo\nbar\n"),
    Case("a comment in a pattern file", ["-f", "pats", "f"], files={**HAYSTACK, "pats": "(?x) fo o # c\nb a r\n"},
         stdout=b"foo\n"),

    # A parenthesis cannot close or open a group around the wrapper.
    Case("a stray closing parenthesis", ["-o", "zz)|(?:a", "f"], files=HAYSTACK, status=2,
         stderr=parse_error("zz)|(?:a", "  ^", "unopened group")),
    Case("an unclosed group shown alone", ["-e", "foo", "-e", "a(", "f"], files=HAYSTACK, status=2,
         stderr=parse_error("a(", " ^", "unclosed group")),
    Case("a trailing backslash", ["a\\", "f"], files=HAYSTACK, status=2,
         stderr=parse_error("a\\", " ^", "incomplete escape sequence, reached end of pattern prematurely")),
    Case("a translation error shown alone", ["-e", "x", "-e", "(?-u:\\pL)", "f"], files=HAYSTACK, status=2,
         stderr=parse_error("(?-u:\\pL)", "     ^^^", "Unicode not allowed here")),

    # The nesting limit counts the pattern's own groups.
    Case("250 nested groups", [NESTED, "f"], files={"f": "xay\n"}, stdout=b"xay\n"),
    Case("251 nested groups", ["(" + NESTED + ")", "f"], files={"f": "xay\n"}, status=2,
         stderr=parse_error("(" + NESTED + ")", " " * 250 + "^^^",
                            "exceed the maximum number of nested parentheses/brackets (250)")),

    # An error in a pattern file names the file and the line.
    Case("an error on the second line of a pattern file", ["-f", "pats", "f"],
         files={**HAYSTACK, "pats": "foo\nb[ar\nbaz\n"}, status=2,
         stderr=parse_error("b[ar", " ^", "unclosed character class", "pats:2: ")),
    Case("an -e pattern between pattern files names no file", ["-f", "one", "-e", "x(", "-f", "two", "f"],
         files={**HAYSTACK, "one": "foo\n", "two": "a\r\nb\r\n(?P<n\r\n"}, status=2,
         stderr=parse_error("x(", " ^", "unclosed group")),
    Case("an error on the last line, without a line end, of the second pattern file", ["-f", "one", "-f", "two", "f"],
         files={**HAYSTACK, "one": "foo\n", "two": "a\r\nb\r\n(?P<n"}, status=2,
         stderr=parse_error("(?P<n", "     ^", "unclosed capture group name", "two:3: ")),
    Case("an error in patterns read from standard input", ["-f", "-", "f"], files=HAYSTACK,
         stdin=b"foo\n\nba)r\n", status=2, stderr=parse_error("ba)r", "  ^", "unopened group", "<stdin>:3: ")),
    Case("a pattern given before its file keeps the command line", ["-e", "a(", "-f", "pats", "f"],
         files={**HAYSTACK, "pats": "foo\na(\n"}, status=2, stderr=parse_error("a(", " ^", "unclosed group")),
    Case("a pattern repeated in a file keeps its first line", ["-f", "pats", "f"],
         files={**HAYSTACK, "pats": "foo\nfoo\nb(\nfoo\nb(\n"}, status=2,
         stderr=parse_error("b(", " ^", "unclosed group", "pats:3: ")),
    Case("a literal line feed in a pattern file names no line", ["-f", "pats", "f"],
         files={**HAYSTACK, "pats": "foo\na\\nb\n"}, status=2,
         stderr=b"zk: the literal \"\\n\" is not allowed in a regex\n\nConsider enabling multiline mode with the "
                b"--multiline flag (or -U for short).\nWhen multiline mode is enabled, new line characters can be "
                b"matched.\n"),
    Case("the automatic engine shows the file and line", ["--engine", "auto", "-f", "pats", "f"],
         files={**HAYSTACK, "pats": "foo\n*\n"}, status=2,
         stderr=b"zk: regex could not be compiled with either the default regex engine or with PCRE2.\n\n"
                b"default regex engine error:\n" + b"~" * 79 + b"\npats:2: regex parse error:\n    *\n    ^\n"
                b"error: repetition operator missing expression\n" + b"~" * 79 + b"\n\nPCRE2 regex engine error:\n"
                b"PCRE2 is not available in this build of zarnok\n"),

    # A group name is given once across the list.
    Case("a group name given by two patterns", ["-e", "(?P<w>fo)o", "-e", "(?P<w>ba)r", "f"], files=HAYSTACK,
         status=2, stderr=parse_error("(?P<w>ba)r", "    ^", "duplicate capture group name")),

    # Valid lists keep their meaning.
    Case("capture groups count on across patterns", ["-o", "-r", "[$1|$2|$3|$n]", "-e", "(f)(o)o", "-e", "(?P<n>ba)r",
                                                     "f"], files=HAYSTACK, stdout=b"[f|o||]\n[||ba|ba]\n"),
    Case("a group dropped by a repetition of zero keeps its number", ["-o", "-r", "<$2>", "-e", "(q){0}foo", "-e",
                                                                      "(b)ar", "f"], files=HAYSTACK,
         stdout=b"<>\n<b>\n"),
    Case("smart case looks at every pattern", ["-S", "-e", "fo+", "-e", "B(a)r", "f"], files=HAYSTACK,
         stdout=b"foo\nfo o\nBar\n"),
    Case("smart case without uppercase", ["-S", "-e", "fo+", "-e", "b(a)r", "f"], files=HAYSTACK,
         stdout=b"foo\nbar\nfo o\nBar\n"),
    Case("-F -i reads each pattern as its text", ["-F", "-i", "-e", "zz)", "-e", "(?x) a", "-e", "a b", "f"],
         files=HAYSTACK, stdout=b"zz)\na b\n"),
    Case("-w wraps every pattern", ["-w", "-e", "fo", "-e", "a|o", "f"], files=HAYSTACK, stdout=b"fo o\na b\n"),
    Case("-x wraps every pattern", ["-x", "-e", "fo", "-e", "a b|bar", "-e", "(?i)BAR", "f"], files=HAYSTACK,
         stdout=b"bar\na b\nBar\n"),
    Case("flags end with their pattern", ["-e", "(?i)BAR", "-e", "FOO", "f"], files=HAYSTACK, stdout=b"bar\nBar\n"),
]
