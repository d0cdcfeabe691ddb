#!/usr/bin/env python3
"""zk on generated trees, held against git and against itself.

- The generated git repository is first checked as an oracle worth having
  (thousands of files; nested .gitignore files, info/exclude and the global
  excludes file each leave some file out of git's listing); then zk's
  listing of it, hidden files included and .git/ left out, must equal
  git's without symbolic links, on one thread and on several.
- On the search tree (nested ignore files, hidden directories), one thread
  and several give equal sets of listed files and of counts; each file's
  lines come together, in standard and heading output; the separator
  stands only between printed files and before the summary; a reader that
  leaves early ends the search quietly with 0; -q stops early and prints
  nothing; the --stats and --json summaries total the per-file figures.
- A listing into a reader that stops reading: memory stays bounded, the
  walk waits, and it ends quietly once the reader goes.

Usage: tree_test.py ZK [--no-memory]   (--no-memory under ThreadSanitizer,
whose own memory use hides the bound)"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_tree  # noqa: E402

FAILURES = []


def check(condition, text):
    if not condition:
        FAILURES.append(text)


def check_git_fixture(root, home):
    listed = set(generated_tree.git_listing(root, home))
    check(len(listed) >= 1500, f"git lists only {len(listed)} files of the generated repository")
    on_disk = set()
    for directory, subdirs, files in os.walk(root):
        if os.path.relpath(directory, root).split(os.sep)[0] == ".git":
            continue
        for name in files:
            path = os.path.relpath(os.path.join(directory, name), root)
            if not os.path.islink(os.path.join(root, path)):
                on_disk.add(path)
    left_out = on_disk - listed
    check(listed <= on_disk, f"git lists files that are not there: {sorted(listed - on_disk)[:5]}")
    by_global = [p for p in left_out if p.endswith(".glob")]
    by_info_exclude = [p for p in left_out if p.endswith(".secret")]
    top_rules = (".o", ".glob", ".secret")
    by_nested = [p for p in left_out
                 if not p.endswith(top_rules) and p not in ("local.txt", "only-top.txt") and "logs" not in p]
    check(by_global, "the global excludes file leaves nothing out")
    check(by_info_exclude, "info/exclude leaves nothing out")
    check(by_nested, "the nested .gitignore files leave nothing out")


THREADS = [1, 2, 4, 8]


def run_zk(zk, args, cwd, env=None, stdin=subprocess.DEVNULL):
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": cwd}
    for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"):
        if key in os.environ:
            environment[key] = os.environ[key]
    environment.update(env or {})
    return subprocess.run([zk] + args, cwd=cwd, env=environment, stdin=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)


def zk_ok(zk, args, cwd, env=None, status=0):
    """zk's standard output, after checking its status and empty stderr."""
    result = run_zk(zk, args, cwd, env)
    check(result.returncode == status and not result.stderr,
          f"zk {' '.join(args)}: expected status {status} and no message, got {result.returncode} and:\n"
          + result.stderr[:20000].decode("utf-8", "replace"))
    return result.stdout


def check_git_listing(zk, root, home, env=None, label=""):
    """zk's listing of `root` (the repository or a directory below its top)
    equals git's listing run there."""
    expected = generated_tree.git_listing(root, home, env)
    environment = generated_tree.git_environment(home)
    environment.update(env or {})
    for threads in (1, 4):
        out = zk_ok(zk, ["--files", "--hidden", "--null", f"-j{threads}"], root, environment)
        listed = sorted(os.fsdecode(p) for p in out.split(b"\0")
                        if p and p != b".git" and not p.startswith(b".git/"))
        if listed != expected:
            only_zk = sorted(set(listed) - set(expected))
            only_git = sorted(set(expected) - set(listed))
            check(False, f"zk --files --hidden -j{threads}{label} differs from git ls-files: {len(only_zk)} only in "
                         f"zk (e.g. {only_zk[:5]}), {len(only_git)} only in git (e.g. {only_git[:5]})")


