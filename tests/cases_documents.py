"""What the program says about itself, through the binary: the condensed and
long help, the long version, the manual page and the four completion scripts,
each on standard output with one final newline and exit status 0, the last
special flag winning, and a broken pipe ending quietly."""

from harness import Case

SHORT_HELP_LINE = b"\nOUTPUT OPTIONS:\n  -A, --after-context=NUM         Show NUM lines after each match.\n"
LONG_HELP_ENTRY = (b"\n    -A NUM, --after-context=NUM\n"
                   b"        Show NUM lines after each match.\n\n"
                   b"        This overrides the --passthru flag and partially overrides the\n"
                   b"        -C/--context flag.\n")


def document(start, *inside):
    """A check of a document: its start, texts it holds, one final newline."""
    def check(got):
        if not got.startswith(start):
            return f"expected a start of {start!r}, got {got[:len(start) + 40]!r}"
        for text in inside:
            if text not in got:
                return f"expected {text!r} inside, got {got[:300]!r}..."
        if not got.endswith(b"\n") or got.endswith(b"\n\n") or got[:-1].rstrip() != got[:-1]:
            return f"expected one final newline after the last text, got the end {got[-40:]!r}"
        return None
    return check


def long_version():
    flags = set()
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("flags"):
                flags = set(line.split(":", 1)[1].split())
                break
    sign = lambda name: b"+" if name in flags else b"-"  # noqa: E731
    return (b"zarnok 0.0.0\n\nfeatures:-pcre2\nsimd(compile):+SSE2,-SSSE3,-AVX2\nsimd(runtime):+SSE2," +
            sign("ssse3") + b"SSSE3," + sign("avx2") + b"AVX2\n\nPCRE2 is not available in this build of zarnok.\n")


MAN_SYNOPSIS = (b"font escapes render the same everywhere.\n"
                b".sp\n\\fBzk\\fP [\\fIOPTIONS\\fP] \\fIPATTERN\\fP [\\fIPATH\\fP...]\n"
                b".sp\n\\fBzk\\fP [\\fIOPTIONS\\fP] \\fB\\-e\\fP \\fIPATTERN\\fP... [\\fIPATH\\fP...]\n"
                b".sp\n\\fBzk\\fP [\\fIOPTIONS\\fP] \\fB\\-f\\fP \\fIPATTERNFILE\\fP... [\\fIPATH\\fP...]\n"
                b".sp\n\\fBzk\\fP [\\fIOPTIONS\\fP] \\fB\\-\\-files\\fP [\\fIPATH\\fP...]\n"
                b".sp\n\\fBzk\\fP [\\fIOPTIONS\\fP] \\fB\\-\\-type\\-list\\fP\n"
                b".sp\n\\fIcommand\\fP | \\fBzk\\fP [\\fIOPTIONS\\fP] \\fIPATTERN\\fP\n"
                b".sp\n\\fBzk\\fP [\\fIOPTIONS\\fP] \\fB\\-\\-help\\fP\n"
                b".sp\n\\fBzk\\fP [\\fIOPTIONS\\fP] \\fB\\-\\-version\\fP\n.\n.\n.SH DESCRIPTION\n")

SHORT_HELP = document(b"zarnok 0.0.0\n\nzarnok (zk) recursively searches", SHORT_HELP_LINE,
                      b"\nProject home page: https://example.org/zarnok\n")
LONG_HELP = document(b"zarnok 0.0.0\n\nzarnok (zk) recursively searches", LONG_HELP_ENTRY,
                     b"\n    zk [OPTIONS] -f PATTERNFILE ... [PATH ...]\n")

CASES = [
    Case("short help", ["-h"], stdout=SHORT_HELP),
    Case("short help inside a cluster", ["-nh"], stdout=SHORT_HELP),
    Case("long help", ["--help"], stdout=LONG_HELP),
    Case("long version", ["--version"], stdout=long_version()),
    Case("last special flag wins: short help", ["-V", "-h"], stdout=SHORT_HELP),
    Case("last special flag wins: long version", ["--help", "pattern", "--version"], stdout=long_version()),
    Case("special mode reads no configuration", ["--help"], config="zkrc", files={"zkrc": "--xyzzy\n"},
         stdout=LONG_HELP),
    Case("manual page", ["--generate", "man"],
         stdout=document(b'.TH ZK 1 2024-09-08 "0.0.0" "User Commands"\n', b"\n.SH VERSION\n0.0.0\n",
                         b"\n.SS OUTPUT OPTIONS\n\\fB\\-A\\fP \\fINUM\\fP, \\fB\\-\\-after-context\\fP=\\fINUM\\fP\n")),
    Case("manual page synopsis: eight lines, each after a space request", ["--generate", "man"],
         stdout=document(b'.TH ZK 1 ', MAN_SYNOPSIS)),
    Case("bash completion", ["--generate=complete-bash"],
         stdout=document(b"_zk() {\n  local i cur prev opts cmd\n", b"complete -F _zk -o bashdefault -o default zk")),
    Case("zsh completion", ["--generate", "complete-zsh"],
         stdout=document(b"#compdef zk\n", b"\n_zk_encodings() {\n", b"\nx-user-defined auto none\n  )\n")),
    Case("fish completion", ["--generate", "complete-fish"],
         stdout=document(b"complete -c zk -s e -l regexp -d 'A pattern to search for.' -r -f\n",
                         b"complete -c zk  -l no-ignore -d 'Don\\'t use ignore files.'")),
    Case("PowerShell completion", ["--generate", "complete-powershell"],
         stdout=document(b"using namespace System.Management.Automation\n",
                         b"'--no-ignore', 'no-ignore', [CompletionResultType]::ParameterName, "
                         b"'Don''t use ignore files.'")),
    Case("generate with a pattern and paths", ["--generate", "man", "needle", "dir"],
         stdout=document(b".TH ZK 1 ")),
    Case("generate kind not known", ["--generate", "complete-tcsh"],
         stderr=b"zk: error parsing flag --generate: choice 'complete-tcsh' is unrecognized\n", status=2),

    Case("broken pipe on standard output, long help", ["--help"], stdout_closed=True),
    Case("broken pipe on standard output, manual page", ["--generate", "man"], stdout_closed=True),
]
