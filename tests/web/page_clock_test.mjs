// The page's clock of the heard sound (web/page_clock.js) under node, one
// clock trace a run:
//   node page_clock_test.mjs TRACE     (node:test; --list prints the traces)
//
// Each trace is an engine's audio clock as the page sees it, replayed through
// the library's own functions with a stand-in for SDL's block scheduling
// (emscripten's SDL: each block starts at max(currentTime + 50 ms, where the
// last one ends), blocks are added while less than 50 ms + the queue's depth
// of blocks lies ahead of currentTime).
//
// Recorded traces (ENGINE-recorded, traces/ENGINE.json): what each engine
// reported (its state, currentTime, getOutputTimestamp(), outputLatency and
// baseLatency), read every 10 ms from the click on Start until 4 s after its
// context ran, in the sync test's set-up (a headed window on Xvfb, sound to
// a PulseAudio null sink; sync_page.mjs with SYNC_PAGE_CLOCK; the file names
// the browser). The page's calls are replayed at the readings' times, so
// that each call gets what the engine answered then. What is heard is not in
// a recording, so it is judged by what the clock shows: the estimate never
// steps back, never passes what was mixed, passes what the context has
// rendered by the time the picture shows only at half the page's pace (its
// way through a short stand of the clock), lies further behind that than
// the latencies the engine reports and the floor only while it catches up,
// at up to twice the page's pace, for at most a second; the page reads each
// engine's output timestamp as the synthesized traces below have it, learns
// no more floor than the clock ran ahead of the page's time, and keeps
// moving through a stand of the clock of 250 ms or more and comes back to
// the clock after it, where a recording holds one (these hold none: their
// clocks stood 120 ms at most).
//
// Synthesized traces, built in code after what docs/sync.md records of each
// engine, for what the recordings do not hold (a stall on a busy machine, a
// sound that stands still, WebKitGTK's burst and stall as it starts) and
// where the sound heard must be known:
//   Chromium: currentTime in steps of 256 frames at 48 kHz; baseLatency
//     11.6 ms, outputLatency 32 ms; an output timestamp whose contextTime is
//     the time heard at its performanceTime, the last step (so it includes
//     the latency).
//   Firefox ESR: steps of 128 frames at 44.1 kHz; outputLatency 26.3 ms,
//     baseLatency 0; a timestamp with both times moved back by
//     outputLatency (so it leaves the latency out).
//   WebKitGTK: steps of 128 frames at 44.1 kHz; outputLatency 0, baseLatency
//     2.9 ms; a timestamp whose contextTime is currentTime - baseLatency and
//     whose performanceTime is now + contextTime (ahead of now); as it
//     starts, 60 ms of clock within 30 ms (its output filling ahead: the
//     sound is heard that 30 ms later than the clock shows); its clock
//     standing still for 800 ms, then leaping to where it would be, soon
//     after the start (where what is heard is not known: a sink that takes
//     its data that far ahead) and on a busy machine later on.
// The sound heard (the truth the estimate is judged by) follows from the
// same model: the context time heard at page time s, in the block scheduled
// there. What is checked are the estimate's guarantees: it never steps back,
// never passes what has been mixed, lies within 10 ms of the sound heard
// where the clock runs steadily, follows the page's time through a stall of
// the clock and catches up with the sound after it (at up to twice the
// speed), and waits for the sound at half speed where it ran ahead.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

// The library as emscripten reads it: a script calling mergeInto.
function loadPageClock() {
  const file = join(here, '../../web/page_clock.js');
  const library = {};
  vm.runInNewContext(readFileSync(file, 'utf8'), {
    LibraryManager: { library },
    mergeInto: (into, items) => Object.assign(into, items),
  }, { filename: file });
  return library.$pageClock;
}
const here = dirname(fileURLToPath(import.meta.url));
const pageClock = loadPageClock();

const rate = 44100;
const blockSamples = 2048;
const aheadUs = 3000;         // what the frame loop passes: its last computing pass
const tolerance = rate / 100; // 10 ms of samples

