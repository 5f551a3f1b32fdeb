// The page in a headless browser, one case per run:
//   node browser_test.mjs BUILD_WEB_DIR NATIVE_BUILD_DIR ENGINE CASE
//   node browser_test.mjs --list
// ENGINE: chromium | firefox | webkit. CASE: see the cases below (--list
// prints them). The sound cases compare what the page hands to
// Web Audio with the native capture's sound (NATIVE_BUILD_DIR/ulvenrak-capture
// --wav). Every case also fails on an error in the browser's console.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serve } from '../../web/serve.mjs';
import { engines, runPage } from './engines.mjs';

const [root, nativeArg, engine, name] = process.argv.slice(2);
const nativeBuild = nativeArg && resolve(nativeArg);
// Bound on a page that hangs (not a speed requirement): the song takes about
// 15 s of real time to reach position 200.
const hang = 90000;

const cases = {
  // Autoplay where the browser allows sound without a gesture: the demo
  // plays, the song position rises past 200, and the picture has the black
  // border rows above and below a picture.
  async autoplay(page, url) {
    await page.setViewport(1280, 720);
    await page.beforeLoad(recorder);
    await page.goto(url + '?autoplay=1');
    await page.waitFor(`ulvenrak.state() === 'playing'`, hang);
    await page.waitFor(`ulvenrak.position() > 200`, hang, 'position past 200');
    const r = await page.eval(`(() => { const b = document.getElementById('canvas').getBoundingClientRect();
      return { x: b.x, y: b.y, width: b.width, height: b.height }; })()`);
    const shot = await page.screenshot(r);
    // Screen rows 0-23 and 216-239 are border; the picture is rows 24-215.
    const rowOf = (y) => Math.floor((y + 0.5) * shot.height / 240);
    const dark = (y) => { for (let x = 0; x < shot.width; x += 3) if (shot.pixel(x, y).slice(0, 3).some((c) => c > 8)) return false; return true; };
    for (const y of [0, 5, 12, 22, 217, 230, 239]) if (!dark(rowOf(y))) throw new Error(`screen row ${y} is not black border`);
    let lit = 0;
    for (let y = 24; y < 216; y += 4) for (let x = 0; x < shot.width; x += 7) if (shot.pixel(x, rowOf(y)).slice(0, 3).some((c) => c > 24)) lit++;
    if (lit < 20) throw new Error(`no picture between the borders (${lit} lit samples)`);
    if (await page.eval(`ulvenrak.state()`) !== 'playing') throw new Error('stopped');
    await page.waitFor(`ulvenrak.sound() === 'on' && __handed.length >= 20`, hang, 'sound');
    await checkSoundGoesOn(page);
  },

  // Without autoplay nothing plays until the start control is clicked; the
  // click starts the demo with sound, from its first sample, and does not
  // end it.
  async 'start-control'(page, url) {
    await page.setViewport(1280, 720);
    await page.beforeLoad(recorder);
    await page.goto(url);
    await page.waitFor(`ulvenrak.state() === 'ready'`, hang);
    // A hundred animation frames later: still waiting, nothing computed.
    await page.eval(`new Promise((r) => { let n = 0; const f = () => (++n < 100 ? requestAnimationFrame(f) : r()); f(); })`);
    if (await page.eval(`ulvenrak.state()`) !== 'ready') throw new Error('started without the start control');
    if (await page.eval(`ulvenrak.position()`) !== 0) throw new Error('a frame was computed before the start');
    if (await page.eval(`document.getElementById('play').hidden`)) throw new Error('no start control');
    await page.clickElement('#play');
    await page.waitFor(`ulvenrak.state() === 'playing'`, hang);
    await page.waitFor(`ulvenrak.position() >= 10`, hang, 'position rising after the start');
    // Some seconds later (row 40 is about 5 s into the song) it still runs.
    await page.waitFor(`ulvenrak.position() >= 40 || ulvenrak.state() !== 'playing'`, hang);
    if (await page.eval(`ulvenrak.state()`) !== 'playing') throw new Error('the starting click ended the demo');
    await page.waitFor(`ulvenrak.sound() === 'on' && __handed.length >= 20`, hang, 'sound after the click');
    await checkSoundGoesOn(page);
  },

  // A click on the picture ends the demo and offers to watch again; watching
  // again starts from position 0; Escape ends it as well.
  async 'click-ends-and-watch-again'(page, url) {
    await page.setViewport(1280, 720);
    await page.goto(url + '?autoplay=1');
    await page.waitFor(`ulvenrak.position() >= 20`, hang, 'position 20');
    await page.clickElement('#canvas');
    await page.waitFor(`ulvenrak.state() === 'ended'`, hang, 'ended after a click on the picture');
    if (await page.eval(`document.getElementById('again').hidden`)) throw new Error('no watch-again control');
    const before = await page.eval(`ulvenrak.position()`);
    await page.clickElement('#again');
    await page.waitFor(`ulvenrak.state() === 'playing'`, hang);
    // The first position the new showing reads is that of its first rows.
    await page.waitFor(`ulvenrak.position() !== ${before}`, hang, 'a new frame');
    const first = await page.eval(`ulvenrak.position()`);
    if (first > 10) throw new Error(`watching again started at position ${first}`);
    await page.waitFor(`ulvenrak.position() >= 10`, hang, 'the new showing going on');
    if (await page.eval(`ulvenrak.state()`) !== 'playing') throw new Error('the watch-again click ended the demo');
    // Escape ends it too.
    await page.key('Escape');
    await page.waitFor(`ulvenrak.state() === 'ended'`, hang, 'ended after Escape');
  },

  // Autoplay where the browser keeps sound off: the demo plays all the same,
  // on its own clock, says that sound is off, and turns it on on request
  // without a break in the song.
  async 'sound-off'(page, url) {
    await page.setViewport(1280, 720);
    await page.goto(url + '?autoplay=1');
    await page.waitFor(`ulvenrak.position() >= 20`, hang, 'position rising without sound');
    if (await page.eval(`Module.audioContext.state`) === 'running') throw new Error('sound was not blocked');
    if (await page.eval(`document.getElementById('notice').hidden`)) throw new Error('no notice that sound is off');
    await page.clickElement('#sound');
    await page.waitFor(`document.getElementById('notice').hidden`, hang, 'the notice gone once sound is on');
    if (await page.eval(`Module.audioContext.state`) !== 'running') throw new Error('sound did not start');
    const p = await page.eval(`ulvenrak.position()`);
    await page.waitFor(`ulvenrak.position() >= ${p + 8}`, hang, 'position rising with sound');
    if (await page.eval(`ulvenrak.state()`) !== 'playing') throw new Error('the click on the sound button ended the demo');
  },

  // The F key and the button switch full screen on and off (the picture's
  // stage, through the Fullscreen API).
  async 'full-screen'(page, url) {
    await page.setViewport(1280, 720);
    await page.goto(url);
    await page.waitFor(`ulvenrak.state() === 'ready'`, hang);
    const on = `document.fullscreenElement && document.fullscreenElement.id === 'stage'`;
    await page.key('f');
    await page.waitFor(on, hang, 'full screen after F');
    await page.key('f');
    await page.waitFor(`!document.fullscreenElement`, hang, 'window after F again');
    await page.clickElement('#fullscreen');
    await page.waitFor(on, hang, 'full screen after the button');
  },

  // Without WebAssembly the page says so instead of failing silently.
  async 'no-webassembly'(page, url) {
    await page.beforeLoad('delete window.WebAssembly;');
    await page.goto(url);
    const text = await page.eval(`document.getElementById('status').textContent`);
    if (!/WebAssembly/.test(text)) throw new Error(`status reads '${text}'`);
    if (await page.eval(`ulvenrak.state()`) !== 'error') throw new Error('state is not error');
  },

  // The picture is a whole multiple of 320x240 in device pixels wherever one
  // fits (each picture pixel k x k device pixels, whatever devicePixelRatio),
  // centred; where not even 1x fits, the largest 4:3 size that does.
  // A checkerboard of two greys drawn into the canvas shows every picture
  // pixel's size in the screenshot. An engine that has one device pixel
  // ratio per browser (page.ratios) checks the sizes at that ratio.
  async 'square-pixels'(page, url) {
    await page.goto(url);
    await page.waitFor(`ulvenrak.state() === 'ready'`, hang);
    // width, height (CSS pixels), devicePixelRatio, whole multiple (0: none fits)
    const table = [[1280, 720, 1, 3], [1280, 720, 1.25, 3], [1366, 768, 1.5, 4], [800, 600, 2, 5],
                   [700, 500, 1, 2], [300, 200, 1, 0], [600, 800, 1, 1],
                   [1280, 720, 2, 6], [700, 500, 2, 4], [300, 200, 2, 1]];
    const rows = table.filter(([, , dpr]) => !page.ratios || page.ratios.includes(dpr));
    if (!rows.length) throw new Error(`no size to check at device pixel ratio ${page.ratios}`);
    for (const [w, h, dpr, k] of rows) {
      const where = `${w}x${h} at ${dpr}x`;
      await page.setViewport(w, h, dpr);
      await page.eval(`new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))`);
      const b = await page.eval(`(() => { const c = document.getElementById('canvas'), b = c.getBoundingClientRect();
        const d = c.getContext('2d').createImageData(320, 240);
        for (let y = 0; y < 240; y++) for (let x = 0; x < 320; x++) {
          const v = (x + y) & 1 ? 255 : 128, i = (y * 320 + x) * 4;
          d.data[i] = d.data[i + 1] = d.data[i + 2] = v; d.data[i + 3] = 255;
        }
        c.getContext('2d').putImageData(d, 0, 0);
        document.getElementById('overlay').hidden = true;  // the start control's veil over the picture
        document.getElementById('controls').style.display = 'none';
        return { x: b.x, y: b.y, width: b.width, height: b.height, vw: innerWidth, vh: innerHeight, dpr: devicePixelRatio }; })()`);
      await page.eval(`new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))`);
      if (b.vw !== w || b.vh !== h || b.dpr !== dpr) throw new Error(`${where}: viewport ${b.vw}x${b.vh} at ${b.dpr}x`);
      if (b.x < 0 || b.y < 0 || b.x + b.width > w + 0.01 || b.y + b.height > h + 0.01) throw new Error(`${where}: outside the window`);
      const shot = await page.screenshot({ x: 0, y: 0, width: w, height: h });
      if (shot.width !== Math.round(w * dpr)) throw new Error(`${where}: screenshot ${shot.width} wide, not in device pixels`);
      // Each device pixel as 0 (the black around the picture), 1 (grey) or 2 (white).
      const cls = (x, y) => { const v = shot.pixel(x, y)[0]; return v < 64 ? 0 : v < 200 ? 1 : 2; };
      // The runs of one colour along a line of device pixels through the picture.
      const runs = (n, at) => {
        const out = [];
        for (let i = 0; i < n; i++) {
          const c = at(i);
          if (c === 0) continue;
          if (out.length && out[out.length - 1].c === c && out[out.length - 1].end === i) out[out.length - 1].end++;
          else out.push({ c, start: i, end: i + 1 });
        }
        return out;
      };
      if (k === 0) {
        // Not even 1x fits: the largest 4:3 size that fits (smaller than the
        // picture, so some picture pixels get no device pixel of their own).
        const largest = Math.min(w * dpr, h * dpr * 4 / 3), wd = b.width * dpr, hd = b.height * dpr;
        if (Math.abs(wd * 3 - hd * 4) > 4) throw new Error(`${where}: picture ${wd}x${hd} device pixels, not 4:3`);
        if (wd < largest - 4 || wd > w * dpr) throw new Error(`${where}: ${wd} device pixels wide, the largest fit is ${largest}`);
        continue;
      }
      const cx = Math.round((b.x + b.width / 2) * dpr), cy = Math.round((b.y + b.height / 2) * dpr);
      const row = runs(shot.width, (x) => cls(x, cy)), col = runs(shot.height, (y) => cls(cx, y));
      if (row.length !== 320 || col.length !== 240) throw new Error(`${where}: ${row.length}x${col.length} picture pixels seen, not 320x240`);
      const widthDev = row[319].end - row[0].start, heightDev = col[239].end - col[0].start;
      if (widthDev !== 320 * k || heightDev !== 240 * k) throw new Error(`${where}: picture ${widthDev}x${heightDev} device pixels, not ${320 * k}x${240 * k}`);
      // Every picture pixel k x k: every row and every column of the picture.
      for (let y = col[0].start; y < col[239].end; y++) {
        const r = runs(shot.width, (x) => cls(x, y));
        const bad = r.find((run) => run.end - run.start !== k);
        if (r.length !== 320 || bad) throw new Error(`${where}: device row ${y}: ${r.length} runs${bad ? `, one ${bad.end - bad.start} wide at ${bad.start}` : ''}`);
      }
      for (let x = row[0].start; x < row[319].end; x++) {
        const r = runs(shot.height, (y) => cls(x, y));
        const bad = r.find((run) => run.end - run.start !== k);
        if (r.length !== 240 || bad) throw new Error(`${where}: device column ${x}: ${r.length} runs${bad ? `, one ${bad.end - bad.start} high at ${bad.start}` : ''}`);
      }
      // Centred to a device pixel.
      const left = row[0].start, right = shot.width - row[319].end;
      if (Math.abs(left - right) > 1) throw new Error(`${where}: ${left} device pixels left of the picture, ${right} right`);
    }
  },

  // Sound from the first sample: started with the audio context running
  // (autoplay allowed, the device open), the page hands Web Audio 20 s of
  // blocks that are the native capture's sound sample for sample, each
  // scheduled where the one before ends.
  async 'sound-proof'(page, url) {
    await page.setViewport(1280, 720);
    await page.beforeLoad(recorder);
    await page.goto(url);
    await page.waitFor(`ulvenrak.state() === 'ready' && Module.audioContext.state === 'running'`, hang, 'the device open');
    await page.clickElement('#play');
    await page.waitFor(`ulvenrak.state() === 'playing'`, hang);
    await page.waitFor(`__handed.length >= ${blocks20s}`, hang, '20 s of sound handed to Web Audio');
    if (await page.eval(`ulvenrak.sound()`) !== 'on') throw new Error('the page does not say that sound is on');
    if (!(await page.eval(`document.getElementById('notice').hidden`))) throw new Error('a notice about sound while it plays');
    const { times, samples } = await handed(page, blocks20s);
    checkBackToBack(times);
    checkEqualsNative(samples, 0);
  },

  // A page hidden during a showing pauses it, sound and picture together,
  // and goes on where it was when shown again: the song position stands
  // still, no block is handed to Web Audio, the context is suspended; after
  // it the sound is still the native capture's from the first sample, back
  // to back.
  async 'hidden-pauses'(page, url) {
    await page.setViewport(1280, 720);
    await page.beforeLoad(recorder + visibility);
    await page.goto(url);
    await page.waitFor(`ulvenrak.state() === 'ready' && Module.audioContext.state === 'running'`, hang, 'the device open');
    await page.clickElement('#play');
    await page.waitFor(`ulvenrak.sound() === 'on' && ulvenrak.position() >= 20`, hang, 'playing with sound');
    await page.eval(`__setHidden(true)`);
    await page.waitFor(`Module.audioContext.state === 'suspended'`, hang, 'the context suspended');
    const p = await page.eval(`ulvenrak.position()`), n = await page.eval(`__handed.length`);
    await frames(page, 60);
    if (await page.eval(`ulvenrak.position()`) !== p) throw new Error('the picture went on while hidden');
    if (await page.eval(`__handed.length`) !== n) throw new Error('sound was handed to Web Audio while hidden');
    await page.eval(`__setHidden(false)`);
    await page.waitFor(`ulvenrak.position() >= ${p + 8}`, hang, 'going on when shown');
    await page.waitFor(`__handed.length >= ${n + 20}`, hang, 'sound going on when shown');
    if (await page.eval(`ulvenrak.sound()`) !== 'on') throw new Error('sound not on again');
    const { times, samples } = await handed(page);
    checkBackToBack(times);
    checkEqualsNative(samples, 0);
  },

  // An engine that holds its animation frames for a while from the click
  // that starts its sound (WebKit's stop for half a second to a second): the
  // showing, and with it the song, begins once frames come again, so that its
  // first pictures are drawn; the song is then heard from its first sample.
  async 'frames-held-at-start'(page, url) {
    await page.setViewport(1280, 720);
    await page.beforeLoad(recorder + framesHeld(700));
    await page.goto(url);
    await page.waitFor(`ulvenrak.state() === 'ready'`, hang);
    await page.clickElement('#play');
    await page.waitFor(`ulvenrak.sound() === 'on' && __handed.length >= 20`, hang, 'sound after the click');
    const { released, first } = await page.eval(`({ released: __framesReleasedAt, first: __handed[0].at })`);
    if (released === null) throw new Error('the animation frames were never held');
    if (!(first >= released))
      throw new Error(`the song's first block was handed ${(released - first).toFixed(0)} ms before animation frames came again`);
    const { times, samples } = await handed(page);
    checkBackToBack(times);
    checkEqualsNative(samples, 0);
  },

  // The own clock (here: no Web Audio at all) never catches up more than a
  // few blocks at once: the clock jumping 10 minutes (a page whose frames
  // stopped) leaves the song where it stood instead of running it to its end.
  async 'catch-up-bounded'(page, url) {
    await page.beforeLoad(`delete window.AudioContext; delete window.webkitAudioContext;
      const now = Date.now; let shift = 0; Date.now = () => now() + shift; window.__jump = (ms) => { shift += ms; };`);
    await page.goto(url + '?autoplay=1');
    await page.waitFor(`ulvenrak.position() >= 20`, hang, 'playing without sound');
    if (await page.eval(`ulvenrak.sound()`) !== 'none') throw new Error('the page does not know it has no sound output');
    const text = await page.eval(`document.getElementById('notice').hidden ? '' : document.getElementById('notice-text').textContent`);
    if (!/no sound output/.test(text)) throw new Error(`notice reads '${text}'`);
    const p = await page.eval(`ulvenrak.position()`);
    await page.eval(`__jump(600000)`);
    await frames(page, 5);
    const q = await page.eval(`ulvenrak.position()`);
    if (await page.eval(`ulvenrak.state()`) !== 'playing') throw new Error('the song ran to its end at once');
    // Rows are 120 ms at speed 6: five blocks (232 ms) and the frames' own
    // time are a few rows, not the minutes the clock jumped.
    if (q - p > 12) throw new Error(`position ${p} to ${q} in five frames`);
  },

  // Touch screens: a tap on Start starts the showing with sound, a tap on the
  // picture ends it.
  async touch(page, url) {
    await page.setViewport(1280, 720);
    await page.beforeLoad(recorder);
    await page.goto(url);
    await page.waitFor(`ulvenrak.state() === 'ready'`, hang);
    await page.tapElement('#play');
    await page.waitFor(`ulvenrak.state() === 'playing'`, hang);
    await page.waitFor(`ulvenrak.sound() === 'on' && __handed.length > 0`, hang, 'sound after the tap');
    await page.waitFor(`ulvenrak.position() >= 10`, hang, 'position rising after the tap');
    if (await page.eval(`ulvenrak.state()`) !== 'playing') throw new Error('the starting tap ended the demo');
    await page.tapElement('#canvas');
    await page.waitFor(`ulvenrak.state() === 'ended'`, hang, 'ended after a tap on the picture');
  },
};

