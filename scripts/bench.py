#!/usr/bin/env python3
"""The performance table: instructions per output sample of modplay, xmp and
openmpt123 (callgrind) on real modules and on the same modules widened to 8
and 32 channels, wall-time ratios from the same run, the capture's speed, and
the time to the first picture from a fresh clone.

Usage: bench.py BUILD_DIR [--quick] [--write-docs]
       bench.py --page
  --quick       skip the fresh-clone timings (two builds from nothing)
  --write-docs  write this run's exact figures into docs/performance.md
  --page        measure nothing: check that docs/performance.md holds each
                figure this script checks, and that the ranges its text
                gives follow from its table

The exact figures of docs/performance.md (the player table of instructions
per output sample, the ranges of modplay's instructions against xmp's that
the text gives, the whole capture's instructions from the callgrind command
the page shows) are compared with this run's at the end: a difference is
listed and the exit status is 1, unless --write-docs writes them. Wall times
move with the machine's load; the page gives them as approximate figures,
and they are only printed here.

The real modules are those the reference test fetches (Debian game packages,
downloaded with apt-get download into BUILD_DIR/reference-modules, never
installed or committed).
"""
import glob
import importlib.util
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGE = os.path.join(ROOT, "docs", "performance.md")
DEMO_SECONDS = 197.76  # position 2548
RUNS = 3  # timed runs per command; the median is quoted


def load_reference_compare():
    path = os.path.join(ROOT, "tests", "tools", "modplay", "reference_compare.py")
    found = importlib.util.spec_from_file_location("reference_compare", path)
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


