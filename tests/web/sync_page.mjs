// The page as a viewer has it, for sync_watch (tests/core/sync_watch.cpp) to
// watch: served from the web build, opened in a browser window that fills
// the screen (WIDTHxHEIGHT pixels) of the X display DISPLAY, its sound
// played to the PulseAudio server PULSE_SERVER.
//   node sync_page.mjs ENGINE BUILD_WEB_DIR GEOMETRY_FILE WIDTHxHEIGHT
// Once the page is ready it writes where the picture is on the screen to
// GEOMETRY_FILE: "X Y SCALE", the screen pixel of the picture's top-left
// pixel (screen row 24 of the demo) and the device pixels a demo pixel
// takes each way; then it starts the demo with a click on the start control
// and waits until it is killed (sync_watch kills its process group).
// SYNC_PAGE_LOG=FILE: the page's own view, to set beside sync_watch's log
// (SYNC_WATCH_LOG): for each animation frame that drew a new frame of the
// demo, one line "WALL AT SAMPLE FRAME_MS" (appended every second): the
// wall-clock time (ms) the pass began, the time the page expects the
// picture on the screen, the output sample it expects heard then
// (page_heard_sample in web/main.cpp) and the smoothed animation frame.
// SYNC_PAGE_CLOCK=FILE: the audio context's clock as the engine reports it,
// for the clock's unit tests (tests/web/page_clock_test.mjs replays the
// traces in tests/web/traces/): every 10 ms from the click on Start until
// 4 s after the context first runs, one row of what the page reads (see
// clockRecorder), written to FILE as JSON once recorded.
import { appendFileSync, renameSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { serve } from '../../web/serve.mjs';
import { engines, runPage } from './engines.mjs';

const [engine, root, geometryFile, size] = process.argv.slice(2);
const [width, height] = (/^(\d+)x(\d+)$/.exec(size || '') || []).slice(1).map(Number);
if (!engines.includes(engine) || !root || !geometryFile || !width || !process.env.DISPLAY || !process.env.PULSE_SERVER) {
  console.error(`usage: DISPLAY=... PULSE_SERVER=... sync_page.mjs (${engines.join(' | ')}) BUILD_WEB_DIR GEOMETRY_FILE WIDTHxHEIGHT`);
  process.exit(2);
}
const window = { display: process.env.DISPLAY, width, height };
// Bound on a page that hangs (not a speed requirement).
const hang = 90000;

// The canvas in device pixels on the screen: its rectangle in the viewport
// (CSS pixels) times devicePixelRatio, moved by where the viewport lies on
// the screen. Firefox says where (mozInnerScreenX/Y); elsewhere it is taken
// from the window's frame, alike on the left, right and bottom and the rest
// on top (none in a kiosk window).
const canvasOnScreen = `(() => {
  const b = document.getElementById('canvas').getBoundingClientRect(), dpr = devicePixelRatio;
  const side = (outerWidth - innerWidth) / 2;
  const left = 'mozInnerScreenX' in window ? mozInnerScreenX : screenX + side;
  const top = 'mozInnerScreenY' in window ? mozInnerScreenY : screenY + outerHeight - innerHeight - side;
  return { x: (left + b.x) * dpr, y: (top + b.y) * dpr, width: b.width * dpr, height: b.height * dpr,
           screen: [screen.width * dpr, screen.height * dpr] };
})()`;

// Run before the page's scripts: each animation frame's callbacks wrapped,
// noting a frame whose heard estimate entered a new capture frame (1764
// samples). Module.heard.now is the page time of the estimate's pass.
const frameRecorder = `
  const raf = window.requestAnimationFrame.bind(window);
  window.__drawn = [];
  let last = -1;
  window.requestAnimationFrame = (callback) => raf((time) => {
    callback(time);
    const h = window.Module && Module.heard;
    if (!h || !(h.last >= 0) || Math.floor(h.last / 1764) === last) return;
    last = Math.floor(h.last / 1764);
    __drawn.push([performance.timeOrigin + h.now, performance.timeOrigin + h.now + h.frame, h.last, h.frame]);
  });`;

// Run before the page's scripts: from the click on Start (seen before the
// page's own handler asks the context to resume), every 10 ms, a row of
// [performance.now() (ms), the context's state is 'running' (1) or not (0),
// currentTime (s), getOutputTimestamp()'s contextTime (s) and
// performanceTime (ms), outputLatency (s), baseLatency (s)], null for what
// the engine does not have; until 4 s after the first row that runs.
const clockRecorder = `
  window.__clock = null;
  addEventListener('click', () => {
    const ctx = window.Module && Module.audioContext;
    if (__clock || !ctx) return;
    const rows = [], round = (v, digits) => (typeof v === 'number' ? +v.toFixed(digits) : null);
    __clock = { sampleRate: ctx.sampleRate, browser: navigator.userAgent, rows, done: false };
    let runningAt = null;
    const timer = setInterval(() => {
      const now = performance.now(), running = ctx.state === 'running';
      const ts = typeof ctx.getOutputTimestamp === 'function' ? ctx.getOutputTimestamp() : {};
      rows.push([round(now, 3), running ? 1 : 0, round(ctx.currentTime, 9), round(ts.contextTime, 9),
                 round(ts.performanceTime, 3), round(ctx.outputLatency, 9), round(ctx.baseLatency, 9)]);
      if (running && runningAt === null) runningAt = now;
      if (runningAt !== null && now - runningAt > 4000) { clearInterval(timer); __clock.done = true; }
    }, 10);
  }, true);`;

// The recorded clock as JSON, a row a line.
const clockJson = (clock) => `{
  "engine": ${JSON.stringify(engine)},
  "browser": ${JSON.stringify(clock.browser)},
  "sampleRate": ${clock.sampleRate},
  "columns": ["now", "running", "currentTime", "contextTime", "performanceTime", "outputLatency", "baseLatency"],
  "rows": [
${clock.rows.map((r) => '    ' + JSON.stringify(r)).join(',\n')}
  ]
}
`;

const server = await serve(resolve(root));
try {
  await runPage(engine, { window, soundServer: process.env.PULSE_SERVER }, async (page) => {
    const log = process.env.SYNC_PAGE_LOG, clockFile = process.env.SYNC_PAGE_CLOCK;
    if (log) await page.beforeLoad(frameRecorder);
    if (clockFile) await page.beforeLoad(clockRecorder);
    await page.goto(server.url);
    await page.waitFor(`ulvenrak.state() === 'ready'`, hang);
    const c = await page.eval(canvasOnScreen);
    // sync_watch looks at one device pixel a demo pixel: the picture must be
    // a whole multiple of 320x240 on whole device pixels.
    const scale = Math.round(c.width / 320);
    const whole = (v) => Math.abs(v - Math.round(v)) < 0.01;
    if (scale < 1 || !whole(c.width) || c.width !== 320 * scale || c.height !== 240 * scale || !whole(c.x) || !whole(c.y))
      throw new Error(`the canvas is ${c.width}x${c.height} device pixels at ${c.x},${c.y}: ` +
                      'not a whole multiple of 320x240 on whole pixels');
    const x = Math.round(c.x), y = Math.round(c.y) + 24 * scale;
    writeFileSync(geometryFile + '.new', `${x} ${y} ${scale}\n`);
    renameSync(geometryFile + '.new', geometryFile);
    console.log(`${engine}: picture ${320 * scale}x${192 * scale} at ${x},${y} on a ${c.screen.join('x')} screen`);
    await page.clickElement('#play');
    await page.waitFor(`ulvenrak.state() === 'playing'`, hang);
    await page.waitFor(`ulvenrak.sound() === 'on'`, hang, 'sound on');
    console.log(`${engine}: playing with sound`);
    if (clockFile) {
      await page.waitFor(`__clock !== null && __clock.done`, hang, 'the clock recorded');
      const clock = await page.eval(`__clock`);
      writeFileSync(clockFile, clockJson(clock));
      console.log(`${engine}: ${clock.rows.length} readings of the clock written to ${clockFile}`);
    }
    // Until killed.
    if (!log) await new Promise(() => {});
    for (;;) {
      await page.eval(`new Promise((r) => setTimeout(r, 1000))`);
      appendFileSync(log, (await page.eval(`__drawn.splice(0)`)).map((d) => d.join(' ') + '\n').join(''));
    }
  });
} catch (e) {
  console.error(`FAIL: ${engine}: ${e.message}`);
  process.exit(1);
}