// An audio device slow to open: after the page asks for sound the context
// reads 'suspended' for `delay` ms more, then runs and says so
// (statechange). Every start waits for it within the start's wait (2.5 s):
// a click on Start, a start by itself (autoplay), and Watch again after the
// device went away between showings. Opening within the wait, the showing
// begins once the device runs and the music plays from its first sample:
// the first block of the showing is handed to a running context, and the
// sound handed is the native sound from sample 0. Opening later, the showing
// begins on the page's own clock, the page says that sound is starting, and
// the device takes over where the song stands: the first block it hands is
// the native sound from a whole block on, the blocks the own clock had
// mixed, and the rest follows back to back. Not running 5 s after the
// click, the page says that sound is off, with the button to turn it on,
// and still takes the device when it opens.
const slowDevices = { 'sound-opens-soon': { delay: 700, start: 'click', fromFirst: true },
                      'sound-opens-slowly': { delay: 1500, start: 'click', fromFirst: true },
                      'autoplay-sound-opens-slowly': { delay: 1500, start: 'autoplay', fromFirst: true },
                      'again-sound-opens-slowly': { delay: 1500, start: 'again', fromFirst: true },
                      'sound-opens-late': { delay: 4000, start: 'click', fromFirst: false },
                      'sound-opens-very-late': { delay: 8000, start: 'click', fromFirst: false, offFirst: true } };
