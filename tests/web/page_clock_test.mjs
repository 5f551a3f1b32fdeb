// The page's clock of the heard sound (web/page_clock.js) under node, one
// clock trace a run:
//   node page_clock_test.mjs TRACE     (node:test; --list prints the traces)
//
// Each trace is an engine's audio clock as the page sees it, replayed through
// the library's own functions with a stand-in for SDL's block scheduling
// (emscripten's SDL: each block starts at max(currentTime + 50 ms, where the
// last one ends), blocks are added while less than 50 ms + the queue's depth
// of blocks lies ahead of currentTime). The traces are built in code after
// what docs/sync.md records of each engine, not recorded from a browser:
//   Chromium: currentTime in steps of 256 frames at 48 kHz; baseLatency
//     11.6 ms, outputLatency 32 ms; an output timestamp whose contextTime is
//     the time heard at its performanceTime, the last step (so it includes
//     the latency).
//   Firefox ESR: steps of 128 frames at 44.1 kHz; outputLatency 26.3 ms,
//     baseLatency 0 (not recorded; assumed); a timestamp with both times
//     moved back by outputLatency (so it leaves the latency out).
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
  const file = join(dirname(fileURLToPath(import.meta.url)), '../../web/page_clock.js');
  const library = {};
  vm.runInNewContext(readFileSync(file, 'utf8'), {
    LibraryManager: { library },
    mergeInto: (into, items) => Object.assign(into, items),
  }, { filename: file });
  return library.$pageClock;
}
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

const started = 100;  // page ms the context runs from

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

// Replays a trace: the page's calls in the order the page makes them, one
// page millisecond at a time. Returns every estimate with what it is judged by.
function replay(name) {
  const trace = traces[name];
  let s = 0;
  const now = () => s;
  const ctx = context(trace, now);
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
  let nextFrame = started;
  for (; s <= trace.end; s++) {
    if (s % 10 === 0) {
      if (watching) watching = pageClock.look(M.outputFloor, ctx, now);
      if (s >= started) queue();
    }
    if (s >= nextFrame) {
      nextFrame += frameMs;
      queue();
      const est = pageClock.sample(M, ctx, rate, now, aheadUs, mixed);
      const shown = s + aheadUs / 1000 + 1.5 * frameMs;  // when the picture is on the screen
      out.push({ s, est, mixed, heard: sampleAt(heardAt(trace, shown)), depth: audio.numSimultaneouslyQueuedBuffers });
    }
  }
  return { trace, out, M, watching };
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

  'keeps 1.9 s of blocks scheduled while the clock starts, 0.28 s once it runs steadily, 0.56 s after it stood'({ trace, out, M }) {
    const early = out.filter((o) => o.s >= started + 300 && o.s < started + 1000);
    for (const o of early) assert.ok(o.depth > 5, `at ${o.s} ms: ${o.depth} blocks`);
    assert.equal(Math.max(...out.map((o) => o.depth)), 40);
    assert.equal(out.at(-1).depth, trace.stall ? 12 : 5);
    assert.equal(M.heardClockStood === true, Boolean(trace.stall));
  },
};

const engineChecks = {
  chromium: {
    'takes the output timestamp as including the latency'({ M }) { assert.equal(M.heard.omits, false); },
    'learns next to no floor from a clock that runs steadily'({ M, watching }) {
      assert.ok(M.outputFloor.floor < 0.006, `floor ${M.outputFloor.floor}`);
      assert.equal(watching, false, 'the watch stops after 3 s of the clock');
    },
  },
  firefox: {
    'takes the output timestamp as leaving the latency out'({ M }) { assert.equal(M.heard.omits, true); },
    'learns next to no floor from a clock that runs steadily'({ M }) { assert.ok(M.outputFloor.floor < 0.004, `floor ${M.outputFloor.floor}`); },
  },
  webkit: {
    'does not carry forward a timestamp that lies ahead of now'({ M }) { assert.equal(M.heard.omits, null); },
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
  const all = { ...checks, ...engineChecks[run.trace.engine] };
  if (run.trace.stall) Object.assign(all, stallChecks, run.trace.stall.leap ? leapChecks : standChecks);
  if (run.trace.stall && run.trace.stall.length > 2000) Object.assign(all, longChecks);
  for (const [what, check] of Object.entries(all)) test(`${name}: ${what}`, () => check(run));
}