def check_git_listing_below_the_top(zk, root, home):
    """Run from a directory below the top, zk lists what git lists there: the
    global excludes file's anchored rules hold at the top, and a relative
    core.excludesFile names a file at the top."""
    subdirs = sorted(d for d in os.listdir(root)
                     if d != ".git" and os.path.isdir(os.path.join(root, d))
                     and os.path.exists(os.path.join(root, d, "notes.md")))
    check(subdirs, "no directory below the top of the generated repository holds notes.md")
    if not subdirs:
        return
    below = os.path.join(root, subdirs[0])
    check("notes.md" not in generated_tree.git_listing(below, home),
          f"git lists {subdirs[0]}/notes.md, which the global excludes file anchors at the top")
    check_git_listing(zk, below, home, label=f" in {subdirs[0]}")
    with open(os.path.join(home, "global-excludes"), "rb") as f:
        rules = f.read()
    with open(os.path.join(root, "top-excludes"), "wb") as f:
        f.write(rules)
    relative_config = os.path.join(home, "gitconfig-relative")
    with open(relative_config, "w") as f:
        f.write("[core]\n\texcludesFile = top-excludes\n")
    env = {"GIT_CONFIG_GLOBAL": relative_config}
    check_git_listing(zk, root, home, env, label=" with a relative core.excludesFile")
    check_git_listing(zk, below, home, env, label=f" in {subdirs[0]} with a relative core.excludesFile")
    os.remove(os.path.join(root, "top-excludes"))


def check_global_excludes_outside_a_repository(zk, work):
    """Outside any repository (--no-require-git), the global excludes
    file's anchored rules hold at the current directory, and a relative
    core.excludesFile is found there."""
    top = os.path.join(work, "plain")
    for path in ("b.g1", "c.g1", "d/b.g1", "d/c.g1", "d/excludes"):
        os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
        with open(os.path.join(top, path), "w") as f:
            f.write("/b.g1\n" if path.endswith("excludes") else "x\n")
    config = os.path.join(work, "plain-gitconfig")
    with open(config, "w") as f:
        f.write("[core]\n\texcludesFile = excludes\n")
    env = {"GIT_CONFIG_GLOBAL": config, "GIT_CONFIG_SYSTEM": os.devnull, "XDG_CONFIG_HOME": work,
           "GIT_CEILING_DIRECTORIES": work}
    out = zk_ok(zk, ["--files", "--sort", "path", "--no-require-git"], os.path.join(top, "d"), env)
    check(out == b"c.g1\nexcludes\n", f"outside a repository, zk --files --no-require-git in d/ gave {out!r}")


def lines_of(data):
    return data.decode("utf-8", "surrogateescape").splitlines()


def path_of(line):
    """The path of a standard output line "path:N:text" or context "path-N-text"."""
    match = re.match(r"^(.*?)[:-](\d+)[:-]", line)
    return match.group(1) if match else None


def check_contiguous(name, lines):
    """Each path's lines form one run."""
    finished = set()
    current = None
    for line in lines:
        path = path_of(line)
        if path is None or path == current:
            continue
        check(path not in finished, f"{name}: the lines of {path} are split by another file's")
        if current is not None:
            finished.add(current)
        current = path
        if path in finished:
            break


