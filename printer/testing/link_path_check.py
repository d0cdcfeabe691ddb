#!/usr/bin/env python3
"""Prints the expected link path of each path in a file, one per line.

Each input line is a path, hex-encoded; each output line is
urllib.parse.quote(os.path.realpath(path), safe="/-._~:") for it, or "-" when
the path does not exist. The printer tests compare their link paths of ASCII
names with this.
"""
import os
import sys
import urllib.parse


def main():
    with open(sys.argv[1], encoding="ascii") as f:
        for line in f:
            path = bytes.fromhex(line.strip()).decode("ascii")
            if not os.path.exists(path):
                print("-")
                continue
            print(urllib.parse.quote(os.path.realpath(path), safe="/-._~:"))


if __name__ == "__main__":
    main()
