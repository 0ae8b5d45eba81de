#!/usr/bin/env python3
"""The DAW test's export comparison on made-up exports: a host that moves the whole chord a
few samples passes, anything the plug-in itself changes fails."""
import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_exports  # noqa: E402

RATE = 48000
START = int(check_exports.CHORD_START_S * RATE)


def export(shift=0, length=RATE):
    """A chord-like tone from START + shift for half a second, silence around it."""
    out = [0.0] * length
    for i in range(RATE // 2):
        t = i / RATE
        out[START + shift + i] = 0.2 * sum(math.sin(2 * math.pi * hz * t) for hz in (130.8, 196.0, 261.6))
    return out


def changed(samples, at, by):
    samples = list(samples)
    samples[at] += by
    return samples


class CompareExports(unittest.TestCase):
    def test_table(self):
        first = export()
        cases = [
            ("the same export", export(), None),
            ("moved 16 samples later by the host", export(16), None),
            ("moved 256 samples earlier by the host", export(-256), None),
            ("one sample changed by the plug-in", changed(export(), START + 1000, 0.01), "differs"),
            ("moved and one sample changed", changed(export(16), START + 16 + 1000, 0.01), "differs"),
            ("moved further than any host latency", export(5000), "starts its chord"),
            ("silent", [0.0] * RATE, "is silent"),
            ("moved earlier, with a sound at its end that has no match in the first",
             changed(export(-256), RATE - 5, 0.5), "leaves out"),
            ("shorter, its chord cut", export()[: START + 100], "leaves out"),
        ]
        for name, other, expected in cases:
            with self.subTest(name):
                result = check_exports.compare(first, other)
                if expected is None:
                    self.assertIsNone(result)
                else:
                    self.assertIsNotNone(result)
                    self.assertIn(expected, result)


if __name__ == "__main__":
    unittest.main()
