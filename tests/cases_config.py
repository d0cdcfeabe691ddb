"""The configuration file as a user writes it: its arguments placed before
the command line's, comments, CRLF lines, bad UTF-8 lines, a file that is
missing, special flags only in the file, and --no-config and --no-messages
on the command line and in the file."""

from harness import Case

VERSION = b"zarnok 0.0.0\n"
PCRE2 = b"PCRE2 is not available in this build of zarnok.\n"
NO_PATTERN = b"zk: zarnok requires at least one pattern to execute a search\n"
MISSING = (b"zk: failed to read the file specified in ZARNOK_CONFIG_PATH: @DIR@/missing: "
           b"No such file or directory (os error 2)\n")

CASES = [
    Case("special flag only in the file", [], files={"zkrc": "-V\n"}, config="zkrc", stdout=VERSION),
    Case("file arguments come first: command line wins", ["--pcre2-version"], files={"zkrc": "--smart-case\n"},
         config="zkrc", stdout=PCRE2, status=1),
    Case("file special flag, later command-line special flag", ["-i"],
         files={"zkrc": "--pcre2-version\n"}, config="zkrc", stdout=PCRE2, status=1),
    Case("comments, empty lines and spaces", [],
         files={"zkrc": "# settings\n\n  --smart-case  \n  # a comment\n\t-V\n"}, config="zkrc", stdout=VERSION),
    Case("CRLF lines", [], files={"zkrc": "--smart-case\r\n--pcre2-version\r\n"}, config="zkrc",
         stdout=PCRE2, status=1),
    Case("last line without newline", [], files={"zkrc": "-i\n-V"}, config="zkrc", stdout=VERSION),
    Case("a flag and its value on two lines", [], files={"zkrc": "--max-count\nx\n"}, config="zkrc",
         stderr=b"zk: error parsing flag --max-count: value is not a valid number: invalid digit found in string\n",
         status=2),
    Case("a line is one argument", [], files={"zkrc": "-j 4\n"}, config="zkrc",
         stderr=b"zk: error parsing flag -j: value is not a valid number: invalid digit found in string\n",
         status=2),
    Case("unrecognised flag in the file", [], files={"zkrc": "--colour\n"}, config="zkrc",
         stderr=b"zk: unrecognized flag --colour\n\nsimilar flags that are available: --color\n", status=2),
    Case("invalid UTF-8 line is reported and skipped", [], files={"zkrc": b"-i\nab\xffcd\n-V\n"}, config="zkrc",
         stdout=VERSION, stderr=b"zk: @DIR@/zkrc:2: invalid UTF-8 found at byte offset 2\n"),
    Case("only comments: as if there were no file", [], files={"zkrc": "# nothing\n\n"}, config="zkrc",
         stderr=NO_PATTERN, status=2),
    Case("empty variable: no file", [], env={"ZARNOK_CONFIG_PATH": ""}, stderr=NO_PATTERN, status=2),
    Case("missing file: one message, the command line alone", ["-i"], config="missing",
         stderr=MISSING + NO_PATTERN, status=2),
    Case("a path that is not UTF-8 is shown lossily", [], env={"ZARNOK_CONFIG_PATH": b"@DIR@/m\xff"},
         stderr="zk: failed to read the file specified in ZARNOK_CONFIG_PATH: @DIR@/m\ufffd: "
                "No such file or directory (os error 2)\n".encode() + NO_PATTERN, status=2),
    Case("a directory cannot be read", [], files={"d/x": ""}, config="d",
         stderr=b"zk: failed to read the file specified in ZARNOK_CONFIG_PATH: Is a directory (os error 21)\n"
                + NO_PATTERN, status=2),
    Case("special flag on the command line: file not opened", ["-V"], config="missing", stdout=VERSION),
    Case("special flag on the command line: broken file not read", ["-V"], files={"zkrc": b"\xff\n--colour\n"},
         config="zkrc", stdout=VERSION),
    Case("--no-config on the command line", ["--no-config"], files={"zkrc": "-V\n"}, config="zkrc",
         stderr=NO_PATTERN, status=2),
    Case("--no-config in the file does not stop reading it", [], files={"zkrc": "--no-config\n-V\n"},
         config="zkrc", stdout=VERSION),
    Case("--no-messages on the command line silences the file's messages", ["--no-messages"], config="missing",
         stderr=NO_PATTERN, status=2),
    Case("--no-messages on the command line silences bad lines", ["--no-messages"],
         files={"zkrc": b"\xff\n-V\n"}, config="zkrc", stdout=VERSION),
    Case("--no-messages only in the file does not silence them", [],
         files={"zkrc": b"--no-messages\n\xff\n-V\n"}, config="zkrc", stdout=VERSION,
         stderr=b"zk: @DIR@/zkrc:2: invalid UTF-8 found at byte offset 0\n"),
]
