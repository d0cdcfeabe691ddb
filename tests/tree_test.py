#!/usr/bin/env python3
"""zk on generated trees, held against git and against itself.

First the generated git repository is checked as an oracle worth having:
thousands of files, and every source of ignore rules (nested .gitignore
files, info/exclude, the global excludes file) leaving some file out of
git's own listing.

Usage: tree_test.py ZK"""

import os
import shutil
import sys
import tempfile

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


def main():
    zk = os.path.abspath(sys.argv[1])
    del zk  # the comparisons with zk's listing and searches come with the walkers
    work = tempfile.mkdtemp(prefix=f"zk_tree_{os.getpid()}_")
    try:
        repo = os.path.join(work, "repo")
        home = os.path.join(work, "home")
        os.makedirs(repo)
        os.makedirs(home)
        generated_tree.write_git_repository(repo, home)
        check_git_fixture(repo, home)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in FAILURES:
        print(f"FAIL {failure}")
    print(f"{len(FAILURES)} tree checks failed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
