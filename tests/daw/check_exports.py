#!/usr/bin/env python3
"""Checks the DAW test's exports: finite, audible, the chord's pitches, and identical runs.

Ardour sometimes places a track's timeline a few samples apart from one process to the next
(its output latency is settled while the export starts: 16 samples apart has been seen), so
the chord can start a little earlier or later in one export. Each export is compared with the
first from its own chord onset on: the plug-in's sound must be the same sample for sample, and
the onset may move only by that small amount.

Usage: check_exports.py FIRST.wav OTHER.wav [...]"""
import array
import math
import sys
import wave

CHORD_HZ = [440.0 * 2 ** ((n - 69) / 12) for n in (48, 55, 60, 64)]
CHORD_START_S = 0.1
QUIET = 2.0 / 32768.0  # two steps of 16-bit PCM
MOST_HOST_SHIFT = 1024  # samples: more than any latency Ardour settles on here


def read_left(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: expected 16-bit PCM")
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        data = array.array("h", w.readframes(frames))
    return rate, [v / 32768.0 for v in data[::channels]]


def onset(samples):
    """The first sample above two steps of 16-bit PCM, or None for a silent export."""
    return next((i for i, x in enumerate(samples) if abs(x) > QUIET), None)


def compare(first, other):
    """How other differs from first once both are lined up at their chord onsets: None where
    they agree, else a description."""
    a, b = onset(first), onset(other)
    if b is None:
        return "is silent"
    shift = b - a
    if abs(shift) > MOST_HOST_SHIFT:
        return f"starts its chord {shift} samples away from the first (at {b}, the first at {a})"
    # other[i + shift] is first[i]; what moves past either end must be silence in both.
    lined_up = [(first[i], other[i + shift]) for i in range(max(0, -shift), min(len(first), len(other) - shift))]
    outside = first[:max(0, -shift)] + first[len(other) - shift:] + other[:max(0, shift)] + other[len(first) + shift:]
    worst = max((abs(x - y) for x, y in lined_up), default=0.0)
    if worst > QUIET:
        at = next(i for i, (x, y) in enumerate(lined_up) if abs(x - y) > QUIET) + max(0, -shift)
        where = f", lined up {shift} samples apart" if shift else ""
        return f"differs by up to {worst:.5f}{where}, first at sample {at}"
    if any(abs(x) > QUIET for x in outside):
        return f"holds sound that lining the chords up ({shift} samples apart) leaves out"
    return None


def power(samples, rate, hz):
    """Goertzel power of one frequency over the samples, Hann-windowed."""
    n = len(samples)
    coefficient = 2.0 * math.cos(2.0 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for i, x in enumerate(samples):
        w = 0.5 - 0.5 * math.cos(2.0 * math.pi * i / (n - 1))
        s0 = x * w + coefficient * s1 - s2
        s2, s1 = s1, s0
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2


def main():
    paths = sys.argv[1:]
    if not paths:
        sys.exit(__doc__)
    rate, first = read_left(paths[0])
    start = onset(first)
    if start is None or abs(start - int(CHORD_START_S * rate)) > MOST_HOST_SHIFT:
        sys.exit(f"{paths[0]}: the chord does not start near {CHORD_START_S} s (first sound at sample {start})")
    held = first[int(0.25 * rate): int(1.75 * rate)]
    rms = math.sqrt(sum(x * x for x in held) / len(held))
    if not all(math.isfinite(x) for x in first):
        sys.exit(f"{paths[0]}: non-finite samples")
    if rms < 0.01:
        sys.exit(f"{paths[0]}: the held chord is silent (RMS {rms:.5f})")
    for hz in CHORD_HZ:
        on = power(held, rate, hz)
        off = max(power(held, rate, hz * 2 ** (s / 24)) for s in (-1, 1))  # a quarter tone away
        if on < 10.0 * off:
            sys.exit(f"{paths[0]}: no partial at {hz:.1f} Hz (on {on:.3g}, a quarter tone away {off:.3g})")
    differing = []
    for path in paths[1:]:
        other_rate, other = read_left(path)
        if other_rate != rate or len(other) != len(first):
            differing.append(f"{path}: differs in rate or length from {paths[0]}")
            continue
        difference = compare(first, other)
        if difference is not None:
            differing.append(f"{path}: {difference} (against {paths[0]})")
    if differing:
        sys.exit("\n".join(differing))
    print(f"exports agree: held-chord RMS {rms:.3f}, partials at " + ", ".join(f"{hz:.1f}" for hz in CHORD_HZ) + " Hz")


if __name__ == "__main__":
    main()
