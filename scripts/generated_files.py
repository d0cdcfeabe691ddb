"""What the table generators share: fetching their npm package, and writing
(or with --check, comparing) the files they generate.

Each generator keeps its own reading of the package and its own output
texts; it imports this module from scripts/ at the top of the tree."""

import os
import subprocess
import sys


def fetch_package(package, folder):
    """Runs `npm pack package` into `folder` and returns the tarball's path."""
    result = subprocess.run(
        ["npm", "pack", package, "--pack-destination", folder, "--silent"],
        check=True, capture_output=True, text=True)
    name = result.stdout.strip().splitlines()[-1]
    return os.path.join(folder, name)


def write_outputs(generator, folder, outputs, check):
    """Writes each {name: text} of `outputs` into `folder` where it differs
    from what is there; with `check`, writes nothing and exits with the list
    of the files that differ. `generator` is the generator's own path, for
    the closing line."""
    stale = []
    for name, text in outputs.items():
        path = os.path.join(folder, name)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == text:
            continue
        stale.append(name)
        if not check:
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
    if check and stale:
        sys.exit("out of date: " + ", ".join(stale))
    print("%s: %d files %s" % (os.path.basename(generator), len(stale),
                               "differ" if check else "written"))