// An engine's clock. Page times in ms, context times in s. started: page
// time the context starts running. clockAt(s): the context's time as its
// clock runs (before steps); heardAt(s): the context time heard at s.
const engines = {
  chromium: { step: 256 / 48000, base: 0.0116, output: 0.032, stamp: 'includes' },
  firefox: { step: 128 / 44100, base: 0, output: 0.0263, stamp: 'moved-back' },
  webkit: { step: 128 / 44100, base: 0.0029, output: 0, stamp: 'ahead' },
};

// A trace: an engine and how its clock runs against the page clock.
//   stall: { at (page ms), length (ms), leap } the clock stands still; with
//   leap it then jumps to where it would have been (the sound went on), else
//   it goes on from where it stood (the sound stood still too).
//   burst: { from, within (ms), clock (s) } as it starts, `from` ms after
//   the context runs, the clock runs `clock` seconds within `within` ms;
//   the sound is heard that much later. (When in its start WebKitGTK's
//   burst comes is not recorded; 150 ms lets the floor's 100 ms windows see
//   the clock before it, which is what the floor needs.)
//   frame: the animation frames' interval (ms; 1000 / 60 where not given,
//   which the page's millisecond steps make 16 and 17 ms in turn).
//   unheard: what is heard is not known (a sink that takes its data far
//   ahead of the ear), so the estimate is not judged against it.
// Stalls on a busy machine come after the floor's watch (3 s of the clock).
const traces = {
  'chromium-steady': { engine: 'chromium', end: 5000 },
  'chromium-busy-stall': { engine: 'chromium', end: 7000, stall: { at: 4000, length: 400, leap: true } },
  'firefox-steady': { engine: 'firefox', end: 5000 },
  'firefox-sound-stands-still': { engine: 'firefox', end: 7000, stall: { at: 4000, length: 600, leap: false } },
  'firefox-device-stands-long': { engine: 'firefox', end: 14000, stall: { at: 4000, length: 5000, leap: false } },
  'webkit-start': { engine: 'webkit', end: 5000, burst: { from: 150, within: 30, clock: 0.06 } },
  'webkit-busy-stall': { engine: 'webkit', end: 7000, burst: { from: 150, within: 30, clock: 0.06 },
                         stall: { at: 4000, length: 800, leap: true }, frame: 16 },
  'webkit-start-stall': { engine: 'webkit', end: 5000, burst: { from: 150, within: 30, clock: 0.06 },
                          stall: { at: 600, length: 800, leap: true }, unheard: true },
};
for (const engine of Object.keys(engines)) traces[`${engine}-recorded`] = { engine, recorded: `traces/${engine}.json` };

const started = 100;  // page ms the context runs from (a synthesized trace)

// How far the burst has put the clock ahead of the page's time at page
// time s, in seconds.
function burstLead({ burst }, s) {
  const ms = s - started;
  if (!burst || ms <= burst.from) return 0;
  const into = Math.min(ms - burst.from, burst.within);  // ms of the burst passed
  return into * (burst.clock * 1000 / burst.within - 1) / 1000;
}

// The context's clock at page time s, before stepping (s): the page's time
// since the start, with the burst's lead, less what a stall took away
// (running: as if the clock had not stood still).
function clockAt(trace, s, running = false) {
  if (s < started) return 0;
  let ms = s - started;
  const { stall } = trace;
  const lead = burstLead(trace, s);
  if (stall && s >= stall.at && !running) {
    if (s < stall.at + stall.length) ms = stall.at - started;
    else if (!stall.leap) ms -= stall.length;
  }
  return ms / 1000 + lead;
}

// The context time heard at page time s: the clock less the burst's lead
// and the reported latencies. Where the clock leaps after a stall the sound
// went on meanwhile; where it does not, the sound stood still too.
function heardAt(trace, s) {
  const e = engines[trace.engine];
  let t = clockAt(trace, s, trace.stall && trace.stall.leap) - e.base - e.output;
  t -= burstLead(trace, s);
  return t;
}

