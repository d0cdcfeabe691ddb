#!/usr/bin/env python3
"""Checks the JSON writer's output against Python's json module.

Reads a case file written by the printer tests; each line is one case:
  J <value> <compact> <indented>   a value in the token form below, and the
                                   writer's two layouts, hex-encoded UTF-8
  H <secs> <nanos> <human>         a duration and the writer's "human" text
Token form of a value, prefix order, tokens separated by commas: n (null),
u<decimal>, s<hex UTF-8>, a<count> then the elements, o<count> then for
each member k<hex UTF-8> and the value.
Prints one line per failing case (expected, got, input) and exits 1 if any.
"""
import json
import sys


def build(tokens, pos):
    token = tokens[pos]
    kind, rest = token[0], token[1:]
    if kind == "n":
        return None, pos + 1
    if kind == "u":
        return int(rest), pos + 1
    if kind == "s":
        return bytes.fromhex(rest).decode("utf-8"), pos + 1
    if kind == "a":
        items, pos = [], pos + 1
        for _ in range(int(rest)):
            item, pos = build(tokens, pos)
            items.append(item)
        return items, pos
    if kind == "o":
        members, pos = [], pos + 1
        for _ in range(int(rest)):
            assert tokens[pos][0] == "k", tokens[pos]
            key = bytes.fromhex(tokens[pos][1:]).decode("utf-8")
            value, pos = build(tokens, pos + 1)
            members.append((key, value))
        return Ordered(members), pos
    raise ValueError("bad token " + token)


class Ordered(dict):
    """A dict that remembers its member list, so order is compared too."""

    def __init__(self, members):
        super().__init__(members)
        self.members = members


def pairs_hook(members):
    return Ordered(members)


def same(a, b):
    if isinstance(a, Ordered) or isinstance(b, Ordered):
        if not (isinstance(a, Ordered) and isinstance(b, Ordered)):
            return False
        if [k for k, _ in a.members] != [k for k, _ in b.members]:
            return False
        return all(same(x, y) for (_, x), (_, y) in zip(a.members, b.members))
    if isinstance(a, list) or isinstance(b, list):
        return isinstance(a, list) and isinstance(b, list) and len(a) == len(b) and all(
            same(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


def main():
    failures = 0
    cases = 0
    with open(sys.argv[1], encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            cases += 1
            if fields[0] == "J":
                value, end = build(fields[1].split(","), 0)
                assert end == len(fields[1].split(","))
                compact = bytes.fromhex(fields[2]).decode("utf-8")
                indented = bytes.fromhex(fields[3]).decode("utf-8")
                want_compact = json.dumps(value, separators=(",", ":"), ensure_ascii=False)
                want_indented = json.dumps(value, indent=2, ensure_ascii=False)
                if compact != want_compact:
                    failures += 1
                    print(f"case {number}: compact: expected {want_compact!r}, got {compact!r}")
                if indented != want_indented:
                    failures += 1
                    print(f"case {number}: indented: expected {want_indented!r}, got {indented!r}")
                for layout, text in (("compact", compact), ("indented", indented)):
                    parsed = json.loads(text, object_pairs_hook=pairs_hook)
                    if not same(parsed, value):
                        failures += 1
                        print(f"case {number}: {layout} parses to {parsed!r}, expected {value!r}")
            elif fields[0] == "H":
                secs, nanos, human = int(fields[1]), int(fields[2]), fields[3]
                want = "%.6f" % (secs + nanos / 1e9) + "s"
                if human != want:
                    failures += 1
                    print(f"case {number}: human of {secs}s {nanos}ns: expected {want!r}, got {human!r}")
            else:
                raise ValueError("bad case line " + line)
    print(f"{cases} cases, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