def widen(src, dst, channels):
    """A 4-channel M.K. module with every row copied across `channels`
    channels (ids 8CHN or 32CH); samples and order list unchanged."""
    data = open(src, "rb").read()
    assert data[1080:1084] == b"M.K.", src
    orders = data[950]
    patterns = max(data[952:952 + 128]) + 1
    head = bytearray(data[:1084])
    head[1080:1084] = b"8CHN" if channels == 8 else b"%dCH" % channels
    body = bytearray()
    for p in range(patterns):
        for r in range(64):
            row = data[1084 + (p * 64 + r) * 16:1084 + (p * 64 + r) * 16 + 16]
            body += row * (channels // 4)
    rest = data[1084 + patterns * 1024:]
    with open(dst, "wb") as f:
        f.write(head + body + rest)
    del orders


def wav_frames(path):
    # 16-bit PCM WAV: frames from the data chunk's size, any channel count.
    with open(path, "rb") as f:
        d = f.read()
    channels = int.from_bytes(d[22:24], "little")
    k = 12
    while k + 8 <= len(d):
        size = int.from_bytes(d[k + 4:k + 8], "little")
        if d[k:k + 4] == b"data":
            return min(size, len(d) - k - 8) // (2 * channels)
        k += 8 + size + (size & 1)
    return 0


def players(modplay, mod, out):
    return {
        "modplay demo": [modplay, "--as-demo", "--wav", out, mod],
        "modplay": [modplay, "--wav", out, mod],
        # The same settings as xmp's line: mono, nearest neighbour.
        "modplay mono": [modplay, "--mono", "--interpolation", "nearest", "--wav", out, mod],
        "xmp": ["xmp", "--norc", "--nocmd", "-q", "-m", "-f", "44100", "-b", "16", "-i", "nearest", "-P", "0",
                "-o", out, mod],
        "openmpt123": ["openmpt123", "--batch", "--quiet", "--samplerate", "44100", "--channels", "1",
                       "--no-float", "--filter", "1", "--ramping", "0", "--repeat", "0", "--force", "-o", out, mod],
    }


def callgrind_ir(cmd, work):
    out = os.path.join(work, "cg.out")
    r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + cmd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    m = re.search(r"Collected : (\d+)", r.stderr)
    os.remove(out)
    return int(m.group(1))


def wall(cmd, runs=RUNS, cwd=None):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, cwd=cwd)
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def music_table(build, work):
    rc = load_reference_compare()
    mods = rc.fetch(os.path.join(build, "reference-modules"))
    # Three 4-channel modules of different character, and each widened.
    chosen = []
    for m in mods:  # the first of each name (two packages ship a hiscore.mod)
        if os.path.basename(m) in ("hiscore.mod", "waterfal.mod", "gluppobe.mod") and \
                os.path.basename(m) not in map(os.path.basename, chosen):
            chosen.append(m)
    if not chosen:
        chosen = mods[:3]
    cases = []
    for m in chosen:
        name = os.path.splitext(os.path.basename(m))[0]
        cases.append((name + " (4)", m))
        for ch in (8, 32):
            w = os.path.join(work, "%s_%d.mod" % (name, ch))
            widen(m, w, ch)
            cases.append(("%s (%d)" % (name, ch), w))
    modplay = os.path.join(build, "modplay")
    # The page's table: its columns, in its order, as markdown.
    columns = [("`--as-demo`", "modplay demo"), ("mono, nearest", "modplay mono"),
               ("stereo, linear (default)", "modplay"), ("xmp", "xmp"), ("openmpt123", "openmpt123")]
    table = ["| module (channels) | " + " | ".join(c for c, _ in columns) + " |",
             "|" + "---|" * (len(columns) + 1)]
    ratios = []
    for label, mod in cases:
        ir, secs = {}, {}
        for k, cmd in players(modplay, mod, os.path.join(work, "out.wav")).items():
            ir[k] = callgrind_ir(cmd, work) / max(1, wav_frames(os.path.join(work, "out.wav")))
            if k in ("modplay", "xmp", "openmpt123"):
                secs[k] = wall(cmd)
        table.append("| %s | " % label + " | ".join("%.1f" % ir[k] for _, k in columns) + " |")
        ratios.append("%-18s %8.2fx %8.2fx" % (label, secs["xmp"] / secs["modplay"],
                                                secs["openmpt123"] / secs["modplay"]))
    print("\nInstructions per output sample (callgrind, whole runs), as docs/performance.md gives them")
    print("\n".join(table))
    print("\nWall time of xmp and openmpt123 over modplay's default (median of %d)" % RUNS)
    print("%-18s %9s %9s" % ("module (channels)", "xmp/mp", "mpt/mp"))
    print("\n".join(ratios))
    found = {"player table": "\n".join(table)}
    found.update(table_ranges(found["player table"]))
    print("modplay --mono --interpolation nearest: %s of xmp's instructions" % found["mono nearest against xmp"])
    print("modplay's default (stereo, linear): %s of xmp's instructions" % found["stereo linear against xmp"])
    return found


def table_ranges(table):
    """The ranges the page's text gives, from the player table as printed
    (its rounded figures, so that a reader can check them): modplay's mono
    nearest and its default stereo linear mix against xmp's instructions."""
    lines = table.strip().split("\n")
    head = [c.strip() for c in lines[0].strip("|").split("|")]
    mono, stereo, xmp = head.index("mono, nearest"), head.index("stereo, linear (default)"), head.index("xmp")
    mono_xmp, stereo_xmp = [], []
    for line in lines[2:]:
        cells = [c.strip() for c in line.strip("|").split("|")]
        mono_xmp.append(float(cells[mono]) / float(cells[xmp]))
        stereo_xmp.append(float(cells[stereo]) / float(cells[xmp]))
    rng = lambda v: "%.2f to %.2f" % (min(v), max(v))  # noqa: E731
    return {"mono nearest against xmp": rng(mono_xmp), "stereo linear against xmp": rng(stereo_xmp)}