for (const [name, { delay, start, fromFirst, offFirst }] of Object.entries(slowDevices)) {
  cases[name] = async (page, url) => {
    await page.setViewport(1280, 720);
    await page.beforeLoad(recorder + slowDevice(delay));
    await page.goto(start === 'autoplay' ? url + '?autoplay=1' : url);
    let from = 0;  // the showing's first block among those handed
    if (start === 'again') {
      // A first showing, ended; then the device goes away.
      await page.waitFor(`ulvenrak.state() === 'ready'`, hang);
      await page.clickElement('#play');
      await page.waitFor(`ulvenrak.sound() === 'on' && ulvenrak.position() >= 10`, hang, 'the first showing with sound');
      await page.clickElement('#canvas');
      await page.waitFor(`ulvenrak.state() === 'ended'`, hang, 'the first showing ended');
      await page.eval(`__deviceLost()`);
      from = await page.eval(`(__playingAt = null, __handed.length)`);
      await page.clickElement('#again');
    } else if (start === 'click') {
      await page.waitFor(`ulvenrak.state() === 'ready'`, hang);
      await page.clickElement('#play');
    }
    if (!fromFirst) {
      await page.waitFor(`ulvenrak.position() > 0`, hang, 'the showing begun on the own clock');
      const notice = await page.eval(`[document.getElementById('notice').hidden, document.getElementById('notice-text').textContent,
                                       document.getElementById('sound').hidden, ulvenrak.sound(), __handed.length]`);
      if (notice[0] || !/starting/.test(notice[1]) || !notice[2] || notice[3] !== 'starting' || notice[4] !== 0)
        throw new Error(`while the device opens: notice ${JSON.stringify(notice)}`);
    }
    if (offFirst) {
      await page.waitFor(`ulvenrak.sound() !== 'starting'`, hang, 'the page giving up waiting');
      const notice = await page.eval(`[document.getElementById('notice').hidden, document.getElementById('notice-text').textContent,
                                       document.getElementById('sound').hidden, ulvenrak.sound()]`);
      if (notice[0] || !/off/.test(notice[1]) || notice[2] || notice[3] !== 'off')
        throw new Error(`when the device has not opened after 5 s: notice ${JSON.stringify(notice)}`);
    }
    await page.waitFor(`ulvenrak.state() === 'playing' && ulvenrak.sound() === 'on' && __handed.length >= ${from + 60}`,
                       hang, 'sound once the device is open');
    if (!(await page.eval(`document.getElementById('notice').hidden`))) throw new Error('the notice stays once sound is on');
    const all = await handed(page);
    const times = all.times.slice(from), samples = all.samples.subarray(from * 2048);
    checkBackToBack(times);
    let block = 0;
    if (fromFirst) {
      const { opened, playing } = await page.eval(`({ opened: __deviceOpenedAt, playing: __playingAt })`);
      if (!(playing >= opened))
        throw new Error(`the showing began ${(opened - playing).toFixed(0)} ms before the device opened`);
      if (!times[0].running) throw new Error("the showing's first block was handed to a context not running");
    } else {
      // Where the device took over: the block of the native sound that the
      // first handed block equals; the own clock ran from the start of the
      // showing to then, a block every 2048 / 44100 s.
      block = nativeBlockOf(samples);
      const ranMs = times[0].at - (await page.eval(`__playingAt`));
      const expected = ranMs * 44100 / 2048 / 1000;
      if (block < 0 || Math.abs(block - expected) > 3)
        throw new Error(`the device took over at block ${block}, the own clock ran ${ranMs.toFixed(0)} ms (${expected.toFixed(1)} blocks)`);
    }
    checkEqualsNative(samples, block * 2048);
  };
}