def check_search_tree(zk, root):
    listings = {t: sorted(lines_of(zk_ok(zk, ["--files", f"-j{t}"], root))) for t in THREADS}
    for t in THREADS[1:]:
        check(listings[t] == listings[1], f"--files with -j{t} lists other files than with -j1")
    listed = listings[1]
    check(listed and not any(p.startswith("./") for p in listed), "--files lists nothing, or paths with ./")
    for hidden_or_ignored in ("top-only.txt", "sub/drop.log", "build/out.txt", ".hidden/inside.txt"):
        check(hidden_or_ignored not in listed, f"--files lists {hidden_or_ignored}")
    for kept in ("sub/top-only.txt", "sub/keep.log", "sub/deep/kept.tmp"):
        check(kept in listed, f"--files does not list {kept}")

    # Counts: equal across thread counts, and equal to counting by hand.
    expected_counts = {}
    for path in listed:
        with open(os.path.join(root, path), "rb") as f:
            count = sum(1 for line in f if b"needle" in line)
        if count:
            expected_counts[path] = count
    for t in THREADS:
        counts = {}
        for line in lines_of(zk_ok(zk, ["-c", "needle", f"-j{t}"], root)):
            path, _, count = line.rpartition(":")
            counts[path] = int(count)
        check(counts == expected_counts, f"-c needle -j{t} gives other counts than counting by hand: "
                                         f"{sorted(set(counts.items()) ^ set(expected_counts.items()))[:5]}")

    # Standard output: the same lines, each file's together.
    serial = lines_of(zk_ok(zk, ["-n", "needle", "-j1"], root))
    for t in THREADS[1:]:
        parallel = lines_of(zk_ok(zk, ["-n", "needle", f"-j{t}"], root))
        check(sorted(parallel) == sorted(serial), f"-n needle -j{t} prints other lines than -j1")
        check_contiguous(f"-n needle -j{t}", parallel)

    # Heading output: blocks of one file each, between empty lines.
    def blocks(data):
        text = data.decode("utf-8", "surrogateescape")
        check(not text.startswith("\n") and not text.endswith("\n\n"), "heading output starts or ends empty")
        return sorted(text.strip("\n").split("\n\n"))
    serial_blocks = blocks(zk_ok(zk, ["--heading", "-n", "needle", "-j1"], root))
    check(len(serial_blocks) == len(expected_counts), "--heading -j1 gives not one block per matching file")
    for t in THREADS[1:]:
        check(blocks(zk_ok(zk, ["--heading", "-n", "needle", f"-j{t}"], root)) == serial_blocks,
              f"--heading -j{t} gives other blocks than -j1")

    # Separators: with context, "--" only between printed files (and context
    # groups), never first or last, never twice in a row; with --stats also
    # once before the summary.
    for args in (["-C1", "needle"], ["-C1", "--stats", "needle"]):
        out = lines_of(zk_ok(zk, args + ["-j4"], root))
        body = out
        if "--stats" in args:
            body = out[:out.index("")]
            check(body and body[-1] == "--", "-C1 --stats -j4: no separator before the summary")
            body = body[:-1]
        check(body and body[0] != "--" and body[-1] != "--",
              f"{' '.join(args)} -j4: a separator before the first or after the last file")
        check(all(not (a == "--" and b == "--") for a, b in zip(body, body[1:])),
              f"{' '.join(args)} -j4: two separators in a row")

    # A reader that leaves after one line.
    for t in (2, 8):
        process = subprocess.Popen([zk, "-n", "e", f"-j{t}"], cwd=root, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        process.stdout.readline()
        process.stdout.close()
        stderr = process.stderr.read()
        status = process.wait(timeout=60)
        check(status == 0 and not stderr, f"-n e -j{t} | head -1: status {status}, stderr {stderr[:200]!r}")

    # -q: nothing printed, status 0, and the walk stops early: a
    # preprocessor that notes each file it is run for sees few of them.
    log = os.path.join(root, "..", "pre.log")
    pre = os.path.join(root, "..", "pre.sh")
    with open(pre, "w") as f:
        f.write(f'#!/bin/sh\necho "$1" >> {log}\necho needle\n')
    os.chmod(pre, 0o755)
    for t in (2, 4):
        if os.path.exists(log):
            os.remove(log)
        check(zk_ok(zk, ["-q", "--pre", pre, "needle", f"-j{t}"], root) == b"", f"-q -j{t} printed something")
        with open(log) as f:
            ran = len(f.readlines())
        check(ran < len(listed) // 4, f"-q -j{t} searched {ran} of {len(listed)} files; it should stop early")
    check(zk_ok(zk, ["-q", "no such words here", "-j4"], root, status=1) == b"", "-q without a match printed")

    # --stats totals: the same figures on every thread count (times aside),
    # matched lines as counted by hand.
    def stats_figures(args):
        out = lines_of(zk_ok(zk, args, root))
        figures = {}
        if "" not in out:
            check(False, f"zk {' '.join(args)} printed no summary")
            return figures
        for line in out[out.index("") + 1:]:
            match = re.match(r"^(\d+) (matched lines|files contained matches|files searched|bytes printed|"
                             r"bytes searched|matches)$", line)
            if match:
                figures[match.group(2)] = int(match.group(1))
        return figures
    serial_stats = stats_figures(["--stats", "needle", "-j1"])
    check(serial_stats.get("matched lines") == sum(expected_counts.values()),
          f"--stats -j1 matched lines {serial_stats.get('matched lines')}, counted "
          f"{sum(expected_counts.values())}")
    check(serial_stats.get("files contained matches") == len(expected_counts), "--stats: files with matches")
    for t in THREADS[1:]:
        check(stats_figures(["--stats", "needle", f"-j{t}"]) == serial_stats,
              f"--stats -j{t} totals differ from -j1")

    # --json: the summary totals every file's "end" figures.
    for t in (1, 4):
        messages = [json.loads(line) for line in lines_of(zk_ok(zk, ["--json", "needle", f"-j{t}"], root))]
        ends = [m["data"]["stats"] for m in messages if m["type"] == "end"]
        summary = [m["data"]["stats"] for m in messages if m["type"] == "summary"]
        check(len(summary) == 1 and messages[-1]["type"] == "summary", f"--json -j{t}: no single summary last")
        if len(summary) == 1:
            for key in ("searches", "searches_with_match", "bytes_searched", "bytes_printed", "matched_lines",
                        "matches"):
                check(summary[0][key] == sum(e[key] for e in ends),
                      f"--json -j{t}: summary {key} {summary[0][key]} is not the sum of the files' figures")
            check(summary[0]["matched_lines"] == sum(expected_counts.values()), f"--json -j{t}: matched lines")


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def stuck_listing(zk, root):
    """Runs zk --files into a pipe nobody reads; once it is stuck, its
    resident memory in KiB; then lets the reader go and checks the end."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen([zk, "--files", "-j4"], cwd=root, stdout=write_end, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL)
    os.close(write_end)
    # Stuck means: alive, and memory no longer growing.
    previous, rss = -1, 0
    for _ in range(100):
        time.sleep(0.2)
        rss = rss_kib(process.pid)
        if process.poll() is not None or rss == previous:
            break
        previous = rss
    waiting = process.poll() is None
    os.close(read_end)
    stderr = process.stderr.read()
    status = process.wait(timeout=60)
    check(waiting, "zk --files into a pipe nobody reads ended instead of waiting")
    check(status == 0 and not stderr, f"zk --files whose reader went: status {status}, stderr {stderr[:200]!r}")
    return rss


def check_bounded_listing(zk, work, measure_memory):
    sizes = (6000, 60000)
    rss = []
    for size in sizes:
        root = os.path.join(work, f"many{size}")
        for n in range(size):
            directory = os.path.join(root, f"d{n // 500:03d}")
            if n % 500 == 0:
                os.makedirs(directory)
            open(os.path.join(directory, f"file-with-a-longer-name-{n:06d}.txt"), "w").close()
        rss.append(stuck_listing(zk, root))
        shutil.rmtree(root, ignore_errors=True)
    if measure_memory:
        # Bounded, at most two channels' worth of paths wait (the queue and the
        # printer's batch), a few MiB; unbounded, the 54,000 more paths
        # queued take some 70 MiB in the sanitizer build.
        print(f"stuck listings: {rss[0]} KiB for {sizes[0]} files, {rss[1]} KiB for {sizes[1]}")
        check(rss[1] - rss[0] < 16384, f"a stuck listing of {sizes[1]} files holds {rss[1] - rss[0]} KiB more "
                                      f"than one of {sizes[0]}; the queue should be bounded")


def main():
    zk = os.path.abspath(sys.argv[1])
    measure_memory = "--no-memory" not in sys.argv[2:]
    work = tempfile.mkdtemp(prefix=f"zk_tree_{os.getpid()}_")
    try:
        repo = os.path.join(work, "repo")
        home = os.path.join(work, "home")
        os.makedirs(repo)
        os.makedirs(home)
        generated_tree.write_git_repository(repo, home)
        check_git_fixture(repo, home)
        check_git_listing(zk, repo, home)
        check_git_listing_below_the_top(zk, repo, home)
        check_global_excludes_outside_a_repository(zk, work)
        tree = os.path.join(work, "tree")
        os.makedirs(tree)
        generated_tree.write_search_tree(tree)
        check_search_tree(zk, tree)
        check_bounded_listing(zk, work, measure_memory)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in FAILURES:
        print(f"FAIL {failure}")
    print(f"{len(FAILURES)} tree checks failed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
