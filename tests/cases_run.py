"""What a run does before any file is searched: the type listing (one sorted
line per type name, added globs on their type's line), searches that cannot
match anything and so print nothing, the engine choice, and every special
output into a closed pipe (quiet, status 0) and into a full disk (a message,
status 2); and files in other encodings, decoded to UTF-8 before they are
searched."""

from harness import Case

FULL = b"zk: No space left on device (os error 28)\n"
PCRE2_ENGINE = b"zk: PCRE2 is not available in this build of zarnok\n"


def type_list(*wanted_lines):
    """A check of the type listing: lines sorted by name, each "name: globs",
    holding the lines given."""
    def check(got):
        if not got.endswith(b"\n"):
            return f"expected a final newline, got the end {got[-40:]!r}"
        lines = got[:-1].split(b"\n")
        names = [line.split(b": ", 1)[0] for line in lines]
        if names != sorted(names) or len(set(names)) != len(names):
            return f"expected one line per name in name order, got the names {names[:20]!r}..."
        for line in lines:
            if b": " not in line:
                return f"expected a line of the form 'name: globs', got {line!r}"
        for wanted in wanted_lines:
            if wanted not in lines:
                return f"expected the line {wanted!r}, got {[l for l in lines if l.startswith(wanted[:3])]!r}"
        return None
    return check


CASES = [
    # A type with two names is two lines with the same globs.
    Case("type list", ["--type-list"],
         stdout=type_list(b"lua: *.lua", b"py: *.py, *.pyi",
                          b"md: *.markdown, *.md, *.mdown, *.mdwn, *.mdx, *.mkd, *.mkdn",
                          b"markdown: *.markdown, *.md, *.mdown, *.mdwn, *.mdx, *.mkd, *.mkdn")),
    Case("type list with added types", ["--type-add", "zzz:*.zzz", "--type-add", "lua:*.luax", "--type-list"],
         stdout=type_list(b"zzz: *.zzz", b"lua: *.lua, *.luax")),
    Case("type list into a closed pipe", ["--type-list"], stdout_closed=True),
    Case("type list into a full disk", ["--type-list"], stdout_full=True, stderr=FULL, status=2),

    Case("special output into a full disk: short version", ["-V"], stdout_full=True, stderr=FULL, status=2),
    Case("special output into a full disk: long help", ["--help"], stdout_full=True, stderr=FULL, status=2),
    Case("special output into a full disk: PCRE2 notice", ["--pcre2-version"], stdout_full=True, stderr=FULL,
         status=2),
    Case("special output into a closed pipe: short help", ["-h"], stdout_closed=True),
    Case("special output into a closed pipe: long version", ["--version"], stdout_closed=True),

    # Nothing can match: nothing is walked or printed, not even a summary.
    Case("empty pattern file", ["-f", "empty"], files={"empty": ""}, status=1),
    Case("empty pattern file with statistics", ["--stats", "-f", "empty"], files={"empty": ""}, status=1),
    Case("empty pattern file with JSON", ["--json", "-f", "empty"], files={"empty": ""}, status=1),
    Case("maximum count of 0", ["-m", "0", "needle"], files={"a": "needle\n"}, status=1),

    # Matcher construction failures, before anything is searched.
    Case("-P is not available", ["-P", "needle"], stderr=PCRE2_ENGINE, status=2),
    Case("a literal line feed", ["a\\nb"],
         stderr=b"zk: the literal \"\\n\" is not allowed in a regex\n\nConsider enabling multiline mode with the "
                b"--multiline flag (or -U for short).\nWhen multiline mode is enabled, new line characters can be "
                b"matched.\n", status=2),

    # Input encodings: the file is decoded to UTF-8 before it is searched.
    Case("a Japanese word in a Shift_JIS file, printed in UTF-8", ["-E", "sjis", "日本", "f"],
         files={"f": b"\x93\xfa\x96\x7b\x8c\xea\n\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\nabc\n"},
         stdout="日本語\n".encode()),
    Case("the Shift_JIS bytes without -E do not match", ["日本", "f"],
         files={"f": b"\x93\xfa\x96\x7b\x8c\xea\n"}, status=1),
    Case("a line of EUC-KR counted", ["-E", "euc-kr", "-c", "가", "k"], files={"k": b"\xb0\xa1\xb3\xaa\nx\n"},
         stdout=b"1\n"),
    Case("a UTF-8 byte-order mark wins over -E", ["-E", "shift_jis", "日", "u"],
         files={"u": b"\xef\xbb\xbf\xe6\x97\xa5\n"}, stdout="日\n".encode()),
]