def capture_table(build, work):
    shm = "/dev/shm" if os.path.isdir("/dev/shm") else work
    y4m, wav = os.path.join(shm, "ulv-bench.y4m"), os.path.join(shm, "ulv-bench.wav")
    capture = os.path.join(build, "ulvenrak-capture")
    print("\nCapture of the whole demo (%.2f s), median of %d" % (DEMO_SECONDS, RUNS))
    t = wall([capture, "--y4m", y4m, "--wav", wav], cwd=build)
    print("  Y4M and WAV to %-9s %6.2f s  %5.0fx real time" % (shm, t, DEMO_SECONDS / t))
    for f in (y4m, wav):
        os.remove(f)
    bench = os.path.join(build, "bench", "capture_bench")
    if os.path.exists(bench):
        r = subprocess.run([bench, "--benchmark_format=json"], cwd=build, capture_output=True, text=True,
                           check=True)
        for b in json.loads(r.stdout)["benchmarks"]:
            if b["name"].startswith("BM_capture_compute/1/"):
                secs = b["real_time"] / 1e3  # milliseconds
                print("  compute and screen conversion   %6.2f s  %5.0fx real time" % (secs, DEMO_SECONDS / secs))
            elif b["name"].startswith("BM_capture_compute/0/"):
                secs = b["real_time"] / 1e3  # milliseconds
                print("  compute alone (frames and sound) %6.2f s  %5.0fx real time" % (secs, DEMO_SECONDS / secs))
            if b["name"].startswith("BM_worst_frame"):
                print("  slowest frame (effects and conversion) %.2f ms, %.0f %% of the 40 ms budget" % (
                    b["worst_ms"], 100 * b["worst_of_40ms"]))


# The callgrind command docs/performance.md shows: a line of its own,
# indented as code, run from the project's root as written.
CALLGRIND_LINE = r"^    (valgrind --tool=callgrind .*)$"
NO_CALLGRIND_LINE = "docs/performance.md shows no callgrind command (a line '    valgrind --tool=callgrind ...')"


def page_callgrind_command():
    m = re.search(CALLGRIND_LINE, open(PAGE).read(), re.M)
    if not m:
        sys.exit(NO_CALLGRIND_LINE)
    return m.group(1)