// A fake audio context for the trace at the page time `now()`.
function context(trace, now) {
  const e = engines[trace.engine];
  const stepped = (s) => Math.floor(clockAt(trace, s) / e.step) * e.step;
  // The page time of the last step at or before s (the clock's last render).
  const lastStep = (s) => {
    let p = s;
    while (p > started && stepped(p - 1) === stepped(s)) p -= 1;
    return p;
  };
  return {
    get currentTime() { return stepped(now()); },
    get state() { return now() >= started ? 'running' : 'suspended'; },
    baseLatency: e.base,
    outputLatency: e.output,
    getOutputTimestamp() {
      const s = now(), t = stepped(s);
      if (s < started) return { contextTime: 0, performanceTime: 0 };
      if (e.stamp === 'includes') {
        const p = lastStep(s);
        return { contextTime: stepped(p) - e.base - e.output, performanceTime: p };
      }
      if (e.stamp === 'moved-back') return { contextTime: t - e.output, performanceTime: s - e.output * 1000 };
      const c = t - e.base;
      return { contextTime: c, performanceTime: s + c * 1000 };
    },
  };
}

// A recorded trace's readings on the replay's page time, the first at
// `started`, oldest first: { at (ms), running, currentTime, contextTime and
// performanceTime (ms) of the output timestamp, outputLatency,
// baseLatency }, null for what the engine did not report.
function recording(trace) {
  const file = JSON.parse(readFileSync(join(here, trace.recorded), 'utf8'));
  const column = Object.fromEntries(file.columns.map((c, i) => [c, i]));
  const origin = file.rows[0][column.now] - started;
  const page = (ms) => (ms > 0 ? ms - origin : ms);  // a page time on the replay's clock (0 stays 0)
  return file.rows.map((r) => ({
    at: page(r[column.now]), running: r[column.running] === 1, currentTime: r[column.currentTime],
    contextTime: r[column.contextTime], performanceTime: r[column.performanceTime] === null ? null : page(r[column.performanceTime]),
    outputLatency: r[column.outputLatency], baseLatency: r[column.baseLatency],
  }));
}

// A recorded audio context at the page time `now()` (which only moves on):
// the last reading at or before it, suspended at 0 before the first.
function recordedContext(rows, now) {
  let i = -1;
  const row = () => {
    while (i + 1 < rows.length && rows[i + 1].at <= now()) i++;
    return i >= 0 ? rows[i] : { running: false, currentTime: 0, contextTime: 0, performanceTime: 0 };
  };
  const given = (v) => (v === null ? undefined : v);
  const ctx = {
    get currentTime() { return row().currentTime; },
    get state() { return row().running ? 'running' : 'suspended'; },
    get outputLatency() { return given(row().outputLatency); },
    get baseLatency() { return given(row().baseLatency); },
  };
  if (rows[0].contextTime !== null)
    ctx.getOutputTimestamp = () => ({ contextTime: row().contextTime, performanceTime: row().performanceTime });
  return ctx;
}

// The stretches a recorded clock stands still for `least` ms or more while
// its context runs: { at (page ms of the first reading of the value),
// length (ms until a reading moves) }.
function standsStill(rows, least) {
  const out = [];
  let from = null;
  for (const r of rows) {
    if (!r.running) { from = null; continue; }
    if (from && r.currentTime === from.currentTime) continue;
    if (from && r.at - from.at >= least) out.push({ at: from.at, length: r.at - from.at });
    from = r;
  }
  return out;
}

