// The page's clock of the heard sound, linked into the page by emscripten as
// a JavaScript library (--js-library): the calls page_heard_setup,
// page_heard_watch_setup, page_heard_reset, page_heard_pause and
// page_heard_sample of web/main.cpp, over pageClock, which holds the logic.
//
// pageClock's functions read nothing of the page by name: they take the
// object the state lives on (M: Module in the page), SDL's audio state
// (audio: SDL.audio), the audio context (ctx: SDL.audioContext) and the page
// clock (now: a function giving performance.now(), in ms), and read each of
// them where the page needs its value, so that tests under node replay an
// engine's clock through the very code the page runs.
//
// Units: context times (currentTime, outputLatency, baseLatency, block
// times) in seconds; page times (now(), performanceTime) in milliseconds;
// sample counts at the device's rate (SDL.audio.freq, 44100 Hz).

mergeInto(LibraryManager.library, {
  $pageClock: {
    // The heard sound's state for a new showing (Module.heard): the blocks
    // scheduled (each { time: context time it starts at, first: its first
    // output sample, n: its samples }, oldest first), the estimate last
    // returned (last) and the block position it came from (raw), the page
    // time raw last moved (moved) and of the last call (now), the animation
    // frame's interval smoothed (frame, ms), whether the output timestamp
    // leaves the latency out (omits: null until told), and the standing
    // clock's watch (clock: currentTime last seen, clockMoved: page time it
    // last moved, deepUntil: context time the deep queue lasts to).
    fresh: function () {
      return { blocks: [], last: -Infinity, raw: -Infinity, moved: 0, now: 0, frame: 1000 / 60,
               omits: null, clock: -1, clockMoved: 0, deepUntil: Infinity };
    },

    // After SDL handed a block of `bytes` bytes to Web Audio (pushAudio):
    // the block is kept with the context time it is scheduled at and the
    // output sample it starts with (mixed(): samples mixed by now, its own
    // included), the last 64 of them (3 s). before: audio.nextPlayTime before
    // the call; unchanged, nothing was scheduled (paused, or an error).
    scheduled: function (M, audio, before, bytes, mixed, now) {
      const h = M.heard;
      if (!h || audio.nextPlayTime === before) return;
      const n = bytes / audio.bytesPerSample / audio.channels;
      h.blocks.push({ time: audio.nextPlayTime - audio.bufferDurationSecs, first: mixed() - n, n: n });
      if (h.blocks.length > 64) h.blocks.shift();
      if (!h.moved) h.moved = now();
    },

    // Before SDL schedules more blocks (queueNewAudioData): how many it keeps
    // scheduled (audio.numSimultaneouslyQueuedBuffers). A clock that stands
    // still while its context runs (WebKit's, for most of a second soon after
    // sound begins, while its output pipeline fills; again on a busy machine)
    // then leaps ahead, past the blocks scheduled by then. So for the first
    // 1.5 s of the clock, and while it stands still for more than 50 ms and
    // 1.5 s of its time after that, 1.9 s of blocks are kept scheduled
    // instead of 0.28 s. The picture follows the heard sound, so it does not
    // run ahead with them. Once the clock has stood still (M.heardClockStood,
    // kept for the page's life), 0.56 s are kept scheduled from then on (12
    // blocks instead of 5).
    deepen: function (M, ctx, audio, now) {
      const h = M.heard;
      if (!h || !h.blocks.length) return;
      const t = ctx.currentTime, at = now();
      if (t !== h.clock || ctx.state !== 'running') { h.clock = t; h.clockMoved = at; }
      if (at - h.clockMoved > 50) { h.deepUntil = Infinity; M.heardClockStood = true; }
      else if (h.deepUntil === Infinity) h.deepUntil = t + 1.5;
      const want = t < h.deepUntil ? 40 : M.heardClockStood ? 12 : 5;
      // Deeper a few blocks a call: mixing 1.9 s at once holds the page for
      // over half a second in an engine slow to start its code (WebKit's),
      // and no picture is drawn meanwhile.
      const queued = Math.ceil((audio.nextPlayTime - t - audio.bufferingDelay) / audio.bufferDurationSecs);
      audio.numSimultaneouslyQueuedBuffers = Math.min(want, Math.max(5, queued + 3));
    },

    // The least the output path can delay the sound, from the audio clock
    // alone: nothing is heard before the context has rendered it, and sound
    // is heard no faster than it plays. So at page time s the heard context
    // time is at most min over r <= s of (currentTime at r + (s - r)), and
    // the context runs at least currentTime(s) - s - min(currentTime(r) - r)
    // ahead of the ear. An engine whose output fills ahead in a burst as it
    // starts (WebKit's leaps some 60 ms within 30 ms, while reporting no
    // output latency) shows its delay so; a clock that runs steadily from
    // the start shows next to none. currentTime moves in steps, so a reading
    // lags the clock by up to a step: each 100 ms of readings counts by its
    // freshest, currentTime - s at its most, on both sides of the
    // difference. The context is read every 10 ms from when it runs for 3 s
    // of its time, and the floor is the most of that (held then: against the
    // page clock the audio clock drifts some 0.2 ms a second); it is learnt
    // again each time the context runs again.
    // The watch's state (Module.outputFloor): { floor (s), early: min over
    // the past windows of their freshest currentTime - s, first: the context
    // time the watch began at, win: the open window (its first page time,
    // ms, and its freshest reading) }.
    freshFloor: function () {
      return { floor: 0, early: Infinity, first: null, win: null };
    },

    // One reading of the watch, w its state. Returns false once the watch
    // has seen 3 s of the context's time (it stops then), else true.
    look: function (w, ctx, now) {
      const t = ctx.currentTime, at = now();
      if (ctx.state !== 'running' || !(t > 0)) return true;
      if (w.first === null) w.first = t;
      if (t - w.first > 3) return false;
      const v = t - at / 1000;
      if (!w.win) w.win = { at: at, most: v };
      else if (at - w.win.at < 100) w.win.most = Math.max(w.win.most, v);
      else {
        w.early = Math.min(w.early, w.win.most);
        w.floor = Math.max(w.floor, w.win.most - w.early);
        w.win = { at: at, most: v };
      }
      return true;
    },

    // The page clock stops counting for the heard sound (hidden page): no
    // stretch of page time before this counts as the audio clock standing
    // still.
    pause: function (h, now) {
      if (h) { h.now = 0; h.moved = h.blocks.length ? now() : 0; }
    },

    // The output sample heard when a picture drawn aheadUs microseconds from
    // now reaches the screen: the audio clock at that moment (the output
    // timestamp's context time carried forward to it, less the context's
    // base and output latency where the timestamp leaves them out: that is
    // so where the timestamp, carried forward to now, gives the context's
    // current time rather than a time that much earlier), in the block
    // scheduled there. A picture is on the screen about one animation frame
    // after it is drawn, and a frame is drawn at the animation frame nearest
    // its start, not the first one after it: the estimate looks half an
    // animation frame further still. Never steps back and never passes
    // `mixed` (nothing is heard that was not mixed). Where the clock stands
    // still for more than 250 ms (an engine filling its output, a busy
    // machine), the estimate follows the page's time instead; then, ahead of
    // the sound, it goes on at half speed until the sound comes level, and
    // behind it, at up to twice the speed (a leap of more than a second is
    // taken at once). One second before sample 0 with no block scheduled
    // yet. rate: the device's samples a second.
    sample: function (M, ctx, rate, now, aheadUs, mixed) {
      const h = M.heard;
      const at0 = now();
      const step = h.now ? at0 - h.now : 0;  // ms since the last call
      h.now = at0;
      if (step > 0 && step < 100) h.frame += (step - h.frame) / 8;
      if (!h.blocks.length) return h.last === -Infinity ? -rate : h.last;
      const at = at0 + aheadUs / 1000 + 1.5 * h.frame;  // ms, page clock
      const latency = (ctx.outputLatency || 0) + (ctx.baseLatency || 0);  // s, from the context to the ear
      let t;
      const ts = typeof ctx.getOutputTimestamp === 'function' ? ctx.getOutputTimestamp() : null;
      // A pair whose page time lies ahead of now (WebKit's) cannot be carried
      // forward: the current time is taken as the time at this call then.
      if (ts && ts.performanceTime > 0 && ts.performanceTime <= at0 + 1 && ts.contextTime > 0) {
        // The pair at now against the current time: the latency apart where
        // the pair includes it (Chromium's), level where it does not
        // (Firefox's, which moves both its times back by the output latency).
        const apart = ctx.currentTime - (ts.contextTime + (at0 - ts.performanceTime) / 1000);
        if (latency > 0 && apart > latency / 2) h.omits = false;
        else if (h.omits === null && latency > 0) h.omits = true;
        t = ts.contextTime + (at - ts.performanceTime) / 1000 - (h.omits ? latency : 0);
      } else {
        t = ctx.currentTime + (at - at0) / 1000 - latency;
      }
      const floor = M.outputFloor ? M.outputFloor.floor : 0;
      t = Math.min(t, ctx.currentTime + (at - at0) / 1000 - floor);  // never less delay than the floor
      let raw = h.blocks[0].first - 1;  // before the oldest block kept: nothing of them heard
      for (let i = h.blocks.length - 1; i >= 0; i--) {
        const b = h.blocks[i];
        if (b.time <= t) { raw = b.first + Math.min((t - b.time) * rate, b.n); break; }
      }
      if (raw > h.raw) { h.raw = raw; h.moved = at0; }
      const perMs = rate / 1000;
      const target = at0 - h.moved > 250 ? Math.max(raw, h.last + step * perMs) : raw;
      let est;
      if (h.last === -Infinity || target - h.last > rate) est = target;
      else if (target >= h.last) est = Math.min(target, h.last + 2 * step * perMs);
      else est = h.last + step * perMs / 2;
      est = Math.max(Math.min(est, mixed), h.last);
      h.last = est;
      return Math.floor(est);
    },
  },

  // The heard sound, from the audio context's clock: SDL's scheduling of
  // its blocks wrapped to keep them (pageClock.scheduled) and to keep more
  // of them scheduled while the clock stands still (pageClock.deepen).
  // Returns 0 when the library has not the parts this wraps.
  page_heard_setup__deps: ['$pageClock'],
  page_heard_setup: function () {
    if (typeof SDL === 'undefined' || !SDL.audio || typeof SDL.audio.pushAudio !== 'function') return 0;
    const push = SDL.audio.pushAudio;
    SDL.audio.pushAudio = function (ptr, bytes) {
      const before = SDL.audio.nextPlayTime;
      push(ptr, bytes);
      pageClock.scheduled(Module, SDL.audio, before, bytes, () => Module['_web_samples_mixed'](),
                          () => performance.now());
    };
    const fill = SDL.audio.queueNewAudioData;
    SDL.audio.queueNewAudioData = function () {
      pageClock.deepen(Module, SDL.audioContext, SDL.audio, () => performance.now());
      fill();
    };
    return 1;
  },

  // The output's floor (pageClock.look), read every 10 ms while the watch
  // runs, learnt again from a fresh state each time the context stops.
  page_heard_watch_setup__deps: ['$pageClock'],
  page_heard_watch_setup: function () {
    const ctx = typeof SDL !== 'undefined' && SDL.audioContext;
    if (!ctx) return;
    Module.outputFloor = pageClock.freshFloor();
    let timer = null;
    const look = () => {
      if (pageClock.look(Module.outputFloor, ctx, () => performance.now())) return;
      clearInterval(timer);
      timer = null;
    };
    const watch = () => { if (timer === null) timer = setInterval(look, 10); };
    ctx.addEventListener('statechange', () => {
      if (ctx.state !== 'running') Module.outputFloor = pageClock.freshFloor();
      watch();
    });
    watch();
  },

  // Forgets the blocks (a new showing, or the device taking over again).
  page_heard_reset__deps: ['$pageClock'],
  page_heard_reset: function () {
    Module.heard = pageClock.fresh();
    if (typeof SDL !== 'undefined' && SDL.audio) SDL.audio.numSimultaneouslyQueuedBuffers = 5;
  },

  // The page clock stops counting for the heard sound (hidden page).
  page_heard_pause__deps: ['$pageClock'],
  page_heard_pause: function () {
    pageClock.pause(Module.heard, () => performance.now());
  },

  // pageClock.sample for the page's frame loop: ahead_us in microseconds,
  // mixed the samples mixed so far; returns an output sample.
  page_heard_sample__deps: ['$pageClock'],
  page_heard_sample: function (ahead_us, mixed) {
    return pageClock.sample(Module, SDL.audioContext, SDL.audio.freq, () => performance.now(), ahead_us, mixed);
  },
});