def capture_instructions():
    cmd = page_callgrind_command()
    print("\nThe whole capture under callgrind, as docs/performance.md gives it:\n  " + cmd)
    r = subprocess.run(cmd, shell=True, cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    m = re.search(r"Collected : (\d+)", r.stderr)
    if r.returncode != 0 or not m:
        sys.exit("the page's callgrind command failed (%d):\n%s" % (r.returncode, r.stderr[-2000:]))
    figure = "%.2f" % (int(m.group(1)) / 1e9)
    print("  %s G instructions" % figure)
    return {"whole capture's instructions": figure}


# Where docs/performance.md holds each exact figure: a pattern whose second
# group is the figure (the table: its lines).
PAGE_FIGURES = {
    "player table": r"(\n)(\| module \(channels\) \|.*\n(?:\|.*\n)*)()",
    "mono nearest against xmp": r"(With xmp's settings it needs )(\d\.\d\d to \d\.\d\d)( of xmp's\s+instructions)",
    "stereo linear against xmp": r"(stereo linear mix costs )(\d\.\d\d to \d\.\d\d)( of xmp's)",
    "whole capture's instructions": r"(The whole\s+capture runs )(\d+\.\d\d)( G\s+instructions)",
}


def page_figures(text):
    """Each figure PAGE_FIGURES names, as the page gives it (None where the
    page has no place for it)."""
    found = {}
    for name, pattern in PAGE_FIGURES.items():
        m = re.search(pattern, text)
        found[name] = m.group(2).rstrip("\n") if m else None
    return found


def check_page_alone():
    """--page: every figure in its place, the text's ranges those of the
    table. Returns the exit status."""
    text = open(PAGE).read()
    on_page = page_figures(text)
    status = 0
    if not re.search(CALLGRIND_LINE, text, re.M):
        print(NO_CALLGRIND_LINE)
        status = 1
    for name, value in on_page.items():
        if value is None:
            print("docs/performance.md: no place for %s (pattern %s)" % (name, PAGE_FIGURES[name]))
            status = 1
    if on_page["player table"] is not None:
        for name, value in table_ranges(on_page["player table"]).items():
            if on_page[name] is not None and on_page[name] != value:
                print("docs/performance.md gives %s as %s, its table as %s" % (name, on_page[name], value))
                status = 1
    if status == 0:
        print("docs/performance.md: every figure in its place, its ranges those of its table")
    return status


def check_page(found, write):
    """Compares this run's figures with the page's; with write, puts them in.
    Returns the number of figures that differ (0 after writing)."""
    text = open(PAGE).read()
    differ = 0
    for name, value in found.items():
        pattern = PAGE_FIGURES[name]
        m = re.search(pattern, text)
        if not m:
            print("docs/performance.md: no place for %s (pattern %s)" % (name, pattern))
            differ += 1
            continue
        page_value = m.group(2).rstrip("\n")
        if page_value == value:
            continue
        if write:
            text = text[:m.start(2)] + value + ("\n" if m.group(2).endswith("\n") else "") + text[m.end(2):]
            print("docs/performance.md: %s written" % name)
        else:
            print("docs/performance.md: %s differs; the page:\n%s\nthis run:\n%s" % (name, page_value, value))
            differ += 1
    if write:
        open(PAGE, "w").write(text)
    elif differ:
        print("(./scripts/bench.sh --write-docs writes this run's figures into the page)")
    else:
        print("\ndocs/performance.md: every exact figure is this run's")
    return differ


def fresh_clone_times(work):
    print("\nTime to the first picture from a fresh clone (packages installed)")
    env = dict(os.environ)
    for k in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(k, None)
    d = os.path.join(work, "clone-headless")
    subprocess.run(["git", "clone", "-q", ROOT, d], check=True)
    t = time.perf_counter()
    subprocess.run(["./run.sh"], cwd=d, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    print("  no display: ./run.sh until build/ulvenrak.mp4 exists  %6.1f s" % (time.perf_counter() - t))
    shutil.rmtree(d)

    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("  with a display: skipped (needs Xvfb and xdotool)")
        return
    d = os.path.join(work, "clone-window")
    subprocess.run(["git", "clone", "-q", ROOT, d], check=True)
    xvfb = subprocess.Popen(["Xvfb", ":97", "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    env["DISPLAY"] = ":97"
    env["SDL_AUDIODRIVER"] = "dummy"
    t = time.perf_counter()
    demo = subprocess.Popen(["./run.sh"], cwd=d, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    opened = None
    while demo.poll() is None:
        r = subprocess.run(["xdotool", "search", "--name", "^Ulvenrak by Vok & Morvellan$"], env=env,
                           capture_output=True, text=True)
        if r.stdout.strip():
            opened = time.perf_counter() - t
            break
        time.sleep(0.2)
    demo.kill()
    subprocess.run(["pkill", "-f", os.path.join(d, "build", "ulvenrak")], check=False)
    demo.wait()
    xvfb.kill()
    print("  with a display: ./run.sh until the window opens          %s" % (
        "%6.1f s" % opened if opened else "never"))
    shutil.rmtree(d)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    if sys.argv[1:] == ["--page"]:
        return check_page_alone()
    unknown = [a for a in sys.argv[2:] if a not in ("--quick", "--write-docs")]
    if unknown:
        print("unknown option %s\n%s" % (" ".join(unknown), __doc__), file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="ulv-bench-")
    try:
        found = music_table(build, work)
        capture_table(build, work)
        found.update(capture_instructions())
        if "--quick" not in sys.argv:
            fresh_clone_times(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if check_page(found, "--write-docs" in sys.argv) else 0


if __name__ == "__main__":
    sys.exit(main())