// Replays a trace: the page's calls in the order the page makes them, a
// synthesized trace one page millisecond at a time. Returns every estimate with what it is judged
// by (heard: the sound heard, where known; rendered: what the context has
// rendered by the time the page expects the picture on the screen, one and
// a half of its smoothed animation frames after the pass; delay: the
// latencies the context reports and the floor, s) and the page time the
// context runs from.
function replay(name) {
  const trace = traces[name];
  let s = 0;
  const now = () => s;
  const rows = trace.recorded ? recording(trace) : null;
  const ctx = rows ? recordedContext(rows, now) : context(trace, now);
  const start = rows ? rows.find((r) => r.running).at : started;
  const M = {};
  const audio = {
    freq: rate, channels: 1, bytesPerSample: 2, bufferDurationSecs: blockSamples / rate,
    bufferingDelay: 0.05, numSimultaneouslyQueuedBuffers: 5, nextPlayTime: 0,
  };
  let mixed = 0;
  const all = [];  // every block scheduled: { time, first }
  // SDL's queueNewAudioData with the page's wrappers around it.
  const queue = () => {
    pageClock.deepen(M, ctx, audio, now);
    for (let i = 0; i < audio.numSimultaneouslyQueuedBuffers; ++i) {
      if (audio.nextPlayTime - ctx.currentTime >= audio.bufferingDelay + audio.bufferDurationSecs * audio.numSimultaneouslyQueuedBuffers) return;
      mixed += blockSamples;
      const before = audio.nextPlayTime;
      const playtime = Math.max(ctx.currentTime + audio.bufferingDelay, audio.nextPlayTime);
      audio.nextPlayTime = playtime + audio.bufferDurationSecs;
      all.push({ time: playtime, first: mixed - blockSamples });
      pageClock.scheduled(M, audio, before, blockSamples * 2, () => mixed, now);
    }
  };
  // The output sample heard at context time t.
  const sampleAt = (t) => {
    for (let i = all.length - 1; i >= 0; i--)
      if (all[i].time <= t) return all[i].first + Math.min((t - all[i].time) * rate, blockSamples);
    return -1;
  };

  M.heard = pageClock.fresh();       // page_heard_reset, at the start
  M.outputFloor = pageClock.freshFloor();  // page_heard_watch_setup
  let watching = true;
  const out = [];
  const frameMs = trace.frame ?? 1000 / 60;
  // One moment of the page: its 10 ms timer (the floor's watch and SDL's
  // scheduling) and an animation frame (SDL's scheduling and the estimate
  // for the picture it draws).
  const pass = (tick, frame) => {
    if (tick) {
      if (watching) watching = pageClock.look(M.outputFloor, ctx, now);
      if (s >= start) queue();
    }
    if (!frame) return;
    queue();
    const est = pageClock.sample(M, ctx, rate, now, aheadUs, mixed);
    const shown = s + aheadUs / 1000 + 1.5 * frameMs;  // when the picture is on the screen
    out.push({ s, est, mixed, heard: rows ? null : sampleAt(heardAt(trace, shown)),
               rendered: sampleAt(ctx.currentTime + (aheadUs / 1000 + 1.5 * M.heard.frame) / 1000),
               delay: (ctx.outputLatency || 0) + (ctx.baseLatency || 0) + M.outputFloor.floor,
               depth: audio.numSimultaneouslyQueuedBuffers });
  };
  let nextFrame = start;
  if (rows) {
    // A recording: the page's calls at the readings' times, so that every
    // call has the engine's answers of that moment, as recorded: its timer
    // at every reading (the recorder's timer ran every 10 ms as the page's
    // does), an animation frame at the first reading at or after each
    // frame's time. Where the readings stop for a while (the page's thread
    // held) the page makes no call either, and its frames go on at their
    // pace after it.
    for (const r of rows) {
      s = r.at;
      const frame = s >= nextFrame;
      while (nextFrame <= s) nextFrame += frameMs;
      pass(true, frame);
    }
  } else {
    for (; s <= trace.end; s++) {
      const frame = s >= nextFrame;
      if (frame) nextFrame += frameMs;
      pass(s % 10 === 0, frame);
    }
  }
  return { trace, out, M, watching, rows, start };
}

// Whether page time s lies in the stretch a stall and its recovery take
// (from its start to `after` ms past its end).
// The picture drawn at s is judged at s + 28 ms, so from 50 ms before.
const nearStall = (trace, s, after) => trace.stall && s >= trace.stall.at - 50 && s < trace.stall.at + trace.stall.length + after;

const checks = {
  'never steps back'({ out }) {
    for (let i = 1; i < out.length; i++)
      assert.ok(out[i].est >= out[i - 1].est, `at ${out[i].s} ms: ${out[i].est} after ${out[i - 1].est}`);
  },

  'never passes what was mixed'({ out }) {
    for (const o of out) assert.ok(o.est <= o.mixed, `at ${o.s} ms: ${o.est} of ${o.mixed} mixed`);
  },

  'keeps 1.9 s of blocks scheduled while the clock starts'({ out, start }) {
    const early = out.filter((o) => o.s >= start + 300 && o.s < start + 1000);
    for (const o of early) assert.ok(o.depth > 5, `at ${o.s} ms: ${o.depth} blocks`);
    assert.equal(Math.max(...out.map((o) => o.depth)), 40);
  },
};

