#!/usr/bin/env python3
"""Compares modplay with two general module players on real ProTracker
modules from Debian packages (black-box references).

usage: reference_compare.py MODPLAY WORKDIR

Downloads the packages with `apt-get download` into WORKDIR (not installed,
unpacked with dpkg -x there), renders every .mod they hold with xmp,
openmpt123 and modplay (the protracker reading, the default, and the demo
reading, --as-demo), all
44100 Hz 16-bit, nearest neighbour, the song played once, mono (modplay's
stereo downmixed: left plus right), and compares:
  - the song's length: the protracker reading against both players, to the
    tick (tempo changes included); the demo reading against xmp
    where the module has no tempo command Fxx >= 32 (the demo's ticks always
    last 882 samples);
  - the loudness envelope per tick (RMS of each 882-sample window): Pearson
    correlation of both readings against each player;
  - the time each program takes to render (printed, not judged).
Prints one table row per module and fails when a length differs or a
correlation of the protracker reading is below MIN_CORRELATION.
"""
import glob
import math
import os
import shutil
import struct
import subprocess
import sys
import time
import wave

PACKAGES = ["circuslinux-data", "gemdropx", "madbomber-data", "open-invaders-data", "ri-li-data"]
TICK = 882  # samples of the envelope window: one tick at tempo 125
MIN_CORRELATION = 0.80
OPENMPT_TAIL = 4410  # openmpt123 renders 0.1 s past the song's end
# Lengths agree to the tick when they differ by less than the shortest tick
# (110250 / 255 = 432 samples, tempo 255): openmpt123 keeps the fraction of
# 110250 / tempo that integer tick lengths drop, so with tempo changes its
# total can differ by part of a tick.
SHORTEST_TICK = 110250 // 255


def run(cmd, **kw):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    return time.perf_counter() - start


def unavailable(reason):
    """Skips (status 77) for want of a program or the network, or fails where
    ULV_REQUIRE_TOOLS=1 (./test.sh and CI)."""
    if os.environ.get("ULV_REQUIRE_TOOLS") == "1":
        print("FAIL: %s (ULV_REQUIRE_TOOLS=1)" % reason)
        sys.exit(1)
    print("skipped: " + reason)
    sys.exit(77)


def fetch(workdir):
    debs = os.path.join(workdir, "debs")
    tree = os.path.join(workdir, "tree")
    os.makedirs(debs, exist_ok=True)
    os.makedirs(tree, exist_ok=True)
    for p in PACKAGES:
        if not glob.glob(os.path.join(debs, p + "_*.deb")):
            try:
                run(["apt-get", "download", p], cwd=debs)
            except subprocess.CalledProcessError as e:
                unavailable("apt-get download %s failed (no network?): %s" % (
                    p, e.stderr.decode(errors="replace").strip()[-300:]))
    for deb in sorted(glob.glob(os.path.join(debs, "*.deb"))):
        run(["dpkg", "-x", deb, tree])
    mods = []
    for root, _, files in os.walk(tree):
        for f in files:
            if f.lower().endswith(".mod"):
                mods.append(os.path.join(root, f))
    return sorted(mods)


