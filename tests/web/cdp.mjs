// A small DevTools-protocol client for headless Chromium over
// --remote-debugging-pipe (no WebSocket, no npm package), for the browser
// tests.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { addCommonCalls, expectAnswer } from './page_calls.mjs';

// Starts Chromium (CHROMIUM or /usr/bin/chromium) with extra flags; resolves
// to a browser with newPage() and close(). Headless unless window is given,
// { display, width, height }: then in a window on that X display, at 0,0
// and width x height pixels (the screen's size: with no window manager the
// kiosk window takes a size of its own), kiosk (no browser frame around the
// page). soundServer: the PulseAudio server its sound goes to
// (PULSE_SERVER), instead of whatever the environment names.
export async function launch(extraFlags = [], { window, soundServer } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'ulv-chromium-'));
  const display = window?.display;
  const headed = display ? ['--kiosk', '--window-position=0,0', `--window-size=${window.width},${window.height}`]
    : ['--headless'];
  const flags = [...headed, '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-default-apps', '--no-default-browser-check', `--user-data-dir=${profile}`,
    '--remote-debugging-pipe', ...extraFlags, 'about:blank'];
  const env = { ...process.env, ...(display ? { DISPLAY: display } : {}),
                ...(soundServer ? { PULSE_SERVER: soundServer } : {}) };
  const proc = spawn(process.env.CHROMIUM || '/usr/bin/chromium', flags,
    { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const out = proc.stdio[3], inp = proc.stdio[4];
  let nextId = 1;
  const pending = new Map();
  const listeners = [];
  let buffer = Buffer.alloc(0);
  inp.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    let end;
    while ((end = buffer.indexOf(0)) >= 0) {
      const msg = JSON.parse(buffer.subarray(0, end).toString('utf8'));
      buffer = buffer.subarray(end + 1);
      if (msg.id && pending.has(msg.id)) {
        const { resolve, reject, method } = pending.get(msg.id);
        pending.delete(msg.id);
        if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
        else resolve(msg.result);
      } else if (msg.method) {
        for (const l of listeners) l(msg);
      }
    }
  });
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  exited.then(() => {
    for (const { reject, method } of pending.values()) reject(new Error(`${method}: Chromium exited\n${stderr}`));
    pending.clear();
  });
  const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
    const id = nextId++;
    expectAnswer(pending, id, method, resolve, reject, 'Chromium');
    out.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
  });

  return {
    stderr: () => stderr,
    async newPage() {
      const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
      const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
      const page = makePage((m, p) => send(m, p, sessionId));
      listeners.push((msg) => { if (msg.sessionId === sessionId) page.dispatch(msg); });
      await page.init();
      return page;
    },
    async close() {
      send('Browser.close').catch(() => {});
      const timer = setTimeout(() => proc.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

function makePage(send) {
  const errors = [];
  const handlers = [];
  const page = {
    engine: 'chromium',
    errors,  // console errors and uncaught exceptions, as text
    dispatch(msg) {
      const p = msg.params;
      if (msg.method === 'Runtime.consoleAPICalled' && p.type === 'error')
        errors.push('console.error: ' + p.args.map((a) => a.value ?? a.description).join(' '));
      else if (msg.method === 'Runtime.exceptionThrown')
        errors.push('exception: ' + (p.exceptionDetails.exception?.description || p.exceptionDetails.text));
      else if (msg.method === 'Log.entryAdded' && p.entry.level === 'error')
        errors.push(`log: ${p.entry.text} ${p.entry.url || ''}`);
      for (const h of handlers) h(msg);
    },
    async init() {
      await send('Runtime.enable');
      await send('Log.enable');
      await send('Page.enable');
    },
    // Runs script in every document of the page before its own scripts.
    async beforeLoad(script) {
      await send('Page.addScriptToEvaluateOnNewDocument', { source: `(() => { ${script} })();` });
    },
    async setViewport(width, height, devicePixelRatio = 1) {
      await send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: devicePixelRatio, mobile: false });
    },
    async goto(url) {
      const loaded = new Promise((resolve) => handlers.push((m) => { if (m.method === 'Page.loadEventFired') resolve(); }));
      await send('Page.navigate', { url });
      await loaded;
    },
    async eval(expression) {
      const r = await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
      if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
      return r.result.value;
    },
    // A real mouse click (press and release) at page coordinates.
    async click(x, y) {
      for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased'])
        await send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
    },
    // A tap of one finger at page coordinates.
    async tap(x, y) {
      await send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
      await send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      await send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    },
    // A key press and release: a single character, or Escape.
    async key(key) {
      const [code, keyCode] = key === 'Escape' ? ['Escape', 27] : [`Key${key.toUpperCase()}`, key.toUpperCase().charCodeAt(0)];
      for (const type of ['rawKeyDown', 'keyUp'])
        await send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode });
    },
    // The page area (CSS pixels) as decoded RGBA in device pixels:
    // { width, height, pixel(x, y) -> [r,g,b,a] }.
    async screenshot(clip) {
      return decodePng(await page.screenshotPng(clip));
    },
    // The PNG file itself (to look at when a case fails).
    async screenshotPng(clip) {
      const { data } = await send('Page.captureScreenshot', { format: 'png', clip: { ...clip, scale: 1 } });
      return Buffer.from(data, 'base64');
    },
  };
  return addCommonCalls(page);
}

// PNG decoder for what Chromium writes: 8-bit RGB or RGBA, not interlaced.
export function decodePng(png) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos), type = png.toString('ascii', pos + 4, pos + 8);
    const body = png.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unsupported PNG');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error('unsupported PNG colour type ' + body[9]);
    } else if (type === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[y * stride + i - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? out[(y - 1) * stride + i - channels] : 0;
      let v = src[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + i] = v & 255;
    }
  }
  return { width, height, pixel: (x, y) => [...out.subarray((y * width + x) * channels, (y * width + x) * channels + channels)] };
}
