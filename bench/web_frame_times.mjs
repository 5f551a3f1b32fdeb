// Frame times of the page in headless Chromium: the page times, through
// performance.now(), compute_frame and the conversion with the flip (SDL's
// copy into the canvas) of every pass that computed a frame; this prints
// median and worst over a run of the demo from its start, to set beside
// bench/frame_times natively.
//   node bench/web_frame_times.mjs BUILD_WEB_DIR [SECONDS]   (default 60)
import { resolve } from 'node:path';
import { launch } from '../tests/web/cdp.mjs';
import { serve } from '../web/serve.mjs';

const [root, seconds = '60'] = process.argv.slice(2);
if (!root) {
  console.error('usage: web_frame_times.mjs BUILD_WEB_DIR [SECONDS]');
  process.exit(2);
}
const server = await serve(resolve(root));
const browser = await launch(['--autoplay-policy=no-user-gesture-required']);
try {
  const page = await browser.newPage();
  await page.setViewport(1280, 720);
  await page.goto(server.url + '?autoplay=1');
  await page.waitFor(`ulvenrak.state() === 'playing'`, 60000);
  await page.eval(`new Promise((r) => setTimeout(r, ${Number(seconds) * 1000}))`);
  const t = await page.eval(`ulvenrak.frameTimes()`);
  const p = await page.eval(`ulvenrak.position()`);
  const f = (x) => `median ${x.median.toFixed(3)} ms  worst ${x.worst.toFixed(3)} ms`;
  console.log(`${seconds} s in the page (up to song position ${p}), ${t.count} frames`);
  console.log(`  compute_frame + conversion and flip: ${f(t)}`);
  console.log(`  compute_frame alone:                 ${f(t.compute)}`);
  console.log(`  conversion and flip (to the canvas): ${f(t.present)}`);
} finally {
  await browser.close();
  await server.close();
}
