#!/usr/bin/env python3
"""Checks the DAW test's exports: finite, audible, the chord's pitches, the chord where it was
played, and identical runs.

The chord is played on the track's timeline at CHORD_START_S, and the plug-in's first sound
comes ONSET_DELAY samples after that. Ardour may move a whole export, but only by what its
latencies explain: its output latency is settled while the export starts and has been seen 256
samples in one process and 272 in another, so where the latency the chord was placed by and the
one the export was taken by differ, the chord lands 16 samples later or earlier; and a chord
placed by transport position rather than on the track's timeline lands the session's reported
output latency late. So each export's chord must start exactly there (0, 16 either way, or that
latency after where it was played), and each export is compared with the first from its own
chord onset on (their onsets apart by exactly the difference of two such shifts): the plug-in's
sound must be the same sample for sample. Any other shift (a block late, say) is a fault of the
plug-in's timing, not the host's.

Usage: check_exports.py [--latency SAMPLES] FIRST.wav OTHER.wav [...]
  --latency  the output latency the session reports (without it only 0 and 16 either way are
             allowed)"""
import array
import math
import sys
import wave

CHORD_HZ = [440.0 * 2 ** ((n - 69) / 12) for n in (48, 55, 60, 64)]
CHORD_START_S = 0.1
QUIET = 2.0 / 32768.0  # two steps of 16-bit PCM
# The two output latencies Ardour settles on here differ by this many samples.
LATENCY_STEP = 16
# Samples from where the chord is played to its first sound: 2 in Ardour's exports (the note-ons
# reach the plug-in one sample after it, and a voice's first sample is zero, its wave and
# envelope starting there, at every block size), 1 where a host delivers them at that sample.
# One sample either side is left for the first samples of the attack falling under or over
# QUIET; a shift of 16, or of one block (64 samples or more), stays well apart.
ONSET_DELAY = range(1, 4)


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


def host_shifts(latency=None):
    """Where Ardour's latencies may put a whole export's chord against where it was played, in
    samples (later is positive)."""
    return {0, LATENCY_STEP, -LATENCY_STEP} | ({latency} if latency is not None else set())


def shifts_between_exports(latency=None):
    """How far apart two exports' chords may lie: each moved by a host shift of its own."""
    shifts = host_shifts(latency)
    return {a - b for a in shifts for b in shifts}


def placement(samples, rate, latency=None):
    """Where the chord of one export starts against where it was played: None where a host
    shift explains it, else a description."""
    at = onset(samples)
    if at is None:
        return "is silent"
    played = int(CHORD_START_S * rate)
    if not any(at - played - shift in ONSET_DELAY for shift in host_shifts(latency)):
        allowed = ", ".join(str(s) for s in sorted(host_shifts(latency)))
        return (f"starts its chord at sample {at}, {at - played:+d} samples from where it was played ({played})"
                f" (allowed: {allowed} samples, plus {ONSET_DELAY[0]} to {ONSET_DELAY[-1]} to the first sound)")
    return None


def compare(first, other, latency=None):
    """How other differs from first once both are lined up at their chord onsets: None where
    they agree, else a description. Their onsets may lie only as far apart as two host shifts
    explain."""
    a, b = onset(first), onset(other)
    if b is None:
        return "is silent"
    shift = b - a
    if shift not in shifts_between_exports(latency):
        allowed = ", ".join(str(s) for s in sorted(shifts_between_exports(latency)))
        return (f"starts its chord {shift} samples away from the first (at {b}, the first at {a};"
                f" allowed: {allowed})")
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
    latency = None
    if paths[:1] == ["--latency"]:
        if len(paths) < 2 or not paths[1].isdigit():
            sys.exit(__doc__)
        latency, paths = int(paths[1]), paths[2:]
    if not paths:
        sys.exit(__doc__)
    rate, first = read_left(paths[0])
    misplaced = placement(first, rate, latency)
    if misplaced is not None:
        sys.exit(f"{paths[0]}: {misplaced}")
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
        difference = placement(other, rate, latency) or compare(first, other, latency)
        if difference is not None:
            differing.append(f"{path}: {difference} (against {paths[0]})")
    if differing:
        sys.exit("\n".join(differing))
    print(f"exports agree: held-chord RMS {rms:.3f}, partials at " + ", ".join(f"{hz:.1f}" for hz in CHORD_HZ) + " Hz")


if __name__ == "__main__":
    main()