// Full screen where only the prefixed API exists, and where none does (the
// button hidden, F does nothing).
const fullScreenApis = {
  'full-screen-prefixed': { remove: ['requestFullscreen', 'exitFullscreen', 'fullscreenElement', 'fullscreenEnabled'], button: true },
  'full-screen-none': { remove: ['requestFullscreen', 'exitFullscreen', 'fullscreenElement', 'fullscreenEnabled',
                                 'webkitRequestFullscreen', 'webkitExitFullscreen', 'webkitFullscreenElement',
                                 'webkitFullscreenEnabled', 'webkitCurrentFullScreenElement'], button: false },
};
for (const [name, { remove, button }] of Object.entries(fullScreenApis)) {
  cases[name] = async (page, url) => {
    // Engines without the prefixed calls get them, on the standard ones.
    await page.beforeLoad(`
      const E = Element.prototype, D = Document.prototype;
      const request = E.requestFullscreen, exit = D.exitFullscreen;
      const element = Object.getOwnPropertyDescriptor(D, 'fullscreenElement').get;
      if (!E.webkitRequestFullscreen) {
        E.webkitRequestFullscreen = function () { request.call(this).catch(() => {}); };
        D.webkitExitFullscreen = function () { exit.call(this).catch(() => {}); };
        Object.defineProperty(D, 'webkitFullscreenElement', { configurable: true, get() { return element.call(this); } });
        Object.defineProperty(D, 'webkitFullscreenEnabled', { configurable: true, get() { return true; } });
      }
      for (const k of ${JSON.stringify(remove)}) { delete E[k]; delete D[k]; }
      window.__fullscreenElement = () => element.call(document);`);
    await page.setViewport(1280, 720);
    await page.goto(url);
    await page.waitFor(`ulvenrak.state() === 'ready'`, hang);
    if (await page.eval(`document.getElementById('fullscreen').hidden`) === button)
      throw new Error(button ? 'no full-screen button' : 'a full-screen button without a full-screen API');
    await page.key('f');
    if (!button) {
      await frames(page, 10);
      if (await page.eval(`__fullscreenElement()`)) throw new Error('full screen without an API');
      return;
    }
    const on = `__fullscreenElement() && __fullscreenElement().id === 'stage'`;
    await page.waitFor(on, hang, 'full screen after F');
    await page.key('f');
    await page.waitFor(`!__fullscreenElement()`, hang, 'window after F again');
    await page.clickElement('#fullscreen');
    await page.waitFor(on, hang, 'full screen after the button');
  };
}

