#!/usr/bin/env python3
"""The completion scripts against the flag table and the shells themselves.

- Each script is accepted by its shell's syntax check (bash -n, zsh -n,
  fish --no-execute); a shell that is not installed is skipped with a message.
- The bash option list and case list, the fish lines and the PowerShell items
  hold exactly one entry per name of every flag, in table order; the fish and
  PowerShell descriptions are the summaries with their quotes escaped.
- zsh's listing hook prints specs whose option names are exactly the table's.
- Completing in the shells: bash offers names and choices and leaves the
  user's variables alone (a completion in an interactive bash keeps an
  earlier `cmd`); fish offers names, choices, negations after their flag and
  the encoding labels; an interactive zsh (driven through a pseudo-terminal)
  completes names, values, encodings, colour specs, and honours a group that
  excludes the option already given.
- PowerShell has no interpreter here: its script gets structural checks.

Usage: complete_test.py ZK DOC_DRIVER"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

FAILURES = []


def fail(text):
    FAILURES.append(text)


def run(*argv, stdin=None, env=None):
    result = subprocess.run(argv, input=stdin, capture_output=True, env=env, timeout=120)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def table(driver):
    _, out, _ = run(driver, "table")
    rows = []
    for line in out.splitlines():
        long, short, negation, aliases, placeholder, kind, choices, summary = line.split("|", 7)
        rows.append(dict(long=long, short=short, negation=negation, aliases=[a for a in aliases.split(",") if a],
                         placeholder=placeholder, kind=kind, choices=[c for c in choices.split(",") if c],
                         summary=summary))
    return rows


def flag_names(rows):
    """Every name of every flag in table order, as the bash script lists them."""
    names = []
    for row in rows:
        names.append("--" + row["long"])
        if row["short"]:
            names.append("-" + row["short"])
        if row["negation"]:
            names.append("--" + row["negation"])
    return names


def have(shell):
    if shutil.which(shell):
        return True
    print(f"skipped: {shell} is not installed")
    return False


def check_bash(script, path, rows):
    names = flag_names(rows)
    opts = re.search(r'opts="([^"]*)"\n', script.split('opts=""', 1)[1]).group(1)
    if opts.split(" ") != names + ["<PATTERN>", "<PATH>..."]:
        fail(f"bash option list differs from the table: {opts[:200]}...")
    cases = re.findall(r"^        (\S+)\)\n          COMPREPLY=\(\$\(compgen (.*)\)\)\n          return 0\n"
                       r"          ;;\n", script, re.M)
    if [name for name, _ in cases] != names:
        fail(f"bash case list differs from the table: {[name for name, _ in cases][:10]}...")
    by_name = {}
    for row in rows:
        for name in ["--" + row["long"]] + (["-" + row["short"]] if row["short"] else []) + \
                    (["--" + row["negation"]] if row["negation"] else []):
            by_name[name] = row
    for name, action in cases:
        choices = by_name[name]["choices"]
        want = f'-W "{" ".join(choices)}" -- "${{cur}}"' if choices else '-f "${cur}"'
        if action != want:
            fail(f"bash case of {name}: expected compgen {want}, got compgen {action}")
    if not script.startswith("_zk() {\n  local i cur prev opts cmd\n"):
        fail("bash script does not start by declaring its locals, cmd among them")
    if not script.endswith("complete -F _zk -o bashdefault -o default zk\n"):
        fail("bash script does not end with its registration")
    if not have("bash"):
        return
    status, _, err = run("bash", "-n", path)
    if status != 0:
        fail(f"bash -n: {err}")
    # Completion in an interactive shell: a variable of the user's named cmd
    # keeps its value.
    probe = (f"source {path}\n"
             "cmd=keep\n"
             "COMP_WORDS=(zk --col); COMP_CWORD=1; _zk\n"
             "printf 'names=%s\\n' \"${COMPREPLY[*]}\"\n"
             "COMP_WORDS=(zk --color ''); COMP_CWORD=2; _zk\n"
             "printf 'choices=%s\\n' \"${COMPREPLY[*]}\"\n"
             "COMP_WORDS=(zk -i pat --no-fil); COMP_CWORD=3; _zk\n"
             "printf 'later=%s\\n' \"${COMPREPLY[*]}\"\n"
             "printf 'cmd=%s\\n' \"$cmd\"\n")
    status, out, err = run("bash", "--norc", "--noprofile", "-i", "-c", probe)
    want = "names=--color --colors --column\nchoices=never auto always ansi\nlater=--no-filename\ncmd=keep\n"
    if out != want:
        fail(f"completing in bash -i: expected {want!r}, got {out!r} (stderr {err!r})")


def check_fish(script, path, rows):
    lines = script.split("\n")[:-1]
    want = []
    for row in rows:
        short = f"-s {row['short']}" if row["short"] else ""
        doc = row["summary"].replace("'", "\\'")
        want.append(f"complete -c zk {short} -l {row['long']} -d '{doc}'")
        if row["negation"]:
            want.append(f"complete -c zk -l {row['negation']} -n '__fish_contains_opt {short} {row['long']}' "
                        f"-d '{doc}'")
    got = [line for line in lines if line.startswith("complete -c zk")]
    if len(got) != len(want):
        fail(f"fish script has {len(got)} complete lines, expected {len(want)}")
    for w, g in zip(want, got):
        if not g.startswith(w):
            fail(f"fish line: expected to start with {w!r}, got {g!r}")
    expected_lines = {
        "complete -c zk  -l binary -d 'Search binary files.'",
        "complete -c zk -l no-binary -n '__fish_contains_opt  binary' -d 'Search binary files.'",
        "complete -c zk  -l no-ignore -d 'Don\\'t use ignore files.'",
        "complete -c zk -s A -l after-context -d 'Show NUM lines after each match.' -r -f",
        "complete -c zk -s c -l count -d 'Show count of matching lines for each file.'",
        "complete -c zk  -l hostname-bin -d 'Run a program to get this system\\'s hostname.' -r -f -a "
        "'(__fish_complete_command)'",
        "complete -c zk -s t -l type -d 'Only search files matching TYPE.' -r -f -a "
        "'(zk --type-list | string replace : \\t)'",
        "complete -c zk -s T -l type-not -d 'Do not search files matching TYPE.' -r -f -a "
        "'(zk --type-list | string replace : \\t)'",
        "complete -c zk  -l color -d 'When to use color.' -r -f -a 'never auto always ansi'",
        "complete -c zk -s f -l file -d 'Search for patterns from the given file.' -r -F",
    }
    for line in expected_lines:
        if line not in lines:
            fail(f"fish script lacks the line {line!r}")
    if not have("fish"):
        return
    status, _, err = run("fish", "--no-execute", path)
    if status != 0:
        fail(f"fish --no-execute: {err}")
    probes = {
        "zk --col": ["--color", "--colors", "--column"],
        "zk --color ": ["always", "ansi", "auto", "never"],
        "zk -E utf-16": ["utf-16", "utf-16be", "utf-16le"],
        "zk --encoding iso-8859-1": ["iso-8859-1", "iso-8859-10", "iso-8859-11", "iso-8859-13", "iso-8859-14",
                                     "iso-8859-15", "iso-8859-16"],
        "zk --no-bin": [],
        "zk --binary --no-bin": ["--no-binary"],
    }
    home = tempfile.mkdtemp(prefix=f"zk_fish_{os.getpid()}_")
    try:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "XDG_CONFIG_HOME": home,
               "XDG_DATA_HOME": home}
        for line, want in probes.items():
            status, out, err = run("fish", "--no-config", "-c", f"source {path}; complete -C '{line}'", env=env)
            got = sorted(set(entry.split("\t")[0] for entry in out.splitlines()))
            if got != want:
                fail(f"fish completing {line!r}: expected {want}, got {got} (stderr {err!r})")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def check_powershell(script, rows):
    item = re.compile(r"^      \[CompletionResult\]::new\('((?:[^']|'')*)', '((?:[^']|'')*)', "
                      r"\[CompletionResultType\]::ParameterName, '((?:[^']|'')*)'\)$")
    items = [item.match(line) for line in script.split("\n") if "[CompletionResult]::new" in line]
    if None in items:
        fail("a PowerShell item is malformed or its quotes are not doubled")
        return
    want = []
    for row in rows:
        doc = row["summary"].replace("'", "''")
        want.append(("--" + row["long"], row["long"], doc))
        if row["short"]:
            want.append(("-" + row["short"], row["short"], doc))
        if row["negation"]:
            want.append(("--" + row["negation"], row["negation"], doc))
    got = [m.groups() for m in items]
    if got != want:
        fail(f"PowerShell items differ from the table ({len(got)} items, expected {len(want)})")
    if ("--no-ignore", "no-ignore", "Don''t use ignore files.") not in got:
        fail("PowerShell item of --no-ignore lacks its doubled quote")
    if not script.startswith("using namespace System.Management.Automation\n"
                             "using namespace System.Management.Automation.Language\n\n"
                             "Register-ArgumentCompleter -Native -CommandName 'zk' -ScriptBlock {\n"):
        fail("PowerShell script does not start with its namespaces and registration")
    for needle in ("param($wordToComplete, $commandAst, $cursorPosition)", "'zk' {",
                   "-like \"$wordToComplete*\"", "Sort-Object -Property ListItemText"):
        if needle not in script:
            fail(f"PowerShell script lacks {needle!r}")
    code = re.sub(r"'(?:[^']|'')*'|\"[^\"]*\"", "", script)
    for open_, close in ("{}", "()", "[]"):
        if code.count(open_) != code.count(close):
            fail(f"PowerShell script has unbalanced {open_}{close}")


def check_zsh(script, path, rows, fish_script):
    listing = re.search(r" -a '(# This list.*?)'\n", fish_script, re.S)
    if listing is None:
        fail("fish script lacks the encoding list")
    elif "\n" + listing.group(1).rstrip() + "\n  )\n" not in script:
        fail("zsh script lacks the encoding list without its final newline")
    if not script.startswith("#compdef zk\n"):
        fail("zsh script does not start with #compdef zk")
    if not have("zsh"):
        return
    status, _, err = run("zsh", "-n", path)
    if status != 0:
        fail(f"zsh -n: {err}")
    env = dict(os.environ, _ZK_COMPLETE_LIST_ARGS="1")
    status, out, err = run("zsh", "-f", "-c", f"source {path}", env=env)
    if status != 0 or err:
        fail(f"zsh listing hook: status {status}, stderr {err!r}")
    names = set()
    for spec in out.splitlines():
        if spec == "+" or re.fullmatch(r"\(?[a-z0-9_-]+\)?", spec):
            continue
        spec = spec.lstrip("!")
        spec = re.sub(r"^\([^)]*\)", "", spec).lstrip("*")
        name = re.match(r"(-[^[=+:]*)", spec)
        if name:
            names.add(name.group(1))
        elif not re.match(r"(\d+|\*)?:", spec):
            fail(f"zsh spec names no option: {spec!r}")
    want = set(flag_names(rows)) | {"--" + alias for row in rows for alias in row["aliases"]}
    if names != want:
        fail(f"zsh specs against the table: missing {sorted(want - names)}, extra {sorted(names - want)}")


ZSH_DRIVER = r"""
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1=''; fpath=($FUNCTIONS \$fpath); autoload -Uz compinit; compinit -u -D; setopt nobeep"
for probe in "$@"; do
  zpty -n -w z "$probe"$'\t'
  sleep 1
  zpty -n -w z $'\C-e'" ZK''END"$'\C-a'"print -r -- "$'\n'
  out=''
  # Keys are read in order, so the marker comes back once completion is done;
  # wait for it patiently on a loaded machine.
  for (( tries = 0; tries < 300; tries++ )); do
    if zpty -r -t z chunk 2>/dev/null; then
      out+=$chunk
      [[ $out == *$'\n'*ZKEND* ]] && break
    else
      sleep 0.1
    fi
  done
  print -r -- "${${(f)out//$'\r'/}[-1]}"