const synthesizedChecks = {
  // (A recording is not judged so: whether the page saw its clock stand for
  // more than 50 ms depends on when it looked, which the readings only
  // bound.)
  'keeps 0.28 s of blocks scheduled once the clock runs steadily, 0.56 s after it stood'({ trace, out, M }) {
    assert.equal(out.at(-1).depth, trace.stall ? 12 : 5);
    assert.equal(M.heardClockStood === true, Boolean(trace.stall));
  },

  'lies within 10 ms of the sound heard where the clock runs steadily'({ trace, out }) {
    if (trace.unheard) return;
    // From 1.5 s on (the floor learnt, the start's leap past), away from a
    // stall and the 1.5 s after it; where the sound stood still too, also
    // the twice its length the estimate may take to come level at half
    // speed.
    const after = 1500 + (trace.stall && !trace.stall.leap ? 2 * trace.stall.length : 0);
    const steady = out.filter((o) => o.s >= 1500 && !nearStall(trace, o.s, after));
    assert.ok(steady.length > 100);
    for (const o of steady)
      assert.ok(Math.abs(o.est - o.heard) <= tolerance, `at ${o.s} ms: ${o.est}, heard ${o.heard.toFixed(0)}`);
  },
};

// A recording has no sound heard to set the estimate against: it is judged
// by what the clock shows.
const standCheck = 'keeps moving through a stand of the clock and comes back to it after';
const recordedChecks = {
  // Nothing is heard before the context has rendered it (rendered), and
  // sound is heard at most the latencies the context reports and the least
  // delay its clock showed (the floor) later: the clock's account of the
  // sound heard lies between. The estimate keeps to it but for two
  // departures of its design: through a short stand of the clock it goes on
  // at half the page's pace, so it may pass what was rendered, but only at
  // that pace (or the page's, once the clock has stood 250 ms); after the
  // clock leaps, it catches up at up to twice the page's pace, so it may lie
  // further behind, but only while it gains at that pace, and it comes back
  // within a second.
  'passes what the context has rendered only at half the page\'s pace'({ out, rows }) {
    const stands = standsStill(rows, 240);
    const lookAhead = rate / 1000;  // 1 ms: the estimate's rounding and the clock's
    let ahead = 0;
    for (let i = 1; i < out.length; i++) {
      const o = out[i], p = out[i - 1];
      if (o.rendered < 0 || o.est <= o.rendered + lookAhead || stands.some((st) => o.s >= st.at + 240 && o.s < st.at + st.length)) continue;
      ahead++;
      const gained = (o.est - p.est) / rate * 1000, passed = o.s - p.s;
      assert.ok(gained <= passed / 2 + 0.1, `at ${o.s} ms, ${((o.est - o.rendered) / rate * 1000).toFixed(1)} ms past what was rendered: ` +
                `${gained.toFixed(1)} ms of sound in ${passed.toFixed(1)} ms`);
    }
    console.log(`# ${ahead} of ${out.length} estimates past what was rendered`);
  },

  'lies behind the clock\'s account only while it catches up, at up to twice the page\'s pace, for at most a second'({ out }) {
    const behind = (o) => o.rendered >= 0 && o.est < o.rendered - o.delay * rate - tolerance;
    let since = null, count = 0;
    for (let i = 1; i < out.length; i++) {
      const o = out[i], p = out[i - 1];
      if (!behind(o)) { since = null; continue; }
      count++;
      if (since === null) since = o.s;
      const gained = (o.est - p.est) / rate * 1000, passed = o.s - p.s;
      const lag = ((o.rendered - o.est) / rate - o.delay) * 1000;
      assert.ok(gained <= 2 * passed + 0.5 && gained >= passed, `at ${o.s} ms, ${lag.toFixed(1)} ms behind the clock's account: ` +
                `${gained.toFixed(1)} ms of sound in ${passed.toFixed(1)} ms`);
      assert.ok(o.s - since <= 1000, `behind the clock's account from ${since} ms to ${o.s} ms`);
    }
    console.log(`# ${count} of ${out.length} estimates behind the clock's account`);
  },

  // The floor is the most the clock ran ahead of the page's time over its
  // first 3 s: at page time s, currentTime(s) - s less the least of it
  // before. The page reads it in windows of 100 ms, which can only take
  // less.
  'learns no more floor than its clock ran ahead of the page\'s time'({ M, rows, watching }) {
    const runs = rows.filter((r) => r.running && r.currentTime > 0);
    let least = Infinity, most = 0;
    for (const r of runs) {
      if (r.currentTime - runs[0].currentTime > 3) break;
      const v = r.currentTime - r.at / 1000;
      least = Math.min(least, v);
      most = Math.max(most, v - least);
    }
    assert.ok(M.outputFloor.floor <= most + 1e-9, `floor ${M.outputFloor.floor}, the clock ran ${most} s ahead`);
    assert.equal(watching, false, 'the watch stops after 3 s of the clock');
  },

  // Through a stand of the clock of 250 ms or more (a busy machine, an
  // engine filling its output) the estimate goes on at the page's pace or
  // at half of it (the look-ahead's wobble); after it, it gains at most
  // twice the page's time and comes back within what the clock shows
  // within a second (or twice as long as it ran ahead, at half speed).
  [standCheck]({ out, rows }) {
    for (const { at, length } of standsStill(rows, 250)) {
      const a = out.find((o) => o.s >= at + 300);
      const b = out.findLast((o) => o.s < at + length && o.est < o.mixed);
      if (a && b && b.s - a.s > 50) {
        const moved = (b.est - a.est) / rate * 1000, passed = b.s - a.s;
        assert.ok(moved >= 0.45 * passed && moved <= 1.05 * passed, `stand at ${at} ms: ${moved.toFixed(1)} ms of sound in ${passed} ms`);
      }
      const after = out.filter((o) => o.s >= at + length);
      for (let i = 1; i < after.length; i++) {
        const gained = (after[i].est - after[i - 1].est) / rate * 1000, passed = after[i].s - after[i - 1].s;
        assert.ok(gained <= 2 * passed + 0.5, `at ${after[i].s} ms: ${gained.toFixed(1)} ms of sound in ${passed.toFixed(1)} ms`);
      }
      const ahead = after.length ? Math.max(0, (after[0].est - after[0].rendered) / rate * 1000) : 0;
      const back = after.find((o) => o.est <= o.rendered + rate / 1000 && o.est >= o.rendered - o.delay * rate - tolerance);
      assert.ok(back && back.s - at - length <= 1000 + 2 * ahead, `back ${back ? back.s - at - length : 'never'} ms after the stand`);
    }
  },
};

