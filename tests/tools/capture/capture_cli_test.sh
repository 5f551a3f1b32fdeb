#!/usr/bin/env bash
# The capture tool's command line, run from the build folder (data/ there).
# Usage: capture_cli_test.sh ULVENRAK-CAPTURE CASE
#        capture_cli_test.sh --list
set -u

# The cases in the order the build registers them (tests/script_cases.cmake
# reads them from --list).
cases='help
bad-options
unwritable
y4m-frames
deterministic
raw-digest
video
encoder-exits
folder-vanishes
disk-full
data-folder
interrupted'
if [ "${1:-}" = --list ]; then
  echo "$cases"
  exit 0
fi

tool=$1 case=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/../../need_programs.sh"

case $case in
  help)
    "$tool" --help >"$work/out" || fail "--help status $?"
    grep -q -- '--y4m' "$work/out" || fail "--help text"
    ;;
  bad-options)
    for args in "--bogus" "--frame" "--frame x a.png" "--frame 3000 a.png" "--scale 0 --y4m a.y4m" ""; do
      # shellcheck disable=SC2086
      "$tool" $args >/dev/null 2>"$work/err"
      rc=$?
      [ $rc -eq 2 ] || fail "'$args': status $rc"
      grep -q '^ulvenrak-capture: ' "$work/err" || fail "'$args': no message"
    done
    ;;
  unwritable)
    "$tool" --wav "$work/no/such/dir/a.wav" 2>"$work/err"
    rc=$?
    [ $rc -eq 1 ] || fail "status $rc"
    grep -q "cannot write $work/no/such/dir/a.wav" "$work/err" || fail "message: $(cat "$work/err")"
    ;;
  y4m-frames)
    "$tool" --y4m "$work/a.y4m" --scale 2 || fail "status $?"
    head -c 64 "$work/a.y4m" | head -n 1 | grep -qx 'YUV4MPEG2 W640 H480 F25:1 Ip A1:1 C420jpeg' ||
      fail "header: $(head -c 60 "$work/a.y4m")"
    # A frame is "FRAME\n", 640x480 luma and two quarter-size chroma planes.
    size=$(stat -c %s "$work/a.y4m")
    header=$(head -n 1 "$work/a.y4m" | wc -c)
    frame=$((6 + 640 * 480 * 3 / 2))
    frames=$(((size - header) / frame))
    [ $((header + frames * frame)) -eq "$size" ] || fail "size $size is not a whole number of frames"
    [ "$(tail -c $frame "$work/a.y4m" | head -c 6)" = "FRAME" ] || fail "last frame marker"
    # 197 to 200 seconds at 25 frames a second.
    [ "$frames" -ge 4925 ] && [ "$frames" -le 5000 ] || fail "$frames frames"
    ;;
  video)
    need_programs ffmpeg ffprobe
    "$tool" --video "$work/a.mp4" --preset ultrafast 2>"$work/err" || fail "status $?: $(tail -n 3 "$work/err")"
    grep -q "100 % of the frames" "$work/err" || fail "no progress shown: $(cat "$work/err")"
    ffprobe -v error -show_entries stream=codec_name,width,height,nb_frames -of csv=p=0 "$work/a.mp4" >"$work/streams" ||
      fail "ffprobe"
    IFS=, read -r codec width height frames <"$work/streams"
    [ "$codec,$width,$height" = "h264,320,240" ] || fail "video stream: $(cat "$work/streams")"
    [ "$frames" -ge 4925 ] && [ "$frames" -le 5000 ] || fail "$frames frames"
    grep -q '^aac' "$work/streams" || fail "no sound stream: $(cat "$work/streams")"
    # An encoder that gives up at once: the frames meet a closed pipe, and the
    # run ends with a message and status 1 instead of hanging or crashing.
    mkdir "$work/bin"
    printf '#!/bin/sh\nexit 1\n' >"$work/bin/ffmpeg"
    chmod +x "$work/bin/ffmpeg"
    PATH="$work/bin:$PATH" "$tool" --video "$work/b.mp4" 2>"$work/err"
    rc=$?
    [ $rc -eq 1 ] || fail "failing encoder: status $rc"
    grep -q "ffmpeg failed to write $work/b.mp4" "$work/err" || fail "failing encoder: $(tail -n 3 "$work/err")"
    ;;
  deterministic)
    for run in 1 2; do
      "$tool" --wav "$work/$run.wav" --frame 1234 "$work/$run.png" --sheet "$work/$run-sheet.png" \
        --y4m /dev/stdout | sha256sum >"$work/$run.y4m.sum" || fail "run $run"
    done
    cmp "$work/1.wav" "$work/2.wav" || fail "WAV differs"
    cmp "$work/1.png" "$work/2.png" || fail "PNG differs"
    cmp "$work/1-sheet.png" "$work/2-sheet.png" || fail "sheet differs"
    cmp "$work/1.y4m.sum" "$work/2.y4m.sum" || fail "Y4M differs"
    ;;
  raw-digest)
    # The stream is whole frames of 61440 picture bytes and 1764 16-bit
    # samples; --digest is the SHA-256 of exactly that stream, also when other
    # outputs are made in the same run.
    "$tool" --raw "$work/a.raw" || fail "--raw status $?"
    size=$(stat -c %s "$work/a.raw")
    frame=$((61440 + 1764 * 2))
    [ $((size % frame)) -eq 0 ] || fail "size $size is not a whole number of frames"
    [ $((size / frame)) -ge 4925 ] && [ $((size / frame)) -le 5000 ] || fail "$((size / frame)) frames"
    want=$(sha256sum <"$work/a.raw" | cut -d' ' -f1)
    [ "$("$tool" --digest)" = "$want" ] || fail "--digest alone differs from the file's SHA-256"
    [ "$("$tool" --raw - | sha256sum | cut -d' ' -f1)" = "$want" ] || fail "--raw - differs from --raw FILE"
    [ "$("$tool" --digest --wav "$work/a.wav" --frame 1234 "$work/a.png")" = "$want" ] ||
      fail "--digest with other outputs differs"
    "$tool" --raw - --digest >/dev/null 2>"$work/err"
    [ $? -eq 2 ] && grep -q '^ulvenrak-capture: --digest' "$work/err" || fail "--raw - --digest not refused"
    ;;
  encoder-exits | folder-vanishes | disk-full)
    # A run that fails leaves nothing behind: no output (neither empty nor
    # half-written), no temporary file in the output folder or in TMPDIR.
    # The encoder is a stand-in script, so no real ffmpeg is needed.
    mkdir "$work/bin" "$work/tmp" "$work/out"
    export TMPDIR="$work/tmp"
    case $case in
      encoder-exits)  # gives up at once: the frames meet a closed pipe
        printf '#!/bin/sh\nexit 1\n' >"$work/bin/ffmpeg"
        args=(--video "$work/out/a.mp4" --y4m "$work/out/a.y4m" --wav "$work/out/a.wav")
        want="ffmpeg failed to write $work/out/a.mp4" ;;
      folder-vanishes)  # the encoder succeeds, but the output folder is gone:
        # the Y4M output, written to a file no folder holds any more, is lost
        cat >"$work/bin/ffmpeg" <<'STUB'
