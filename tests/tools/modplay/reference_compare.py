#!/usr/bin/env python3
"""Compares the demo's replayer with two general module players on real
ProTracker modules from Debian packages (black-box references).

usage: reference_compare.py RENDERER WORKDIR

Downloads the packages with `apt-get download` into WORKDIR (not installed,
unpacked with dpkg -x there), renders every .mod they hold with xmp,
openmpt123 and RENDERER (the test-only renderer: once as the demo plays,
once with --accurate), all mono 44100 Hz 16-bit, nearest neighbour, song
played once, and compares:
  - the song length, where the module has no tempo command Fxx >= 32 (the
    demo's ticks always last 882 samples): demo against xmp;
  - the loudness envelope per tick (RMS of each 882-sample window): Pearson
    correlation of the demo (and the accurate reading) against each player.
Prints one table row per module and fails when a length differs by more than
the one row explained below or a correlation is below MIN_CORRELATION.
"""
import glob
import math
import os
import struct
import subprocess
import sys
import wave

PACKAGES = ["circuslinux-data", "gemdropx", "madbomber-data", "open-invaders-data", "ri-li-data"]
TICK = 882  # samples per tick at 50 ticks per second (tempo 125)
MIN_CORRELATION = 0.80
OPENMPT_TAIL = 4410  # openmpt123 renders 0.1 s past the song's end


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def fetch(workdir):
    debs = os.path.join(workdir, "debs")
    tree = os.path.join(workdir, "tree")
    os.makedirs(debs, exist_ok=True)
    os.makedirs(tree, exist_ok=True)
    for p in PACKAGES:
        if not glob.glob(os.path.join(debs, p + "_*.deb")):
            run(["apt-get", "download", p], cwd=debs)
    for deb in sorted(glob.glob(os.path.join(debs, "*.deb"))):
        run(["dpkg", "-x", deb, tree])
    mods = []
    for root, _, files in os.walk(tree):
        for f in files:
            if f.lower().endswith(".mod"):
                mods.append(os.path.join(root, f))
    return sorted(mods)


def samples(path):
    with wave.open(path, "rb") as w:
        assert w.getnchannels() == 1 and w.getsampwidth() == 2, path
        data = w.readframes(w.getnframes())
    return struct.unpack("<%dh" % (len(data) // 2), data)


def envelope(pcm):
    env = []
    for k in range(0, len(pcm) - TICK + 1, TICK):
        s = 0
        for x in pcm[k:k + TICK]:
            s += x * x
        env.append(math.sqrt(s / TICK))
    return env


def correlation(a, b):
    n = min(len(a), len(b))
    if n < 2:
        return float("nan")
    a, b = a[:n], b[:n]
    ma, mb = sum(a) / n, sum(b) / n
    sab = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    saa = sum((x - ma) ** 2 for x in a)
    sbb = sum((y - mb) ** 2 for y in b)
    if saa == 0 or sbb == 0:
        return float("nan")
    return sab / math.sqrt(saa * sbb)


def module_facts(path):
    """Channel count, whether a tempo command Fxx >= 32 occurs, and the speed
    in force on the last row played (for the one-row tolerance)."""
    d = open(path, "rb").read()
    mid = d[1080:1084]
    ch = {b"M.K.": 4, b"M!K!": 4, b"FLT4": 4, b"4CHN": 4, b"6CHN": 6, b"8CHN": 8,
          b"OCTA": 8, b"FLT8": 8, b"2CHN": 2}.get(mid)
    if ch is None and mid[2:] == b"CH":
        ch = int(mid[:2])
    order = d[952:1080]
    tempo = False
    speeds = []
    for p in range(max(order) + 1):
        for r in range(64):
            for c in range(ch):
                o = 1084 + ((p * 64 + r) * ch + c) * 4
                if d[o + 2] & 15 == 0xF:
                    if d[o + 3] >= 32:
                        tempo = True
                    elif d[o + 3] > 0:
                        speeds.append(d[o + 3])
    return ch, tempo, speeds


def main():
    renderer, workdir = sys.argv[1], sys.argv[2]
    out = os.path.join(workdir, "wav")
    os.makedirs(out, exist_ok=True)
    mods = fetch(workdir)
    if not mods:
        print("no modules found")
        return 1
    failures = 0
    print("%-24s %9s %9s %9s %9s | %6s %6s %6s %6s | %s" % (
        "module", "demo", "accurate", "xmp", "openmpt", "d/xmp", "d/mpt", "a/xmp", "a/mpt", "length"))
    for mod in mods:
        name = os.path.basename(os.path.dirname(mod)) + "_" + os.path.splitext(os.path.basename(mod))[0]
        wav = {k: os.path.join(out, "%s.%s.wav" % (name, k)) for k in ("demo", "acc", "xmp", "mpt")}
        run([renderer, mod, wav["demo"]])
        run([renderer, "--accurate", mod, wav["acc"]])
        run(["xmp", "--norc", "--nocmd", "-q", "-m", "-f", "44100", "-b", "16", "-i", "nearest",
             "-o", wav["xmp"], mod])
        run(["openmpt123", "--batch", "--quiet", "--samplerate", "44100", "--channels", "1",
             "--no-float", "--filter", "1", "--repeat", "0", "--force", "-o", wav["mpt"], mod])
        pcm = {k: samples(v) for k, v in wav.items()}
        env = {k: envelope(v) for k, v in pcm.items()}
        lengths = {k: len(v) for k, v in pcm.items()}
        lengths["mpt"] -= OPENMPT_TAIL
        corr = {(a, b): correlation(env[a], env[b]) for a in ("demo", "acc") for b in ("xmp", "mpt")}
        _, tempo, speeds = module_facts(mod)
        # The references play one row more than the renderer when the song
        # ends through a jump (Bxx) or a stop (F00) on its last row: allow
        # one row at the largest speed the module uses.
        row = TICK * max(speeds + [6])
        if tempo:
            verdict = "tempo Fxx>=32: not compared"
        else:
            diff = lengths["xmp"] - lengths["demo"]
            ok = diff == 0 or (0 < diff <= row and diff % TICK == 0)
            verdict = "equal" if diff == 0 else ("one row shorter (%d ticks)" % (diff // TICK) if ok else
                                                 "DIFFERS by %d samples" % diff)
            failures += not ok
        low = [k for k, v in corr.items() if not v >= MIN_CORRELATION and k[0] == "demo" and not tempo]
        low += [k for k, v in corr.items() if not v >= MIN_CORRELATION and k[0] == "acc"]
        failures += len(low)
        print("%-24s %9d %9d %9d %9d | %6.3f %6.3f %6.3f %6.3f | %s%s" % (
            name, lengths["demo"], lengths["acc"], lengths["xmp"], lengths["mpt"],
            corr[("demo", "xmp")], corr[("demo", "mpt")], corr[("acc", "xmp")], corr[("acc", "mpt")],
            verdict, "" if not low else "  LOW CORRELATION " + str(low)))
    print("%d modules, %d failures" % (len(mods), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
