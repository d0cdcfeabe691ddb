#!/usr/bin/env python3
"""Unit tests of the table generator's pure pieces: loose matching, maximal
runs, alias tables and the C++ layout. Run by ctest; needs no network."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402


class Normalize(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("Greek", "greek"), ("Is_Greek", "greek"), ("IS_greek", "greek"),
            ("iS Greek", "greek"), ("Script_Extensions", "scriptextensions"),
            ("1.1", "1.1"), ("isc", "isc"), ("is", ""), ("i", "i"), ("ISC", "isc"),
            ("Is_C", "isc"), ("c", "c"), ("Gr\u00ebek", "grek"), ("L-u_ _", "lu"),
            ("\u00e9", ""), ("V16_0", "v160"),
        ]
        for text, want in cases:
            self.assertEqual(generate.normalize(text), want, text)


class Runs(unittest.TestCase):
    def test_maximal_runs(self):
        self.assertEqual(generate.runs([]), [])
        self.assertEqual(generate.runs([5, 3, 4, 9, 10, 0]), [(0, 0), (3, 5), (9, 10)])
        # Raw runs: nothing is special about the surrogate block.
        points = list(range(0xD7F0, 0xE010))
        self.assertEqual(generate.runs(points), [(0xD7F0, 0xE00F)])


class AliasTable(unittest.TestCase):
    def test_sorted_by_bytes_and_merged(self):
        table = generate.alias_table([("b", "B"), ("a", "A"), ("ab", "A"), ("a", "A")], "t")
        self.assertEqual(table, [("a", "A"), ("ab", "A"), ("b", "B")])

    def test_conflict_refused(self):
        with self.assertRaises(generate.DataError):
            generate.alias_table([("a", "A"), ("a", "B")], "t")


class Layout(unittest.TestCase):
    def test_identifier(self):
        self.assertEqual(generate.identifier("age_V1_1"), "kAgeV11")
        self.assertEqual(generate.identifier("script_Old_Italic"), "kScriptOldItalic")

    def test_wrap_keeps_width(self):
        items = ["{0x%X, 0x%X}," % (i, i + 1) for i in range(0x10000, 0x10100)]
        text = generate.wrap(items)
        self.assertTrue(all(len(line) <= 100 for line in text.splitlines()))
        self.assertEqual(text.replace("\n", " ").split(), " ".join(items).split())

    def test_pool_shares_equal_runs(self):
        pool = generate.RangePool()
        a = pool.array("x_A", [(1, 2)])
        b = pool.array("x_B", [(1, 2)])
        c = pool.array("x_C", [(3, 4)])
        self.assertEqual(a, b)
        self.assertNotEqual(a, c)
        self.assertEqual(pool.definitions().count("constexpr CodepointRange"), 2)


if __name__ == "__main__":
    unittest.main()