#!/bin/sh
for a; do last=$a; done
out=${last#file:}
rm -rf "${out%/*}"
cat >/dev/null
STUB
        args=(--video "$work/out/a.mp4" --y4m "$work/out/a.y4m")
        want="cannot write $work/out/" ;;
      disk-full)  # the last output meets a full disk, after the others are written
        # and while the encoder still runs with the sound in TMPDIR
        printf '#!/bin/sh\ncat >/dev/null\n' >"$work/bin/ffmpeg"
        args=(--wav "$work/out/a.wav" --y4m "$work/out/a.y4m" --frame 100 "$work/out/a.png"
              --video "$work/out/a.mp4" --sheet /dev/full)
        want="cannot write /dev/full" ;;
    esac
    chmod +x "$work/bin/"* 2>/dev/null
    PATH="$work/bin:$PATH" "$tool" "${args[@]}" 2>"$work/err"
    rc=$?
    [ $rc -eq 1 ] || fail "status $rc: $(tail -n 3 "$work/err")"
    grep -q "^ulvenrak-capture: $want" "$work/err" || fail "message: $(tail -n 3 "$work/err")"
    left=$(find "$work/tmp" "$work/out" -mindepth 1 2>/dev/null)
    [ -z "$left" ] || fail "left behind: $left"
    ;;
  data-folder)
    # From a folder without data/: --data names the folder of the files and
    # gives the same stream as data/ here; without it, the loading names the
    # files it misses; without any data folder, it says where it looked and
    # what to pass (a build folder has no installed data beside it).
    want=$("$tool" --digest) || fail "--digest from the build folder: status $?"
    here=$PWD
    mkdir "$work/empty" "$work/copy" && cp data/* "$work/copy/" && cd "$work/empty" || fail "set-up"
    [ "$("$tool" --data "$here/data" --digest)" = "$want" ] || fail "--data BUILD/data gives another stream"
    [ "$("$tool" --data ../copy --digest)" = "$want" ] || fail "--data with a relative path"
    rm "$work/copy/ukko.raw"
    "$tool" --data ../copy --digest >/dev/null 2>"$work/err"
    [ $? -eq 1 ] && grep -qx '../copy/ukko.raw: missing' "$work/err" || fail "a missing file: $(cat "$work/err")"
    "$tool" --digest >/dev/null 2>"$work/err"
    [ $? -eq 1 ] && grep -q 'no data folder: looked for data/ under the working directory.*pass --data DIR, or run it from the build folder (cd build)' "$work/err" ||
      fail "no data: $(cat "$work/err")"
    [ "$(grep -c missing "$work/err")" = 0 ] || fail "a missing line for each file: $(cat "$work/err")"
    "$tool" --data ../nowhere --digest >/dev/null 2>"$work/err"
    [ $? -eq 1 ] && grep -qx 'ulvenrak-capture: no data folder ../nowhere; --data takes the folder that holds tehas2.mod' "$work/err" ||
      fail "--data naming no folder: $(cat "$work/err")"
    "$tool" --data >/dev/null 2>&1
    [ $? -eq 2 ] || fail "--data without a folder accepted"
    ;;
  interrupted)
    # Ctrl-C (SIGINT) or SIGTERM in the middle of a video: every file the run
    # made goes (the outputs' temporary names beside them, the sound for the
    # encoder in TMPDIR), the encoder with them, and the run ends as the
    # signal does.
    need_programs ffmpeg pgrep
    for c in INT:130 TERM:143; do
      sig=${c%:*} want=${c#*:}
      rm -rf "$work/out" "$work/tmp" "$work/err.fifo"
      mkdir "$work/out" "$work/tmp" && mkfifo "$work/err.fifo" || fail "set-up"
      # The default actions for both signals (a script's background job
      # starts with SIGINT ignored).
      TMPDIR=$work/tmp env --default-signal=INT,TERM "$tool" --video "$work/out/a.mp4" --wav "$work/out/a.wav" \
        --sheet "$work/out/s.png" --preset ultrafast 2>"$work/err.fifo" &
      pid=$!
      exec 3<"$work/err.fifo"  # one reader for the whole run
      # Stopped once a tenth of the frames is encoded: the encoder runs and
      # every temporary file exists.
      seen=0
      while IFS= read -r line; do
        echo "$line" >>"$work/err"
        case $line in *" 10 % of the frames"*) seen=1; kill -"$sig" $pid; break ;; esac
      done <&3
      cat <&3 >>"$work/err"
      exec 3<&-
      wait $pid
      rc=$?
      [ $seen = 1 ] || fail "$sig: the run ended before a tenth of its frames: $(cat "$work/err")"
      [ $rc -eq "$want" ] || fail "$sig: status $rc: $(cat "$work/err")"
      [ -z "$(ls -A "$work/out")" ] || fail "$sig: left beside the outputs: $(ls -A "$work/out")"
      [ -z "$(ls -A "$work/tmp")" ] || fail "$sig: left in TMPDIR: $(ls -A "$work/tmp")"
      ! pgrep -f "$work/out" >/dev/null || fail "$sig: the encoder still runs"
      grep -q '^ulvenrak-capture: stopped; the files of this run are removed$' "$work/err" ||
        fail "$sig: no word of the stop: $(cat "$work/err")"
      rm -f "$work/err"
    done
    ;;
  *) fail "unknown case $case" ;;
esac
echo "ok: $case"