// How the page reads each engine's output timestamp: recorded and
// synthesized alike.
const stampChecks = {
  chromium: { 'takes the output timestamp as including the latency'({ M }) { assert.equal(M.heard.omits, false); } },
  firefox: { 'takes the output timestamp as leaving the latency out'({ M }) { assert.equal(M.heard.omits, true); } },
  webkit: { 'does not carry forward a timestamp that lies ahead of now'({ M }) { assert.equal(M.heard.omits, null); } },
};

// The floor each synthesized clock shows.
const floorChecks = {
  chromium: {
    'learns next to no floor from a clock that runs steadily'({ M, watching }) {
      assert.ok(M.outputFloor.floor < 0.006, `floor ${M.outputFloor.floor}`);
      assert.equal(watching, false, 'the watch stops after 3 s of the clock');
    },
  },
  firefox: {
    'learns next to no floor from a clock that runs steadily'({ M }) { assert.ok(M.outputFloor.floor < 0.004, `floor ${M.outputFloor.floor}`); },
  },
  webkit: {
    // Soon after the start, a stall and the leap after it count as the
    // output filling ahead too.
    'learns the burst of its start as the floor'({ trace, M }) {
      const lead = trace.burst.clock - trace.burst.within / 1000, floor = M.outputFloor.floor;
      if (trace.unheard) assert.ok(floor >= lead - engines.webkit.step, `floor ${floor}, lead ${lead}`);
      else assert.ok(Math.abs(floor - lead) <= 2 * engines.webkit.step, `floor ${floor}, lead ${lead}`);
    },
  },
};