// The page's mends of emscripten's SDL no longer apply (another emscripten,
// here: the part they patch taken away): the page shows an error and does
// not play.
const changedSdl = {
  'sdl-audio-changed': `Object.defineProperty(s, 'audio', { configurable: true, get() { return this.__audio; }, set(a) {
      if (a) Object.defineProperty(a, 'queueNewAudioData', { configurable: true, get() {}, set() {} });
      this.__audio = a; } });`,
  'sdl-screen-changed': `delete s.defaults.discardOnLock;`,
};
for (const [name, change] of Object.entries(changedSdl)) {
  cases[name] = async (page, url) => {
    await page.beforeLoad(`let sdl; Object.defineProperty(window, 'SDL', { configurable: true,
      get() { return sdl; }, set(s) { sdl = s; if (s && s.defaults) { ${change} } } });`);
    await page.goto(url + '?autoplay=1');
    await page.waitFor(`ulvenrak.state() === 'error'`, hang, 'the error state');
    const text = await page.eval(`document.getElementById('status').textContent`);
    if (!/does not fit its SDL/.test(text)) throw new Error(`status reads '${text}'`);
    await frames(page, 30);
    if (await page.eval(`ulvenrak.state()`) !== 'error' || await page.eval(`ulvenrak.position()`) !== 0)
      throw new Error('it plays all the same');
  };
}

