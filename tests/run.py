#!/usr/bin/env python3
"""Runs every end-to-end case of the cases_*.py files beside it against a zk
binary and reports each failure with the case, what was expected and what
came.

Usage: run.py ZK [NAME-SUBSTRING]"""

import importlib
import os
import pathlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def main():
    binary = os.path.abspath(sys.argv[1])
    only = sys.argv[2] if len(sys.argv) > 2 else None
    here = pathlib.Path(__file__).parent
    total = failed = 0
    for path in sorted(here.glob("cases_*.py")):
        module = importlib.import_module(path.stem)
        for case in module.CASES:
            if only and only not in case.name:
                continue
            total += 1
            failures = harness.run_case(binary, case)
            if failures:
                failed += 1
                print(f"FAIL {path.stem}: {harness.describe(case)}")
                for failure in failures:
                    print(f"    {failure}")
    print(f"{total - failed} of {total} end-to-end cases passed")
    return 1 if failed or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
