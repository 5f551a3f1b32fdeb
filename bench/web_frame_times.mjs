// Frame times of the page in a browser (chromium, the default, firefox or
// webkit, as the browser tests run them): the page times, through performance.now(), compute_frame and the
// conversion with the flip (SDL's copy into the canvas) of every pass that
// computed a frame; this prints median and worst over a run of the demo from
// its start, to set beside bench/frame_times natively. The run begins with a
// real click on Start, and this prints too how long after the click the
// page handed Web Audio its first block, and when that block was scheduled
// to sound (the browser's output latency comes on top); the intervals
// between the page's animation frames while it plays; and the blocks of
// sound scheduled late: later than where the block before ended, or at a
// time the context had passed (each a gap in what is heard).
//   node bench/web_frame_times.mjs BUILD_WEB_DIR [SECONDS] [ENGINE]   (default 60, chromium)
import { resolve } from 'node:path';
import { runPage } from '../tests/web/engines.mjs';
import { serve } from '../web/serve.mjs';

const [root, seconds = '60', engine = 'chromium'] = process.argv.slice(2);
if (!root) {
  console.error('usage: web_frame_times.mjs BUILD_WEB_DIR [SECONDS] [chromium | firefox | webkit]');
  process.exit(2);
}
const server = await serve(resolve(root));
try {
  await runPage(engine, { autoplay: false }, async (page) => {
    await page.beforeLoad(`
      window.__clickAt = null; window.__firstSound = null;
      window.__frames = []; window.__late = [];
      addEventListener('click', () => { if (__clickAt === null) __clickAt = performance.now(); }, true);
      let last = null;
      const frame = (t) => {
        if (window.ulvenrak && ulvenrak.state() === 'playing') { if (last !== null) __frames.push(t - last); last = t; }
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      let ends = null;
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (when, ...rest) {
        const t = when || 0, now = this.context.currentTime;
        if (ends !== null && (t > ends + 1e-6 || t < now)) __late.push(Math.max(t - ends, now - t) * 1000);
        ends = t + this.buffer.duration;
        if (__firstSound === null) {
          const c = this.context;
          __firstSound = { handed: performance.now(), sounds: performance.now() + ((when || 0) - c.currentTime) * 1000,
                           latency: ((c.outputLatency || 0) + (c.baseLatency || 0)) * 1000 };
        }
        return start.call(this, when, ...rest);
      };`);
    await page.setViewport(1280, 720);
    await page.goto(server.url);
    await page.waitFor(`ulvenrak.state() === 'ready'`, 60000);
    await page.clickElement('#play');
    await page.waitFor(`ulvenrak.state() === 'playing'`, 60000);
    await page.eval(`new Promise((r) => setTimeout(r, ${Number(seconds) * 1000}))`);
    const t = await page.eval(`ulvenrak.frameTimes()`);
    const p = await page.eval(`ulvenrak.position()`);
    const s = await page.eval(`__firstSound && { handed: __firstSound.handed - __clickAt, sounds: __firstSound.sounds - __clickAt,
                                                 latency: __firstSound.latency }`);
    const raf = await page.eval(`(() => { const s = __frames.slice().sort((a, b) => a - b);
      return { count: s.length, median: s.length ? s[s.length >> 1] : 0, worst: s.length ? s[s.length - 1] : 0 }; })()`);
    const late = await page.eval(`__late`);
    const f = (x) => `median ${x.median.toFixed(3)} ms  worst ${x.worst.toFixed(3)} ms`;
    console.log(`${engine}: ${seconds} s in the page (up to song position ${p}), ${t.count} frames`);
    console.log(`  compute_frame + conversion and flip: ${f(t)}`);
    console.log(`  compute_frame alone:                 ${f(t.compute)}`);
    console.log(`  conversion and flip (to the canvas): ${f(t.present)}`);
    console.log(`  requestAnimationFrame intervals:     ${f(raf)} (${raf.count})`);
    console.log(`  blocks of sound scheduled late:      ${late.length}` +
                (late.length ? ` (gaps up to ${Math.max(...late).toFixed(1)} ms)` : ''));
    console.log(s ? `  Start click to first sound: handed to Web Audio after ${s.handed.toFixed(1)} ms, ` +
                    `scheduled to sound at ${s.sounds.toFixed(1)} ms (+ output latency ${s.latency.toFixed(1)} ms)`
                  : '  no sound after the Start click');
  });
} finally {
  await server.close();
}