// Every call of the page's interface answers at any time: from the first
// look after the page's script defined it, when the program's glue is in
// place but its WebAssembly not yet instantiated, and on every animation
// frame until the program is ready; position() is 0 and no frame has been
// timed before the start, and the showing plays all the same after them.
cases['interface-before-ready'] = async (page, url) => {
  await page.setViewport(1280, 720);
  await page.beforeLoad(`
    window.__answers = [];
    const ask = (when) => {
      if (!window.ulvenrak) return;
      for (const [call, f] of Object.entries(ulvenrak)) {
        try { __answers.push({ when, call, value: f() ?? null }); }
        catch (e) { __answers.push({ when, call, error: String(e) }); }
      }
    };
    for (const k of ['instantiate', 'instantiateStreaming']) {
      const f = WebAssembly[k];
      WebAssembly[k] = function (...args) { ask('before the WebAssembly'); return f.apply(this, args); };
    }
    document.addEventListener('DOMContentLoaded', () => ask('document loaded'));
    const look = () => { ask('frame'); if (!window.ulvenrak || ulvenrak.state() !== 'ready') requestAnimationFrame(look); };
    requestAnimationFrame(look);`);
  await page.goto(url);
  await page.waitFor(`ulvenrak.state() === 'ready'`, hang);
  const answers = await page.eval(`__answers`);
  const failed = answers.find((a) => 'error' in a);
  if (failed) throw new Error(`ulvenrak.${failed.call}() ${failed.when}: ${failed.error}`);
  for (const when of ['document loaded', 'before the WebAssembly'])
    if (!answers.some((a) => a.when === when)) throw new Error(`no answer ${when}`);
  const of = (call) => answers.filter((a) => a.call === call);
  const bad = [...of('position').filter((a) => a.value !== 0),
               ...of('state').filter((a) => a.value !== 'loading' && a.value !== 'ready'),
               ...of('frameTimes').filter((a) => a.value.count !== 0)];
  if (bad.length) throw new Error(`answers before the start: ${JSON.stringify(bad.slice(0, 3))}`);
  if (!of('state').some((a) => a.value === 'loading')) throw new Error('no answer while loading');
  await page.clickElement('#play');
  await page.waitFor(`ulvenrak.state() === 'playing' && ulvenrak.position() >= 10`, hang, 'playing after the start');
  if ((await page.eval(`ulvenrak.frameTimes()`)).count === 0) throw new Error('no frame timed while playing');
};