done
zpty -d z
"""


def check_zsh_live(script):
    if not shutil.which("zsh"):
        return
    probes = {
        "zk --generate complete-z": "zk --generate complete-zsh",
        "zk --no-ignore-gl": "zk --no-ignore-global",
        "zk -E utf-16l": "zk -E utf-16le",
        "zk --colors match:fg:mag": "zk --colors match:fg:magenta",
        "zk --sortr mod": "zk --sortr modified",
        "zk --max-dep": "zk --max-depth",
        "zk -i --ignore-ca": "zk -i --ignore-ca",
    }
    home = tempfile.mkdtemp(prefix=f"zk_zsh_{os.getpid()}_")
    try:
        functions = os.path.join(home, "functions")
        os.mkdir(functions)
        with open(os.path.join(functions, "_zk"), "w") as f:
            f.write(script)
        driver = os.path.join(home, "driver.zsh")
        with open(driver, "w") as f:
            f.write(ZSH_DRIVER)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "ZDOTDIR": home,
               "FUNCTIONS": functions, "TERM": "dumb"}
        status, out, err = run("zsh", "-f", driver, *probes, env=env)
        lines = [" ".join(re.sub(r"\x1b\[[0-9;?]*[a-zA-Z]", "", line).split()) for line in out.splitlines()]
        for (probe, want), got in zip(probes.items(), lines + [""] * len(probes)):
            if got != want + " ZKEND":
                fail(f"zsh completing {probe!r}: expected {want!r}, got {got!r} (stderr {err!r})")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    zk, driver = sys.argv[1], sys.argv[2]
    rows = table(driver)
    directory = tempfile.mkdtemp(prefix=f"zk_complete_{os.getpid()}_")
    try:
        scripts, paths = {}, {}
        for shell in ("bash", "zsh", "fish", "powershell"):
            status, out, err = run(zk, "--generate", f"complete-{shell}")
            if status != 0 or err:
                fail(f"zk --generate complete-{shell}: status {status}, stderr {err!r}")
            scripts[shell] = out
            paths[shell] = os.path.join(directory, f"zk.{shell}")
            with open(paths[shell], "w") as f:
                f.write(out)
            for k, line in enumerate(out.split("\n")):
                if line != line.rstrip():
                    fail(f"{shell} script: trailing whitespace on line {k + 1}")
        check_bash(scripts["bash"], paths["bash"], rows)
        check_fish(scripts["fish"], paths["fish"], rows)
        check_powershell(scripts["powershell"], rows)
        check_zsh(scripts["zsh"], paths["zsh"], rows, scripts["fish"])
        check_zsh_live(scripts["zsh"])
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    for failure in FAILURES:
        print("FAIL", failure)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
