// The page in headless Chromium, one case per run:
//   node browser_test.mjs BUILD_WEB_DIR CASE
// CASE: autoplay | start-control | click-ends-and-watch-again | sound-off | full-screen |
//       no-webassembly | fits-the-window
// Every case also fails on an error in the browser's console.
import { resolve } from 'node:path';
import { serve } from '../../web/serve.mjs';
import { launch } from './cdp.mjs';

const [root, name] = process.argv.slice(2);
// Bound on a page that hangs (not a speed requirement): the song takes about
// 15 s of real time to reach position 200.
const hang = 90000;

const cases = {
  // Autoplay where the browser allows sound without a gesture: the demo
  // plays, the song position rises past 200, and the picture has the black
  // border rows above and below a picture.
  async autoplay(page, url) {
    await page.setViewport(1280, 720);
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
  },

  // Without autoplay nothing plays until the start control is clicked; the
  // click starts the demo and does not end it.
  async 'start-control'(page, url) {
    await page.setViewport(1280, 720);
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
    await page.key('Escape', 'Escape', 27);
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
    await page.key('f', 'KeyF', 70);
    await page.waitFor(on, hang, 'full screen after F');
    await page.key('f', 'KeyF', 70);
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

  // The picture is the largest 4:3 area that fits, re-fitted when the window
  // changes, with square, sharp pixels.
  async 'fits-the-window'(page, url) {
    await page.goto(url);
    await page.waitFor(`ulvenrak.state() === 'ready'`, hang);
    for (const [w, h] of [[1280, 720], [600, 800]]) {
      await page.setViewport(w, h);
      await page.eval(`new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))`);
      const b = await page.eval(`(() => { const c = document.getElementById('canvas'), b = c.getBoundingClientRect();
        return { x: b.x, y: b.y, width: b.width, height: b.height, vw: innerWidth, vh: innerHeight,
                 rendering: getComputedStyle(c).imageRendering }; })()`);
      const where = `${w}x${h}: canvas ${b.width}x${b.height} at ${b.x},${b.y}`;
      if (b.vw !== w || b.vh !== h) throw new Error(`${where}: viewport ${b.vw}x${b.vh}`);
      if (b.x < 0 || b.y < 0 || b.x + b.width > w || b.y + b.height > h) throw new Error(`${where}: outside the window`);
      if (Math.abs(b.width * 3 - b.height * 4) > 0.5) throw new Error(`${where}: not 4:3 (pixels not square)`);
      const largest = Math.min(w, h * 4 / 3);
      if (b.width < largest - 4) throw new Error(`${where}: not the largest size that fits`);
      if (b.rendering !== 'pixelated' && b.rendering !== 'crisp-edges') throw new Error(`${where}: image-rendering ${b.rendering}`);
    }
  },
};

const run = cases[name];
if (!root || !run) {
  console.error(`usage: browser_test.mjs BUILD_WEB_DIR (${Object.keys(cases).join(' | ')})`);
  process.exit(2);
}
const server = await serve(resolve(root));
// Sound may start without a gesture only in the autoplay cases.
const flags = ['start-control', 'sound-off'].includes(name) ? [] : ['--autoplay-policy=no-user-gesture-required'];
const browser = await launch(flags);
let status = 0;
try {
  const page = await browser.newPage();
  try {
    await run(page, server.url);
  } finally {
    if (page.errors.length) {
      console.error('errors in the browser console:\n  ' + page.errors.join('\n  '));
      status = 1;
    }
  }
} catch (e) {
  console.error(`FAIL: ${name}: ${e.message}`);
  status = 1;
} finally {
  await browser.close();
  await server.close();
}
if (status === 0) console.log(`ok: ${name}`);
process.exit(status);
