// A small WebDriver BiDi client for headless Firefox (Debian's firefox-esr),
// over the WebSocket that --remote-debugging-port opens (a WebSocket client
// of its own below: no npm package), for the browser tests. Its pages answer
// the same calls as those of the DevTools client (cdp.mjs).
//
// Firefox plays sound only through a sound server: launch() starts a
// PulseAudio of its own with a null sink, in a runtime folder of its own,
// and close() stops it.
import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { decodePng } from './cdp.mjs';
import { addCommonCalls, expectAnswer } from './page_calls.mjs';

// Resolves once test() is true, looking every 20 ms; rejects after limitMs
// (a bound on a program that does not come up, not a speed requirement).
function until(test, limitMs, what) {
  return new Promise((resolve, reject) => {
    const t0 = Date.now();
    const look = () => {
      if (test()) resolve();
      else if (Date.now() - t0 > limitMs) reject(new Error(`never happened: ${what}`));
      else setTimeout(look, 20);
    };
    look();
  });
}

// A PulseAudio server with one null sink, answering on DIR/native; resolves
// to { server, stop }.
export async function startSoundServer() {
  const dir = mkdtempSync(join(tmpdir(), 'ulv-pulse-'));
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir,
                PULSE_RUNTIME_PATH: dir, PULSE_STATE_PATH: dir };
  const socket = join(dir, 'native');
  const proc = spawn(process.env.PULSEAUDIO || '/usr/bin/pulseaudio',
    ['--daemonize=no', '-n', '--exit-idle-time=-1', '--use-pid-file=no', '--log-target=stderr',
     '--load=module-null-sink sink_name=ulv_null',
     `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`],
    { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '', exited = false;
  proc.stderr.on('data', (d) => { log += d; });
  const gone = new Promise((resolve) => proc.on('exit', () => { exited = true; resolve(); }));
  try {
    await until(() => existsSync(socket) || exited, 20000, 'the PulseAudio socket');
    if (exited) throw new Error(`PulseAudio did not start:\n${log}`);
  } catch (e) {
    proc.kill('SIGKILL');
    rmSync(dir, { recursive: true, force: true });
    throw e;
  }
  return {
    server: `unix:${socket}`,
    async stop() {
      if (!exited) proc.kill('SIGTERM');
      const timer = setTimeout(() => proc.kill('SIGKILL'), 5000);
      await gone;
      clearTimeout(timer);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// A WebSocket client (RFC 6455) for text messages: resolves to
// { send(text), onMessage(fn), close() }.
function openWebSocket(url) {
  const { hostname, port, pathname } = new URL(url);
  return new Promise((resolve, reject) => {
    const sock = connect(Number(port), hostname);
    const key = randomBytes(16).toString('base64');
    const accept = createHash('sha1').update(key + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
    let buffer = Buffer.alloc(0), open = false, fragments = [];
    const handlers = [];
    const frame = (opcode, payload) => {
      const mask = randomBytes(4), n = payload.length;
      const head = n < 126 ? Buffer.from([0x80 | opcode, 0x80 | n])
        : n < 65536 ? Buffer.from([0x80 | opcode, 0x80 | 126, n >> 8, n & 255])
        : Buffer.concat([Buffer.from([0x80 | opcode, 0x80 | 127]), (() => { const b = Buffer.alloc(8); b.writeBigUInt64BE(BigInt(n)); return b; })()]);
      const body = Buffer.alloc(n);
      for (let i = 0; i < n; i++) body[i] = payload[i] ^ mask[i & 3];
      sock.write(Buffer.concat([head, mask, body]));
    };
    sock.on('error', (e) => { if (!open) reject(e); });
    sock.on('connect', () => {
      sock.write(`GET ${pathname} HTTP/1.1\r\nHost: ${hostname}:${port}\r\nUpgrade: websocket\r\n` +
                 `Connection: Upgrade\r\nSec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);
    });
    sock.on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      if (!open) {
        const end = buffer.indexOf('\r\n\r\n');
        if (end < 0) return;
        const head = buffer.subarray(0, end).toString();
        buffer = buffer.subarray(end + 4);
        if (!/^HTTP\/1\.1 101/.test(head) || !head.includes(accept)) {
          reject(new Error(`WebSocket refused: ${head.split('\r\n')[0]}`));
          sock.destroy();
          return;
        }
        open = true;
        resolve({
          send: (text) => frame(1, Buffer.from(text, 'utf8')),
          onMessage: (fn) => handlers.push(fn),
          close: () => { try { frame(8, Buffer.alloc(0)); } catch {} sock.end(); },
        });
      }
      for (;;) {
        if (buffer.length < 2) return;
        const fin = buffer[0] & 0x80, opcode = buffer[0] & 15;
        let n = buffer[1] & 127, at = 2;
        if (n === 126) { if (buffer.length < 4) return; n = buffer.readUInt16BE(2); at = 4; }
        else if (n === 127) { if (buffer.length < 10) return; n = Number(buffer.readBigUInt64BE(2)); at = 10; }
        if (buffer.length < at + n) return;
        const payload = buffer.subarray(at, at + n);
        buffer = buffer.subarray(at + n);
        if (opcode === 9) frame(10, payload);            // ping: pong
        else if (opcode === 8) sock.end();               // close
        else if (opcode === 1 || opcode === 0) {
          fragments.push(Buffer.from(payload));
          if (fin) {
            const text = Buffer.concat(fragments).toString('utf8');
            fragments = [];
            for (const h of handlers) h(text);
          }
        }
      }
    });
  });
}

// Starts Firefox (FIREFOX or /usr/bin/firefox-esr), headless, with a fresh
// profile and a sound server of its own; autoplay: whether pages may play
// sound without a gesture. window, { display, width, height }: in a window
// on that X display instead, filling its screen of width x height (kiosk:
// no browser frame around the page); soundServer: the PulseAudio server to
// play to (PULSE_SERVER) instead of one of its own. Resolves to a browser
// with newPage() and close().
export async function launch({ autoplay = false, window, soundServer } = {}) {
  const display = window?.display;
  const profile = mkdtempSync(join(tmpdir(), 'ulv-firefox-'));
  const prefs = {
    'media.autoplay.default': autoplay ? 0 : 1,  // 0 allowed, 1 blocked (audible)
    'media.autoplay.blocking_policy': 0,
    'browser.shell.checkDefaultBrowser': false,
    'browser.startup.homepage_override.mstone': 'ignore',
    'datareporting.policy.dataSubmissionEnabled': false,
    'toolkit.telemetry.reporting.enabled': false,
    'app.update.disabledForTesting': true,
    'full-screen-api.transition-duration.enter': '0 0',
    'full-screen-api.transition-duration.leave': '0 0',
    'full-screen-api.warning.timeout': 0,
    // performance.now() to the microsecond, as in Chromium, for the frame times.
    'privacy.reduceTimerPrecision': false,
  };
  writeFileSync(join(profile, 'user.js'),
    Object.entries(prefs).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
  const sound = soundServer ? { server: soundServer, stop: async () => {} } : await startSoundServer();
  const proc = spawn(process.env.FIREFOX || '/usr/bin/firefox-esr',
    [...(display ? ['--kiosk', '--width', String(window.width), '--height', String(window.height)] : ['--headless']),
     '--no-remote', '--profile', profile, '--remote-debugging-port=0', 'about:blank'],
    { env: { ...process.env, PULSE_SERVER: sound.server, MOZ_CRASHREPORTER_DISABLE: '1',
             ...(display ? { DISPLAY: display, WAYLAND_DISPLAY: '', MOZ_ENABLE_WAYLAND: '0' } : {}) },
      stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '', exited = false;
  proc.stderr.on('data', (d) => { stderr += d; });
  proc.stdout.on('data', () => {});
  const gone = new Promise((resolve) => proc.on('exit', () => { exited = true; resolve(); }));
  const cleanUp = async () => {
    if (!exited) proc.kill('SIGKILL');
    await gone;
    await sound.stop();
    rmSync(profile, { recursive: true, force: true });
  };
  let ws;
  try {
    await until(() => /WebDriver BiDi listening on ws:\/\//.test(stderr) || exited, 60000, 'Firefox listening');
    if (exited) throw new Error(`Firefox did not start:\n${stderr}`);
    ws = await openWebSocket(/WebDriver BiDi listening on (ws:\/\/\S+)/.exec(stderr)[1] + '/session');
  } catch (e) {
    await cleanUp();
    throw e;
  }

  let nextId = 1;
  const pending = new Map();
  const listeners = [];
  ws.onMessage((text) => {
    const msg = JSON.parse(text);
    if (msg.id && pending.has(msg.id)) {
      const { resolve, reject, method } = pending.get(msg.id);
      pending.delete(msg.id);
      if (msg.type === 'error') reject(new Error(`${method}: ${msg.error}: ${msg.message}`));
      else resolve(msg.result);
    } else if (msg.type === 'event') {
      for (const l of listeners) l(msg);
    }
  });
  gone.then(() => {
    for (const { reject, method } of pending.values()) reject(new Error(`${method}: Firefox exited\n${stderr}`));
    pending.clear();
  });
  const send = (method, params = {}) => new Promise((resolve, reject) => {
    const id = nextId++;
    expectAnswer(pending, id, method, resolve, reject, 'Firefox');
    ws.send(JSON.stringify({ id, method, params }));
  });
  await send('session.new', { capabilities: {} });
  await send('session.subscribe', { events: ['log.entryAdded'] });

  return {
    stderr: () => stderr,
    async newPage() {
      const { context } = await send('browsingContext.create', { type: 'tab' });
      const page = makePage(send, context);
      listeners.push((msg) => { if (msg.params?.source?.context === context) page.dispatch(msg); });
      return page;
    },
    async close() {
      send('browser.close').catch(() => {});
      const timer = setTimeout(() => proc.kill('SIGKILL'), 5000);
      await gone;
      clearTimeout(timer);
      ws.close();
      await cleanUp();
    },
  };
}

const keyValues = { Escape: '\uE00C', Enter: '\uE007' };

function makePage(send, context) {
  const errors = [];
  let viewport = null;
  const pointer = (pointerType, x, y) => send('input.performActions', {
    context,
    actions: [{ type: 'pointer', id: pointerType, parameters: { pointerType },
      actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 },
                { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 20 },
                { type: 'pointerUp', button: 0 }] }],
  }).then(() => send('input.releaseActions', { context }));
  const page = {
    engine: 'firefox',
    errors,  // console errors and uncaught exceptions, as text
    dispatch(msg) {
      if (msg.method === 'log.entryAdded' && msg.params.level === 'error')
        errors.push(`${msg.params.type}: ${msg.params.text}`);
    },
    // Runs script in every document of the page before its own scripts.
    async beforeLoad(script) {
      await send('script.addPreloadScript', { functionDeclaration: `() => { ${script} }`, contexts: [context] });
    },
    async setViewport(width, height, devicePixelRatio = 1) {
      viewport = { width, height, devicePixelRatio };
      await send('browsingContext.setViewport', { context, viewport: { width, height }, devicePixelRatio });
    },
    async goto(url) {
      await send('browsingContext.navigate', { context, url, wait: 'complete' });
    },
    // The value of expression (awaited when a promise), through JSON.
    async eval(expression) {
      const r = await send('script.evaluate', {
        expression: `Promise.resolve(${expression}).then((v) => JSON.stringify(v === undefined ? null : v))`,
        target: { context }, awaitPromise: true, resultOwnership: 'none' });
      if (r.type === 'exception') throw new Error(`${expression}: ${r.exceptionDetails.text}`);
      return JSON.parse(r.result.value);
    },
    // A real mouse click (press and release) at page coordinates.
    click: (x, y) => pointer('mouse', x, y),
    // A tap of one finger at page coordinates.
    tap: (x, y) => pointer('touch', x, y),
    async key(key) {
      const value = keyValues[key] || key;
      await send('input.performActions', { context, actions: [{ type: 'key', id: 'keyboard',
        actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
      await send('input.releaseActions', { context });
    },
    // The page area (CSS pixels) as decoded RGBA in device pixels.
    async screenshot(clip) {
      return decodePng(await page.screenshotPng(clip));
    },
    async screenshotPng(clip) {
      const { data } = await send('browsingContext.captureScreenshot', {
        context, clip: { type: 'box', x: clip.x, y: clip.y, width: clip.width, height: clip.height } });
      return Buffer.from(data, 'base64');
    },
  };
  return addCommonCalls(page);
}
