#!/usr/bin/env python3
"""Measures modplay against openmpt123 and xmp on modules of other trackers,
derived from the real ProTracker modules the reference test fetched.

usage: other_trackers.py MODPLAY REFERENCE_MODULES_DIR [OTHER_MODPLAY]

Every "M.K." module found under the folder is rewritten three ways, into a
temporary folder:
  - notes above B-3: every period halved (an octave up, many below 113),
    still "M.K.": only a PC tracker writes such notes;
  - 6CHN tempo: two empty channels added, tempo 97 and 194 on the first row
    of alternate patterns and tempo 144 on row 1 of the first;
  - 15-sample: the Soundtracker layout, samples 16..31 and their notes
    dropped, loop starts in bytes, no finetune, timer byte 120.
Each is rendered mono, nearest neighbour, by modplay (and OTHER_MODPLAY, an
older build, when given), openmpt123 and xmp, and compared with openmpt123:
length in samples and the correlation of the loudness envelopes (RMS of
882-sample windows). Prints one row per module and kind, then the median
correlation per kind and player. Measures only; judges nothing.
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_compare import OPENMPT_TAIL, correlation, envelope, samples  # noqa: E402


def highest_pattern(b, at):
    return max(b[at:at + 128]) + 1


def notes_an_octave_up(b):
    b = bytearray(b)
    for k in range(highest_pattern(b, 952) * 256):
        o = 1084 + 4 * k
        p = (b[o] & 15) << 8 | b[o + 1]
        if p:
            p //= 2
            b[o] = (b[o] & 0xF0) | (p >> 8)
            b[o + 1] = p & 255
    return bytes(b)


def six_channels_with_tempo_changes(b):
    npat = highest_pattern(b, 952)
    out = bytearray(b[:1084])
    out[1080:1084] = b"6CHN"
    for p in range(npat):
        for r in range(64):
            at = 1084 + (p * 64 + r) * 16
            row = bytearray(b[at:at + 16]) + bytearray(8)
            if r == 0:
                row[18], row[19] = 0x0F, 0x61 if p % 2 == 0 else 0xC2
            if r == 1 and p == 0:
                row[22], row[23] = 0x0F, 0x90
            out += row
    return bytes(out + b[1084 + npat * 1024:])


def fifteen_samples(b):
    npat = highest_pattern(b, 952)
    out = bytearray(b[:470])
    for s in range(15):
        h = 20 + 30 * s
        out[h + 24] = 0
        out[h + 26:h + 28] = struct.pack(">H", min(struct.unpack(">H", b[h + 26:h + 28])[0] * 2, 65535))
    out += bytes([b[950], 120]) + b[952:1080]
    cells = bytearray(b[1084:1084 + npat * 1024])
    for k in range(npat * 256):
        o = 4 * k
        if ((cells[o] & 0xF0) | (cells[o + 2] >> 4)) > 15:  # a dropped sample: no note
            cells[o:o + 2] = b"\0\0"
            cells[o + 2] &= 0x0F
        cells[o] &= 0x0F
    out += cells
    at = 1084 + npat * 1024
    for s in range(31):
        length = struct.unpack(">H", b[20 + 30 * s + 22:20 + 30 * s + 24])[0] * 2
        if s < 15:
            out += b[at:at + length]
        at += length
    return bytes(out)


KINDS = [("notes above B-3", notes_an_octave_up), ("6CHN tempo", six_channels_with_tempo_changes),
         ("15-sample", fifteen_samples)]


def render(players, mod, work):
    out = {}
    for name, cmd in players:
        wav = os.path.join(work, name + ".wav")
        if os.path.exists(wav):
            os.remove(wav)
        subprocess.run(cmd + [wav, mod], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        out[name] = samples(wav) if os.path.exists(wav) else []
    out["openmpt"] = out["openmpt"][:-OPENMPT_TAIL]
    return out


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    players = [("modplay", [sys.argv[1], "--mono", "--interpolation", "nearest", "--wav"])]
    if len(sys.argv) == 4:
        players.append(("older", [sys.argv[3], "--mono", "--interpolation", "nearest", "--wav"]))
    players += [
        ("xmp", ["xmp", "--norc", "--nocmd", "-q", "-m", "-f", "44100", "-b", "16", "-i", "nearest", "-o"]),
        ("openmpt", ["openmpt123", "--batch", "--quiet", "--samplerate", "44100", "--channels", "1", "--no-float",
                     "--filter", "1", "--ramping", "0", "--repeat", "0", "--force", "-o"]),
    ]
    mods = sorted(os.path.join(r, f) for r, _, fs in os.walk(sys.argv[2]) for f in fs if f.lower().endswith(".mod"))
    compared = [p for p, _ in players if p != "openmpt"]
    medians = {(k, p): [] for k, _ in KINDS for p in compared}
    same_length = {(k, p): 0 for k, _ in KINDS for p in compared}
    count = {k: 0 for k, _ in KINDS}
    print("| module | kind | " + " | ".join("length " + p for p, _ in players) + " | " +
          " | ".join("r %s" % p for p in compared) + " |")
    with tempfile.TemporaryDirectory() as work:
        for src in mods:
            b = open(src, "rb").read()
            if b[1080:1084] != b"M.K.":
                continue
            for kind, rewrite in KINDS:
                mod = os.path.join(work, "module.mod")
                open(mod, "wb").write(rewrite(b))
                pcm = render(players, mod, work)
                env = {p: envelope(x) for p, x in pcm.items()}
                r = {p: correlation(env[p], env["openmpt"]) for p in compared}
                count[kind] += 1
                for p in compared:
                    medians[(kind, p)].append(r[p] if r[p] == r[p] else 0.0)
                    same_length[(kind, p)] += len(pcm[p]) == len(pcm["openmpt"])
                print("| %s | %s | %s | %s |" % (os.path.basename(src), kind,
                                                 " | ".join(str(len(pcm[p])) for p, _ in players),
                                                 " | ".join("%.3f" % r[p] for p in compared)))
    for kind, _ in KINDS:
        print("%s: %s" % (kind, ", ".join("%s median r %.3f, length equal to openmpt123's on %d of %d" % (
            p, statistics.median(medians[(kind, p)]), same_length[(kind, p)], count[kind]) for p in compared)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
