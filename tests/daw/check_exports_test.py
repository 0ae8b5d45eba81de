#!/usr/bin/env python3
"""The DAW test's export comparison on made-up exports: a host that moves the whole chord by
what its latencies explain (0 or 16 samples either way, or the session's output latency later)
passes; anything the plug-in itself changes, its timing included, fails."""
import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_exports  # noqa: E402

RATE = 48000
START = int(check_exports.CHORD_START_S * RATE)


def export(shift=0, length=RATE):
    """A chord-like tone from START + shift for half a second, silence around it; like a voice,
    its first sample is zero."""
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
    def check(self, result, expected):
        if expected is None:
            self.assertIsNone(result)
        else:
            self.assertIsNotNone(result)
            self.assertIn(expected, result)

    def test_table(self):
        first = export()
        # (what, the other export, the latency the session reports, what the comparison says)
        cases = [
            ("the same export", export(), None, None),
            ("moved 16 samples later by the host", export(16), None, None),
            ("moved 16 samples earlier by the host (the first was the later one)", export(-16), None, None),
            ("moved 256 samples earlier by the host, the session's latency", export(-256), 256, None),
            ("moved 272 samples later by the host, the session's latency", export(272), 272, None),
            ("272 later: the first 16 samples early, this one the session's latency late", export(272), 256, None),
            ("32 later: the first 16 samples early, this one 16 late", export(32), None, None),
            ("moved 256 samples with no latency reported", export(-256), None, "starts its chord"),
            ("moved 300 samples where the session reports 256", export(300), 256, "starts its chord"),
            ("moved 48 samples", export(48), None, "starts its chord"),
            ("a block of 512 samples late", export(512), 256, "starts its chord"),
            ("a block of 1,024 samples late", export(1024), 256, "starts its chord"),
            ("1,000 samples early", export(-1000), 256, "starts its chord"),
            ("one sample late", export(1), None, "starts its chord"),
            ("one sample changed by the plug-in", changed(export(), START + 1000, 0.01), None, "differs"),
            ("moved and one sample changed", changed(export(16), START + 16 + 1000, 0.01), None, "differs"),
            ("moved further than any host latency", export(5000), 256, "starts its chord"),
            ("silent", [0.0] * RATE, None, "is silent"),
            ("moved earlier, with a sound at its end that has no match in the first",
             changed(export(-256), RATE - 5, 0.5), 256, "leaves out"),
            ("shorter, its chord cut", export()[: START + 100], None, "leaves out"),
        ]
        for name, other, latency, expected in cases:
            with self.subTest(name):
                self.check(check_exports.compare(first, other, latency), expected)

    def test_placement_table(self):
        # Every export, the first included, holds its chord where it was played, give or take
        # the host's shifts: a plug-in that plays every note-on a block late moves every export
        # alike, which lining the exports up with each other cannot see.
        cases = [
            ("where it was played", export(), None, None),
            ("16 samples later", export(16), None, None),
            ("16 samples earlier", export(-16), None, None),
            ("the session's latency later", export(256), 256, None),
            ("the session's latency later with no latency reported", export(256), None, "starts its chord"),
            ("the session's latency early", export(-256), 256, "starts its chord"),
            ("32 samples late", export(32), 256, "starts its chord"),
            ("a block of 512 samples late", export(512), 256, "starts its chord"),
            ("a block of 1,024 samples late", export(1024), 256, "starts its chord"),
            ("1,000 samples early", export(-1000), 256, "starts its chord"),
            ("a block of 64 samples late", export(64), 256, "starts its chord"),
            ("silent", [0.0] * RATE, 256, "is silent"),
        ]
        for name, samples, latency, expected in cases:
            with self.subTest(name):
                self.check(check_exports.placement(samples, RATE, latency), expected)


if __name__ == "__main__":
    unittest.main()
