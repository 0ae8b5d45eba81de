#!/usr/bin/env python3
"""Checks the DAW test's exports: finite, audible, the chord's pitches, and identical runs.

Usage: check_exports.py FIRST.wav OTHER.wav [...]"""
import array
import math
import sys
import wave

CHORD_HZ = [440.0 * 2 ** ((n - 69) / 12) for n in (48, 55, 60, 64)]


def read_left(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: expected 16-bit PCM")
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        data = array.array("h", w.readframes(frames))
    return rate, [v / 32768.0 for v in data[::channels]]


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
        worst = max(abs(a - b) for a, b in zip(first, other))
        if worst > 2.0 / 32768.0:
            at = next(i for i, (a, b) in enumerate(zip(first, other)) if abs(a - b) > 2.0 / 32768.0)
            differing.append(f"{path}: differs from {paths[0]} by up to {worst:.5f}, first at sample {at}")
    if differing:
        sys.exit("\n".join(differing))
    print(f"exports agree: held-chord RMS {rms:.3f}, partials at " + ", ".join(f"{hz:.1f}" for hz in CHORD_HZ) + " Hz")


if __name__ == "__main__":
    main()