// ---- Sound: what the page hands to Web Audio, and the native sound ---------
const blocks20s = Math.ceil(20 * 44100 / 2048);  // 431 blocks of 2048 samples

// Records every block the page schedules: its samples as the page gave them
// (44100 Hz, before the browser resamples them to its output rate), its start
// in the context's time, the context's time and state then, and
// performance.now(). Also the page's time when the showing begins
// (__playingAt; set to null, it is noted again for the next showing).
const recorder = `
  window.__handed = [];
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when, ...rest) {
    const b = this.buffer;
    if (b) {
      const f = b.getChannelData(0), s = new Int16Array(f.length);
      for (let i = 0; i < f.length; i++) s[i] = Math.round(f[i] * 32768);
      __handed.push({ when: when || 0, now: this.context.currentTime, at: performance.now(),
                      running: this.context.state === 'running', rate: b.sampleRate,
                      channels: b.numberOfChannels, samples: s });
    }
    return start.call(this, when, ...rest);
  };
  window.__handedSamples = (from, to) => {
    let text = '';
    for (const h of __handed.slice(from, to)) {
      const p = new Uint8Array(h.samples.buffer);
      for (let i = 0; i < p.length; i += 8192) text += String.fromCharCode.apply(null, p.subarray(i, i + 8192));
    }
    return btoa(text);
  };
  window.__handedTimes = () => __handed.map(({ when, now, at, running, rate, channels, samples }) =>
    ({ when, now, at, running, rate, channels, length: samples.length }));
  window.__playingAt = null;
  const look = () => {
    if (__playingAt === null && window.ulvenrak && ulvenrak.state() === 'playing') __playingAt = performance.now();
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
`;

// The context's state reads 'suspended' until `delay` ms after the page
// first asks it to resume; then a statechange says that it runs
// (__deviceOpenedAt: the page time it opened). __deviceLost(): the device
// goes away (a statechange, the state 'suspended'), and opens again `delay`
// ms after the next ask.
const slowDevice = (delay) => `
  const state = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, 'state').get;
  const resume = AudioContext.prototype.resume;
  let opensAt = null;
  window.__deviceOpenedAt = null;
  Object.defineProperty(BaseAudioContext.prototype, 'state', { configurable: true, get() {
    const s = state.call(this);
    return s === 'running' && (opensAt === null || performance.now() < opensAt) ? 'suspended' : s; } });
  AudioContext.prototype.resume = function () {
    if (opensAt === null) {
      opensAt = __deviceOpenedAt = performance.now() + ${delay};
      setTimeout(() => this.dispatchEvent(new Event('statechange')), ${delay} + 1);
    }
    return resume.call(this).then(() => new Promise((r) => setTimeout(r, Math.max(0, opensAt - performance.now()) + 1)));
  };
  window.__deviceLost = () => {
    opensAt = __deviceOpenedAt = null;
    Module.audioContext.dispatchEvent(new Event('statechange'));
  };
`;

// From the first click on, the page's animation frames are held for `ms`
// milliseconds (each callback waits for the first frame after that);
// __framesReleasedAt: the page time they came again.
const framesHeld = (ms) => `
  window.__framesReleasedAt = null;
  let holdUntil = null;
  addEventListener('click', () => { if (holdUntil === null) holdUntil = performance.now() + ${ms}; }, true);
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf(function held(time) {
    if (holdUntil !== null && performance.now() < holdUntil) { raf(held); return; }
    if (holdUntil !== null && __framesReleasedAt === null) __framesReleasedAt = performance.now();
    callback(time);
  });
`;

// The page's visibility, set by the test (__setHidden) instead of the browser.
const visibility = `
  let hidden = false;
  Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  window.__setHidden = (h) => { hidden = h; document.dispatchEvent(new Event('visibilitychange')); };
`;

