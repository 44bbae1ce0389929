#!/usr/bin/env python3
"""Checks the speaker sound the game wrote through SDL's disk audio driver.

usage: check_sound.py RAW BEEPS SWEEPS BURSTS
  RAW     signed 16-bit mono samples at 48 kHz, as the game's audio device takes them
  BEEPS   how many buy beeps to expect (1700 Hz then 1000 Hz, 0.5 tick each)
  SWEEPS  how many rising fire sweeps (100, 200 ... 1000 Hz, 0.1 tick each)
  BURSTS  how many burst tones (37 Hz, 2 ticks)

The sound is cut into events at silences of 25 ms or more. In each event the edges of
the square wave are found with a Schmitt trigger; runs of edges at a steady spacing
are its tones. Prints one line per event and one per failed check; exits 1 if any failed.
"""
import array
import sys

RATE = 48000
TICK = 1 / 18.2
AUDIBLE = 0.02      # full scale 1; the wave's level is a few times this
SWING = 0.03        # Schmitt thresholds, +- this
EVENT_GAP = 0.025   # seconds of silence between two events

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def events(y):
    """(first, last) audible sample of each event."""
    found, start, last = [], None, None
    for i, v in enumerate(y):
        if v > AUDIBLE or v < -AUDIBLE:
            if start is None:
                start = i
            elif i - last > EVENT_GAP * RATE:
                found.append((start, last))
                start = i
            last = i
    if start is not None:
        found.append((start, last))
    return found


def edges(y, first, last):
    """Fractional sample positions where the wave swings through the thresholds."""
    found, state = [], 0
    for i in range(max(first, 1), last + 1):
        a, b = y[i - 1], y[i]
        if state != 1 and b > SWING >= a:
            found.append(i - 1 + (SWING - a) / (b - a))
            state = 1
        elif state != -1 and b < -SWING <= a:
            found.append(i - 1 + (-SWING - a) / (b - a))
            state = -1
    return found


def tones(edge_times):
    """Runs of at least three edges at a steady spacing: (first edge, last edge, Hz)."""
    runs, group = [], [edge_times[0]] if edge_times else []
    for t in edge_times[1:]:
        if len(group) >= 2:
            spacing = (group[-1] - group[0]) / (len(group) - 1)
            if abs((t - group[-1]) - spacing) > 0.15 * spacing:
                runs.append(group)
                group = [group[-1]] if abs(t - group[-1]) < 1.15 * spacing else []
        group.append(t)
    runs.append(group)
    return [(g[0], g[-1], (len(g) - 1) * RATE / (2 * (g[-1] - g[0]))) for g in runs if len(g) >= 3]


def near(value, want, tolerance):
    return abs(value - want) <= tolerance


def check_beep(first, last, found):
    """1700 Hz then 1000 Hz, 0.5 tick each, back to back."""
    if len(found) != 2 or not near(found[0][2], 1700, 17) or not near(found[1][2], 1000, 10):
        fail("a buy beep is not 1700 Hz then 1000 Hz: %s" % [round(f[2], 1) for f in found])
        return
    # The change of pitch lies between the last high edge and the first low one.
    change = (found[0][1] + found[1][0]) / 2
    high = (change - first) / RATE
    low = (last - change) / RATE
    want = 0.5 * TICK
    print("  beep: %.1f Hz for %.2f ms, then %.1f Hz for %.2f ms" % (found[0][2], high * 1e3, found[1][2], low * 1e3))
    if not near(high, want, 0.0015) or not near(low, want, 0.0015):
        fail("buy beep tones last %.2f and %.2f ms, not %.2f ms each" % (high * 1e3, low * 1e3, want * 1e3))


def check_burst(first, last, found):
    """37 Hz for 2 ticks; its last swing dies away within a few ms of the end."""
    length = (last - first) / RATE
    if len(found) != 1 or not near(found[0][2], 37, 0.5):
        fail("a burst tone is not 37 Hz: %s" % [round(f[2], 2) for f in found])
        return
    print("  burst: %.2f Hz for %.2f ms" % (found[0][2], length * 1e3))
    if not (2 * TICK - 0.001 <= length <= 2 * TICK + 0.004):
        fail("a burst tone lasts %.2f ms, not %.2f ms" % (length * 1e3, 2 * TICK * 1e3))


def check_sweep(first, last, edge_times):
    """Ten tones of 0.1 tick rising by 100 Hz: the edges come ever closer, 2 f T per tone."""
    length = (last - first) / RATE
    step = 0.1 * TICK * RATE
    counts = [sum(1 for t in edge_times if first + k * step + 2 < t <= first + (k + 1) * step) for k in range(10)]
    print("  sweep: %.2f ms, edges per tone %s" % (length * 1e3, counts))
    if not near(length, 10 * 0.1 * TICK, 0.002):
        fail("the fire sweep lasts %.2f ms, not %.2f ms" % (length * 1e3, TICK * 1e3))
    for k, count in enumerate(counts):
        if abs(count - 2 * 100 * (k + 1) * 0.1 * TICK) > 1.5:
            fail("the fire sweep's %d Hz tone has %d edges" % (100 * (k + 1), count))


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    samples = array.array("h")
    with open(sys.argv[1], "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    want = {"beep": int(sys.argv[2]), "sweep": int(sys.argv[3]), "burst": int(sys.argv[4])}
    y = [v / 32768 for v in samples]
    print("%.2f s of sound" % (len(y) / RATE))
    if not y:
        fail("no sound was written")
        return 1
    peak = max(max(y), -min(y))
    if peak > 0.5:
        fail("the sound peaks at %.3f of full scale, above half" % peak)

    seen = {"beep": 0, "sweep": 0, "burst": 0}
    for first, last in events(y):
        edge_times = edges(y, first, last)
        found = tones(edge_times)
        length = (last - first) / RATE
        print("at %.3f s: %.2f ms, tones %s" % (first / RATE, length * 1e3, [round(f[2], 1) for f in found]))
        if near(length, TICK, 0.003) and found and found[0][2] > 1200:
            seen["beep"] += 1
            check_beep(first, last, found)
        elif near(length, TICK, 0.003) and len(edge_times) > 30:
            seen["sweep"] += 1
            check_sweep(first, last, edge_times)
        elif near(length, 2 * TICK, 0.006):
            seen["burst"] += 1
            check_burst(first, last, found)
        else:
            fail("a sound at %.3f s is none of the game's" % (first / RATE))
    for kind, count in want.items():
        if seen[kind] != count:
            fail("%d %s(s) heard, %d expected" % (seen[kind], kind, count))
    if not failures:
        print("sound ok: %d beeps, %d sweeps, %d bursts, peak %.3f" % (seen["beep"], seen["sweep"], seen["burst"], peak))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