def samples(path):
    """The file's samples, mono; a stereo file as left plus right."""
    with wave.open(path, "rb") as w:
        channels = w.getnchannels()
        assert channels in (1, 2) and w.getsampwidth() == 2, path
        data = w.readframes(w.getnframes())
    pcm = struct.unpack("<%dh" % (len(data) // 2), data)
    if channels == 2:
        pcm = [a + b for a, b in zip(pcm[0::2], pcm[1::2])]
    return pcm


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


def has_tempo(path):
    """Whether a tempo command Fxx >= 32 occurs in a pattern of the song."""
    d = open(path, "rb").read()
    mid = d[1080:1084]
    ch = {b"M.K.": 4, b"M!K!": 4, b"FLT4": 4, b"4CHN": 4, b"6CHN": 6, b"8CHN": 8,
          b"OCTA": 8, b"FLT8": 8, b"2CHN": 2}.get(mid)
    if ch is None and mid[2:] == b"CH":
        ch = int(mid[:2])
    order = d[952:1080]
    for p in range(max(order) + 1):
        for r in range(64):
            for c in range(ch):
                o = 1084 + ((p * 64 + r) * ch + c) * 4
                if d[o + 2] & 15 == 0xF and d[o + 3] >= 32:
                    return True
    return False


def main():
    modplay, workdir = sys.argv[1], sys.argv[2]
    out = os.path.join(workdir, "wav")
    os.makedirs(out, exist_ok=True)
    missing = [p for p in ("apt-get", "dpkg", "xmp", "openmpt123") if shutil.which(p) is None]
    if missing:
        unavailable("needs %s, not installed" % ", ".join(missing))
    mods = fetch(workdir)
    if not mods:
        print("no modules found")
        return 1
    failures = 0
    total_time = {"protracker": 0.0, "demo": 0.0, "xmp": 0.0, "mpt": 0.0}
    print("%-30s %9s %9s %9s %9s | %6s %6s %6s %6s | %s" % (
        "module (lengths in samples)", "modplay", "as-demo", "xmp", "openmpt", "p/xmp", "p/mpt",
        "d/xmp", "d/mpt", "lengths"))
    for mod in mods:
        name = os.path.basename(os.path.dirname(mod)) + "_" + os.path.splitext(os.path.basename(mod))[0]
        wav = {k: os.path.join(out, "%s.%s.wav" % (name, k)) for k in ("protracker", "demo", "xmp", "mpt")}
        t = {}
        t["protracker"] = run([modplay, "--interpolation", "nearest", "--wav", wav["protracker"], mod])
        t["demo"] = run([modplay, "--as-demo", "--wav", wav["demo"], mod])
        t["xmp"] = run(["xmp", "--norc", "--nocmd", "-q", "-m", "-f", "44100", "-b", "16", "-i", "nearest",
                        "-o", wav["xmp"], mod])
        t["mpt"] = run(["openmpt123", "--batch", "--quiet", "--samplerate", "44100", "--channels", "1",
                        "--no-float", "--filter", "1", "--repeat", "0", "--force", "-o", wav["mpt"], mod])
        for k in t:
            total_time[k] += t[k]
        pcm = {k: samples(v) for k, v in wav.items()}
        env = {k: envelope(v) for k, v in pcm.items()}
        lengths = {k: len(v) for k, v in pcm.items()}
        lengths["mpt"] -= OPENMPT_TAIL
        corr = {(a, b): correlation(env[a], env[b]) for a in ("protracker", "demo") for b in ("xmp", "mpt")}
        tempo = has_tempo(mod)
        bad = []
        notes = []
        for a, b, label in (("protracker", "xmp", "protracker/xmp"), ("protracker", "mpt", "protracker/openmpt"),
                            ("demo", "xmp", "demo/xmp")):
            if a == "demo" and tempo:
                continue
            diff = lengths[a] - lengths[b]
            if abs(diff) >= SHORTEST_TICK:
                bad.append("%s %+d" % (label, diff))
            elif diff:
                notes.append("%s %+d samples" % (label, diff))
        low = [k for k in (("protracker", "xmp"), ("protracker", "mpt")) if not corr[k] >= MIN_CORRELATION]
        if low:
            bad.append("LOW CORRELATION " + str(low))
        failures += len(bad)
        print("%-30s %9d %9d %9d %9d | %6.3f %6.3f %6.3f %6.3f | %s%s" % (
            name, lengths["protracker"], lengths["demo"], lengths["xmp"], lengths["mpt"],
            corr[("protracker", "xmp")], corr[("protracker", "mpt")], corr[("demo", "xmp")], corr[("demo", "mpt")],
            "; ".join(bad) if bad else "equal to the tick" + (" (" + ", ".join(notes) + ")" if notes else ""),
            " [tempo Fxx>=32]" if tempo else ""))
    print("render time, all modules: modplay %.2f s, as-demo %.2f s, xmp %.2f s, openmpt123 %.2f s" % (
        total_time["protracker"], total_time["demo"], total_time["xmp"], total_time["mpt"]))
    print("%d modules, %d failures" % (len(mods), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
