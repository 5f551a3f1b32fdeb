// The one-file page opened straight from disk (file://), with no server and
// nothing beside it: the file is copied alone into an empty folder first.
//   node one_file_test.mjs PAGE.html CASE [ENGINE]
//   node one_file_test.mjs --list
// CASE: plays | size | no-decompression; ENGINE: chromium (default),
// firefox or webkit, run through engines.mjs. --list prints the browser
// cases, one a line, for the build to register in each engine (size, which
// needs no browser, it registers once). Every browser case also fails on an
// error in the browser's console.
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import { engines, runPage } from './engines.mjs';

const [file, name, engine = 'chromium'] = process.argv.slice(2);
// Bound on a page that hangs (not a speed requirement).
const hang = 90000;

const cases = {
  // With autoplay allowed the demo starts, its song runs past position 100
  // and the picture between the border rows is lit; nothing is fetched but
  // the page's own blob: and data: URLs.
  async plays(page, url) {
    await page.goto(url + '?autoplay=1');
    await page.waitFor(`ulvenrak.state() === 'playing'`, hang, 'playing');
    await page.waitFor(`ulvenrak.position() > 100`, hang, 'position past 100');
    const lit = await page.eval(`(() => {
      const c = document.createElement('canvas'), src = document.getElementById('canvas');
      c.width = 320; c.height = 240;
      const g = c.getContext('2d');
      g.drawImage(src, 0, 0, 320, 240);
      const px = g.getImageData(0, 0, 320, 240).data;
      let border = 0, picture = 0;
      for (let y = 0; y < 240; y++) for (let x = 0; x < 320; x++) {
        const v = px[(y * 320 + x) * 4];
        if (y < 24 || y >= 216) border = Math.max(border, v); else if (v > 24) picture++;
      }
      return { border, picture };
    })()`);
    if (lit.border > 8) throw new Error(`the border rows are not black (${lit.border})`);
    if (lit.picture < 100) throw new Error(`no picture between the border rows (${lit.picture} lit pixels)`);
    const fetched = await page.eval(`performance.getEntriesByType('resource').map((e) => e.name)
      .filter((n) => !n.startsWith('blob:') && !n.startsWith('data:'))`);
    if (fetched.length) throw new Error(`the page fetched ${fetched.join(', ')}`);
  },

  // A browser that cannot unpack the page says that the demo could not be
  // loaded instead of waiting for ever.
  async 'no-decompression'(page, url) {
    await page.beforeLoad('delete window.DecompressionStream;');
    await page.goto(url);
    await page.waitFor(`ulvenrak.state() === 'error'`, hang, 'the error state');
    const text = await page.eval(`document.getElementById('status').textContent`);
    if (!/could not be loaded/.test(text)) throw new Error(`status reads '${text}'`);
  },
};

// The one file, gzipped, stays under 1 MB (10^6 bytes) for sharing.
function size() {
  const bytes = readFileSync(file);
  const gz = gzipSync(bytes, { level: 9 }).length;
  console.log(`${file}: ${bytes.length} bytes, ${gz} gzipped (gzip -9)`);
  if (gz >= 1000000) throw new Error(`gzipped ${gz} bytes, not under 1 MB`);
}

if (file === '--list') {
  for (const c of Object.keys(cases)) console.log(c);
  process.exit(0);
}
if (!file || !(cases[name] || name === 'size') || !engines.includes(engine)) {
  console.error(`usage: one_file_test.mjs PAGE.html (${[...Object.keys(cases), 'size'].join(' | ')}) [${engines.join(' | ')}]`);
  process.exit(2);
}
let status = 0;
if (name === 'size') {
  try { size(); } catch (e) { console.error(`FAIL: size: ${e.message}`); status = 1; }
} else {
  const folder = mkdtempSync(join(tmpdir(), 'ulv-one-file-'));
  copyFileSync(resolve(file), join(folder, basename(file)));
  const url = pathToFileURL(join(folder, basename(file))).href;
  try {
    await runPage(engine, { autoplay: name === 'plays' }, async (page) => {
      await page.setViewport(1280, 720);
      await cases[name](page, url);
    });
  } catch (e) {
    console.error(`FAIL: ${name} (${engine}): ${e.message}`);
    status = 1;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
if (status === 0) console.log(`ok: ${name}`);
process.exit(status);
