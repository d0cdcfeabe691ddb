"""Start-up as a user meets it: special modes anywhere on the command line,
the last one winning, flag errors winning over them, every kind of flag
error with its whole message, exit statuses, and broken pipes on standard
output and standard error."""

from harness import Case

VERSION = b"zarnok 0.0.0\n"
PCRE2 = b"PCRE2 is not available in this build of zarnok.\n"
NOTHING_SEARCHED = (b"zk: No files were searched, which means zarnok probably applied a filter you didn't expect.\n"
                    b"Running with --debug will show why files are being skipped.\n")
NO_PATTERN = b"zk: zarnok requires at least one pattern to execute a search\n"

CASES = [
    # Special modes.
    Case("short version", ["-V"], stdout=VERSION),
    Case("short version among other arguments", ["-i", "pattern", "-V", "path", "--max-count=3"], stdout=VERSION),
    Case("short version inside a cluster", ["-nV"], stdout=VERSION),
    Case("PCRE2 notice exits 1", ["--pcre2-version"], stdout=PCRE2, status=1),
    Case("last special flag wins: short version", ["--pcre2-version", "-V"], stdout=VERSION),
    Case("last special flag wins: PCRE2 notice", ["-V", "x", "--pcre2-version"], stdout=PCRE2, status=1),
    Case("special flag after -- is a path", ["--", "-V"], stderr=NOTHING_SEARCHED, status=2),
    Case("special mode reads no standard input", ["-V"], stdin=b"pattern\n", stdout=VERSION),

    # A flag error anywhere wins over a special flag.
    Case("error after a special flag", ["-V", "--colour"],
         stderr=b"zk: unrecognized flag --colour\n\nsimilar flags that are available: --color\n", status=2),
    Case("error before a special flag", ["--max-count=x", "-V"],
         stderr=b"zk: error parsing flag --max-count: value is not a valid number: invalid digit found in string\n",
         status=2),

    # Unrecognised flags.
    Case("long flag with similar names", ["--hidde"],
         stderr=b"zk: unrecognized flag --hidde\n\nsimilar flags that are available: --hidden, --no-hidden\n",
         status=2),
    Case("long flag with similar names in table order", ["--maxcount"],
         stderr=b"zk: unrecognized flag --maxcount\n\nsimilar flags that are available: --count, --max-count\n",
         status=2),
    Case("long flag without similar names", ["--xyzzy"], stderr=b"zk: unrecognized flag --xyzzy\n", status=2),
    Case("empty long flag name", ["--="], stderr=b"zk: unrecognized flag --\n", status=2),
    Case("short flag", ["-Y"], stderr=b"zk: unrecognized flag -Y\n", status=2),
    Case("short flag outside ASCII", ["-\u00e9"], stderr="zk: unrecognized flag -\u00e9\n".encode(), status=2),
    Case("short flag not UTF-8", [b"-\xff"], stderr="zk: unrecognized flag -\ufffd\n".encode(), status=2),
    Case("unrecognised flag with --no-messages", ["--no-messages", "--xyzzy"],
         stderr=b"zk: unrecognized flag --xyzzy\n", status=2),

    # Missing and bad values.
    Case("missing value of a long flag", ["--max-count"],
         stderr=b"zk: missing value for flag --max-count: missing argument for option '--max-count'\n", status=2),
    Case("missing value of a short flag", ["-m"],
         stderr=b"zk: missing value for flag -m: missing argument for option '-m'\n", status=2),
    Case("bad number", ["-m", "ten"],
         stderr=b"zk: error parsing flag -m: value is not a valid number: invalid digit found in string\n",
         status=2),
    Case("bad size", ["--max-filesize", "10KB"],
         stderr=b"zk: error parsing flag --max-filesize: invalid size: invalid format for size '10KB', which "
                b"should be a non-empty sequence of digits followed by an optional 'K', 'M' or 'G' suffix\n",
         status=2),
    Case("value of a switch", ["--no-messages=yes"],
         stderr=b"zk: invalid CLI arguments: unexpected argument for option '--no-messages': \"yes\"\n", status=2),
    Case("argument bytes reach the flag as they are", ["-e", b"a\xffb"],
         stderr=b"zk: error parsing flag -e: value is not valid UTF-8\n", status=2),

    # Settling the command line: patterns, paths, types and globs.
    Case("patterns from standard input twice", ["-f", "-", "-f", "-"], stdin=b"a\n",
         stderr=b"zk: error reading -f/--file from stdin: stdin has already been consumed\n", status=2),
    Case("patterns from standard input while searching it", ["-f", "-", "-"], stdin=b"a\n",
         stderr=b"zk: error: attempted to read patterns from stdin while also searching stdin\n", status=2),
    Case("a pattern file that is missing", ["-f", "nope"],
         stderr=b"zk: nope: No such file or directory (os error 2)\n", status=2),
    Case("a pattern file whose third line is not UTF-8", ["-f", "p"], files={"p": b"a\nb\n\xff\n"},
         stderr=b"zk: p:3: found invalid UTF-8 in pattern at byte offset 0: \\xFF (disable Unicode mode and use "
                b"hex escape sequences to match arbitrary bytes in a pattern, e.g., '(?-u)\\xFF')\n", status=2),
    Case("a positional pattern that is not UTF-8", [b"a\xff"], stderr=b"zk: pattern given is not valid UTF-8\n",
         status=2),
    Case("an unknown file type", ["-t", "nosuchtype", "x"], stderr=b"zk: unrecognized file type: nosuchtype\n",
         status=2),
    Case("a glob that does not parse", ["-g", "[", "x"],
         stderr=b"zk: error parsing glob '[': unclosed character class; missing ']'\n", status=2),

    # A search and a listing in an empty directory.
    Case("no arguments", [], stderr=NO_PATTERN, status=2),
    Case("a pattern", ["needle"], stderr=NOTHING_SEARCHED, status=2),
    Case("listing files", ["--files"], status=1),
    Case("fatal message printed under --no-messages", ["--no-messages"], stderr=NO_PATTERN, status=2),

    # Broken pipes end quietly with 0.
    Case("broken pipe on standard output", ["-V"], stdout_closed=True),
    Case("broken pipe on standard output, PCRE2 notice", ["--pcre2-version"], stdout_closed=True),
    Case("broken pipe on standard error, fatal error", ["--xyzzy"], stderr_closed=True),
    Case("broken pipe on standard error, configuration message", ["-i"], config="missing", stderr_closed=True),
]