// The native capture's sound: 44100 Hz mono, signed 16-bit.
let native = null;
function nativeSound() {
  if (native) return native;
  const dir = mkdtempSync(join(tmpdir(), 'ulv-wav-'));
  try {
    execFileSync(join(nativeBuild, 'ulvenrak-capture'), ['--wav', join(dir, 'demo.wav')],
      { cwd: nativeBuild, stdio: ['ignore', 'ignore', 'inherit'] });
    const wav = readFileSync(join(dir, 'demo.wav'));
    for (let pos = 12; pos + 8 <= wav.length;) {
      const id = wav.toString('ascii', pos, pos + 4), len = wav.readUInt32LE(pos + 4);
      if (id === 'fmt ' && (wav.readUInt16LE(pos + 10) !== 1 || wav.readUInt32LE(pos + 12) !== 44100 || wav.readUInt16LE(pos + 22) !== 16))
        throw new Error('the native capture is not 44100 Hz mono 16-bit');
      if (id === 'data') {
        native = new Int16Array(len >> 1);
        for (let i = 0; i < native.length; i++) native[i] = wav.readInt16LE(pos + 8 + 2 * i);
        return native;
      }
      pos += 8 + len + (len & 1);
    }
    throw new Error('no sound in the native capture');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The first `count` blocks the page handed (all without count): their
// times and their samples one after the other.
async function handed(page, count) {
  const times = await page.eval(`__handedTimes()`);
  const n = Math.min(count ?? times.length, times.length);
  const parts = [];
  for (let i = 0; i < n; i += 64) parts.push(Buffer.from(await page.eval(`__handedSamples(${i}, ${Math.min(i + 64, n)})`), 'base64'));
  const bytes = Buffer.concat(parts);
  const samples = new Int16Array(bytes.length >> 1);
  for (let i = 0; i < samples.length; i++) samples[i] = bytes.readInt16LE(2 * i);
  return { times: times.slice(0, n), samples };
}

// Every block 2048 samples of 44100 Hz mono, scheduled before it was due,
// each starting where the one before ends (in the context's seconds).
function checkBackToBack(times) {
  const seconds = 2048 / 44100;
  times.forEach((t, i) => {
    if (t.rate !== 44100 || t.channels !== 1 || t.length !== 2048)
      throw new Error(`block ${i}: ${t.length} samples, ${t.channels} channels at ${t.rate} Hz`);
    if (t.when < t.now) throw new Error(`block ${i} scheduled at ${t.when} s when the context stood at ${t.now} s`);
    if (i > 0 && Math.abs(t.when - (times[i - 1].when + seconds)) > 1e-6)
      throw new Error(`block ${i} starts at ${t.when} s, not where block ${i - 1} ends (${times[i - 1].when + seconds} s)`);
  });
}

// The block of the native sound where the handed sound begins: the first
// whose next blocks (up to 20) the handed ones equal. -1: none.
function nativeBlockOf(samples) {
  const wav = nativeSound(), n = Math.min(samples.length, 20 * 2048);
  for (let block = 0; (block * 2048) + n <= wav.length; block++) {
    let i = 0;
    while (i < n && samples[i] === wav[block * 2048 + i]) i++;
    if (i === n) return block;
  }
  return -1;
}

function checkEqualsNative(samples, offset) {
  const wav = nativeSound();
  if (offset + samples.length > wav.length) throw new Error('more sound than the native capture has');
  for (let i = 0; i < samples.length; i++)
    if (samples[i] !== wav[offset + i])
      throw new Error(`sample ${offset + i} (${((offset + i) / 44100).toFixed(3)} s): page ${samples[i]}, native ${wav[offset + i]}`);
}

// The sound handed so far is the native sound from some whole block on
// (the first block where the device was open from the start, a later one
// where it took over from the own clock), back to back.
async function checkSoundGoesOn(page) {
  const { times, samples } = await handed(page);
  checkBackToBack(times);
  const block = nativeBlockOf(samples);
  if (block < 0) throw new Error('the sound handed to Web Audio is not the native sound');
  checkEqualsNative(samples, block * 2048);
}

// Waits n animation frames of the page.
function frames(page, n) {
  return page.eval(`new Promise((r) => { let i = 0; const f = () => (++i < ${n} ? requestAnimationFrame(f) : r()); f(); })`);
}

// A WebKitGTK browser whose display has 2 device pixels a CSS pixel:
// WebKitGTK takes its device pixel ratio from the display, in whole factors,
// so it needs a browser of its own for it (only:webkit below).
cases['square-pixels-2x'] = cases['square-pixels'];

// What the build registers besides each case's name, as marks (see
// tests/script_cases.cmake): --list prints the cases in their order here,
// one a line with its marks.
// serial: the cases that require every block of sound handed to Web Audio
// before it is due run alone: a second browser beside them on a small
// machine can stall the page for longer than the blocks it keeps queued
// (232 ms; in an engine whose clock has stood still, 557 ms).
const soundDue = ['serial'];
const marks = {
  autoplay: soundDue, 'start-control': soundDue, 'sound-proof': soundDue, 'hidden-pauses': soundDue,
  'sound-opens-soon': soundDue, 'sound-opens-slowly': soundDue, 'autoplay-sound-opens-slowly': soundDue,
  'again-sound-opens-slowly': soundDue, 'sound-opens-late': soundDue, 'sound-opens-very-late': soundDue,
  'frames-held-at-start': soundDue,
  'square-pixels-2x': ['only:webkit'],
};
if (root === '--list') {
  for (const c of Object.keys(cases)) console.log([c, ...(marks[c] ?? [])].join(' '));
  process.exit(0);
}

const run = cases[name];
if (!root || !nativeBuild || !engines.includes(engine) || !run) {
  console.error(`usage: browser_test.mjs BUILD_WEB_DIR NATIVE_BUILD_DIR (${engines.join(' | ')}) (${Object.keys(cases).join(' | ')})`);
  process.exit(2);
}
// Sound may start without a gesture except where a case is about a browser
// that refuses it (or about the start control, touch and frames held from the
// click, which give one).
const autoplay = !['start-control', 'sound-off', 'touch', 'frames-held-at-start'].includes(name);
const server = await serve(resolve(root));
let status = 0;
try {
  await runPage(engine, { autoplay, deviceScale: name === 'square-pixels-2x' ? 2 : 1 }, (page) => run(page, server.url));
} catch (e) {
  console.error(`FAIL: ${engine}: ${name}: ${e.message}`);
  status = 1;
} finally {
  await server.close();
}
if (status === 0) console.log(`ok: ${engine}: ${name}`);
process.exit(status);