const stallChecks = {
  // Through the stall it goes on at the page's pace, or at half of it where
  // it stands ahead of the clock (the look-ahead, one and a half animation
  // frames, moves with the frames' interval, so a clock that stands still
  // gives a position a little ahead, then a little behind).
  // Frames exactly evenly spaced give a position that stands exactly
  // still: the estimate then follows the page's time from 250 ms on.
  'keeps moving through a stall of the clock'({ trace, out }) {
    const { at, length } = trace.stall;
    const a = out.find((o) => o.s >= at + 300);
    const b = out.findLast((o) => o.s < at + length && o.est < o.mixed);  // not held by what was mixed
    const moved = (b.est - a.est) / rate * 1000, passed = b.s - a.s;
    const least = Number.isInteger(trace.frame) ? 0.95 : 0.45;
    assert.ok(passed > 50 && moved >= least * passed && moved <= 1.05 * passed, `${moved.toFixed(1)} ms of sound in ${passed} ms`);
  },
};
const leapChecks = {
  'catches up with the sound after the clock leaps, at up to twice its speed'({ trace, out }) {
    if (trace.unheard) return;
    const end = trace.stall.at + trace.stall.length;
    const after = out.filter((o) => o.s >= end);
    for (let i = 1; i < after.length; i++) {
      const gained = (after[i].est - after[i - 1].est) / rate * 1000, passed = after[i].s - after[i - 1].s;
      assert.ok(gained <= 2 * passed + 0.5, `at ${after[i].s} ms: ${gained.toFixed(1)} ms of sound in ${passed.toFixed(1)} ms`);
    }
    const level = after.find((o) => Math.abs(o.est - o.heard) <= tolerance);
    assert.ok(level && level.s - end <= 1000, `level ${level ? level.s - end : 'never'} ms after the leap`);
  },
};
const standChecks = {
  'waits for the sound at half speed where it ran ahead, then goes level with it'({ trace, out }) {
    const end = trace.stall.at + trace.stall.length;
    const after = out.filter((o) => o.s >= end + 20);
    const level = after.find((o) => o.est - o.heard <= tolerance);
    assert.ok(after[0].est - after[0].heard > 0.1 * rate, 'ahead of the sound when the clock runs again');
    for (let i = 1; i < after.length && after[i].s < level.s; i++) {
      const gained = (after[i].est - after[i - 1].est) / rate * 1000, passed = after[i].s - after[i - 1].s;
      assert.ok(gained <= passed / 2 + 0.5, `at ${after[i].s} ms: ${gained.toFixed(1)} ms of sound in ${passed.toFixed(1)} ms`);
    }
    // Half speed closes the gap by half a millisecond a millisecond.
    const gap = (after[0].est - after[0].heard) / rate * 1000;
    assert.ok(level.s - end <= 2 * gap + 500, `level ${level.s - end} ms after the clock runs again, ${gap.toFixed(0)} ms ahead then`);
  },
};

const longChecks = {
  // Through a stall longer than the blocks scheduled ahead (1.9 s deep),
  // the estimate comes to what was mixed and waits there.
  'stops at what was mixed when the clock stands still long'({ trace, out }) {
    const { at, length } = trace.stall;
    const held = out.filter((o) => o.s >= at && o.s < at + length && o.est >= o.mixed - 1);
    assert.ok(held.length > 10, `${held.length} estimates at what was mixed`);
  },
};

const name = process.argv[2];
if (name === '--list') {
  for (const t of Object.keys(traces)) console.log(t);
} else if (!traces[name]) {
  console.error(`usage: page_clock_test.mjs (${Object.keys(traces).join(' | ')}) | --list`);
  process.exitCode = 2;
} else {
  const run = replay(name);
  const { engine, recorded } = run.trace;
  const all = { ...checks, ...stampChecks[engine], ...(recorded ? recordedChecks : { ...synthesizedChecks, ...floorChecks[engine] }) };
  if (run.trace.stall) Object.assign(all, stallChecks, run.trace.stall.leap ? leapChecks : standChecks);
  if (run.trace.stall && run.trace.stall.length > 2000) Object.assign(all, longChecks);
  // A recording without a long stand of the clock says nothing of one.
  const skip = (what) => recorded && what === standCheck && !standsStill(run.rows, 250).length &&
    'the recording holds no stand of the clock of 250 ms or more (the synthesized traces do)';
  for (const [what, check] of Object.entries(all)) test(`${name}: ${what}`, { skip: skip(what) }, () => check(run));
}
