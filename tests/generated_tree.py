"""Generated directory trees for the tests of walking, searching and
listing on many threads.

`write_search_tree` makes a tree of a few hundred small text files under
nested ignore files (.gitignore inside a repository marked by .git, .ignore),
hidden files and hidden directories, some files mentioning the word
"needle" a known number of times.

`write_git_repository` makes a git repository of a few thousand files whose
ignore rules come from every place git reads them: nested .gitignore files
(negations, directory-only rules, anchored rules, "**", classes), the
repository's info/exclude and a global excludes file named by the git
configuration file that `git_environment` points GIT_CONFIG_GLOBAL at.
Nothing is added to the index and there is no nested repository, so
`git ls-files -co --exclude-standard` lists exactly the files a walk with
the same rules keeps. A few symbolic links are made too (git lists them; a
walk that does not follow links does not).

Both are deterministic for a given seed."""

import os
import random
import subprocess

WORDS = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india", "juliet"]
NEEDLE = "needle"


def _write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode() if isinstance(text, str) else text)


def _lines(rng, count, needles):
    """`count` lines of words, `needles` of them holding the needle."""
    lines = []
    marked = set(rng.sample(range(count), min(needles, count)))
    for i in range(count):
        words = [rng.choice(WORDS) for _ in range(rng.randint(1, 8))]
        if i in marked:
            words.insert(rng.randint(0, len(words)), NEEDLE)
        lines.append(" ".join(words))
    return "".join(line + "\n" for line in lines)


def write_search_tree(root, seed=1, files=400):
    """Writes the search tree under `root` (which must exist)."""
    rng = random.Random(seed)
    os.makedirs(os.path.join(root, ".git"), exist_ok=True)
    _write(os.path.join(root, ".gitignore"), "*.log\nbuild/\n/top-only.txt\n")
    _write(os.path.join(root, ".ignore"), "*.tmp\n")
    _write(os.path.join(root, "top-only.txt"), NEEDLE + " ignored at the top\n")
    _write(os.path.join(root, "sub", "top-only.txt"), NEEDLE + " kept below the top\n")
    _write(os.path.join(root, "sub", ".gitignore"), "!keep.log\n*.dat\n")
    _write(os.path.join(root, "sub", "keep.log"), NEEDLE + " kept by a negation\n")
    _write(os.path.join(root, "sub", "drop.log"), NEEDLE + " ignored from above\n")
    _write(os.path.join(root, "sub", "deep", ".ignore"), "!*.tmp\n")
    _write(os.path.join(root, "sub", "deep", "kept.tmp"), NEEDLE + " kept by a nearer .ignore\n")
    _write(os.path.join(root, "build", "out.txt"), NEEDLE + " in an ignored directory\n")
    _write(os.path.join(root, ".hidden", "inside.txt"), NEEDLE + " in a hidden directory\n")
    _write(os.path.join(root, ".dotfile"), NEEDLE + " in a hidden file\n")
    directories = ["", "a", "a/b", "a/b/c", "a/.dot", "d", "d/e", "sub", "sub/deep", "f g", "h/i/j/k"]
    extensions = [".txt", ".txt", ".txt", ".rs", ".c", ".log", ".tmp", ".dat"]
    for n in range(files):
        directory = rng.choice(directories)
        name = f"file{n:04d}{rng.choice(extensions)}"
        needles = rng.choice([0, 0, 0, 1, 2, 5])
        _write(os.path.join(root, directory, name), _lines(rng, rng.randint(1, 30), needles))


def git_environment(home):
    """The environment under which git and zk see the same configuration:
    only the global file in `home` (which holds the excludes setting), no
    system file, nothing of the user's own."""
    return {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "GIT_CONFIG_GLOBAL": os.path.join(home, "gitconfig"),
        "GIT_CONFIG_SYSTEM": os.devnull,
        "GIT_CONFIG_NOSYSTEM": "1",
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
    }


# Rules of the nested .gitignore files; each directory draws a few.
NESTED_RULES = [
    "*.o", "*.tmp", "!keep.tmp", "cache/", "/local.txt", "**/gen/*.c", "[ab]*.bak", "data?.csv",
    "!important.o", "logs/**", "*.swp", "scratch", "!/scratch", "out/", "*~", "node_modules/",
    "doc/**/*.html", "#not a rule", "", "\\#hash.txt", "*.min.*", "!*.min.css",
]
NAMES = ["main.c", "util.c", "keep.tmp", "x.tmp", "a.o", "important.o", "local.txt", "abc.bak", "c.bak",
         "data1.csv", "data10.csv", "notes.md", "scratch", "page.html", "#hash.txt", "app.min.js",
         "app.min.css", "README", "file with space.txt", "\u00e9t\u00e9.txt", "backup~", "x.swp",
         "y.secret", "z.glob", ".hidden.txt"]
SUBDIRS = ["src", "gen", "cache", "logs", "out", "doc", "doc/api", "node_modules", "scratch.d", "lib", ".conf",
           "deep/er/still"]


def write_git_repository(root, home, seed=1, target_files=3000):
    """Writes the repository under `root` and the global configuration under
    `home` (both must exist); returns how many files were written."""
    rng = random.Random(seed)
    subprocess.run(["git", "init", "-q", root], check=True, env=git_environment(home),
                   stdout=subprocess.DEVNULL)
    global_excludes = os.path.join(home, "global-excludes")
    _write(os.path.join(home, "gitconfig"), f"[core]\n\texcludesFile = {global_excludes}\n")
    # Anchored rules hold at the top of the repository, wherever git or zk runs.
    _write(global_excludes, "*.glob\n.DS_Store\n/README\n/*/notes.md\n")
    _write(os.path.join(root, ".git", "info", "exclude"), "# local rules\n*.secret\n/only-top.txt\n")
    _write(os.path.join(root, ".gitignore"), "*.o\n!important.o\nlogs/\n/local.txt\n")

    written = 0
    pending = [("", 0)]
    while written < target_files:
        if not pending:
            pending.append((f"extra{written}", 0))
        directory, depth = pending.pop(0)
        full = os.path.join(root, directory)
        os.makedirs(full, exist_ok=True)
        if directory and rng.random() < 0.5:
            rules = rng.sample(NESTED_RULES, rng.randint(1, 5))
            _write(os.path.join(full, ".gitignore"), "".join(rule + "\n" for rule in rules))
        for name in rng.sample(NAMES, rng.randint(5, len(NAMES))):
            _write(os.path.join(full, name), rng.choice(WORDS) + "\n")
            written += 1
        _write(os.path.join(full, "only-top.txt"), "x\n")
        written += 1
        if depth < 4:
            for sub in rng.sample(SUBDIRS, rng.randint(1, 4)):
                pending.append((os.path.join(directory, sub), depth + 1))
        if rng.random() < 0.05:
            os.symlink("README", os.path.join(full, "link-to-readme"))
        if rng.random() < 0.02 and directory:
            os.symlink(".", os.path.join(full, "link-to-here"))
    return written


def git_listing(root, home, env=None):
    """What git lists of the repository, or of the directory `root` below its
    top: `git ls-files -z -co --exclude-standard` run in `root`, as a sorted
    list of paths relative to `root`, symbolic links left out."""
    environment = git_environment(home)
    environment.update(env or {})
    out = subprocess.run(["git", "ls-files", "-z", "-co", "--exclude-standard"], check=True, cwd=root,
                         env=environment, stdout=subprocess.PIPE).stdout
    paths = [os.fsdecode(p) for p in out.split(b"\0") if p]
    return sorted(p for p in paths if not os.path.islink(os.path.join(root, p)))
