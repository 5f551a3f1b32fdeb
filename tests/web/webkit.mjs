// A small classic WebDriver client (HTTP, JSON) for WebKitGTK, Debian's
// WebKitWebDriver driving the test browser of our own (webkit_browser.py), for
// the browser tests. Its pages answer the same calls as those of the DevTools
// client (cdp.mjs).
//
// WebKitGTK has no headless mode: launch() starts a virtual display (Xvfb)
// and, as for Firefox, a PulseAudio of its own with a null sink (Web Audio
// plays through GStreamer to it); close() stops them. What classic WebDriver
// lacks (scripts before the page's own, the page's errors) the test browser
// gives (see webkit_browser.py).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { request } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startSoundServer } from './bidi.mjs';
import { decodePng } from './cdp.mjs';
import { addCommonCalls } from './page_calls.mjs';

const browserProgram = join(dirname(fileURLToPath(import.meta.url)), 'webkit_browser.py');

// Resolves once test() is true, looking every 20 ms; rejects after limitMs
// (a bound on a program that does not come up, not a speed requirement).
function until(test, limitMs, what) {
  return new Promise((resolve, reject) => {
    const t0 = Date.now();
    const look = async () => {
      if (await test()) resolve();
      else if (Date.now() - t0 > limitMs) reject(new Error(`never happened: ${what}`));
      else setTimeout(look, 20);
    };
    look();
  });
}

// A free local TCP port, for the driver.
function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// Starts a child whose end is awaited by close(); stderr kept for messages.
function child(program, args, options) {
  const proc = spawn(program, args, options);
  const out = { proc, log: '', exited: false };
  proc.stderr?.on('data', (d) => { out.log += d; });
  proc.stdout?.on('data', () => {});
  out.gone = new Promise((resolve) => proc.on('exit', () => { out.exited = true; resolve(); }));
  out.stop = async () => {
    if (!out.exited) proc.kill('SIGTERM');
    const timer = setTimeout(() => proc.kill('SIGKILL'), 5000);
    await out.gone;
    clearTimeout(timer);
  };
  return out;
}

// A virtual display: Xvfb picks a free display number and writes it to the
// descriptor -displayfd names. Resolves to { display, stop }.
async function startDisplay() {
  const x = child(process.env.XVFB || '/usr/bin/Xvfb',
    ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let number = '';
  x.proc.stdio[3].on('data', (d) => { number += d; });
  try {
    await until(() => /\n/.test(number) || x.exited, 60000, 'the virtual display');
    if (x.exited) throw new Error(`Xvfb did not start:\n${x.log}`);
  } catch (e) {
    await x.stop();
    throw e;
  }
  return { display: `:${number.trim()}`, stop: x.stop };
}

// One WebDriver command: resolves to its value, rejects with the driver's
// error and message.
function command(port, method, path, body) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? null : Buffer.from(JSON.stringify(body));
    const req = request({ host: '127.0.0.1', port, method, path,
      headers: data ? { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': data.length } : {} },
    (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => {
        let reply;
        try { reply = JSON.parse(Buffer.concat(parts).toString('utf8')); } catch (e) {
          reject(new Error(`${method} ${path}: HTTP ${res.statusCode}, no JSON`));
          return;
        }
        if (res.statusCode !== 200) reject(new Error(`${method} ${path}: ${reply.value?.error}: ${reply.value?.message}`));
        else resolve(reply.value);
      });
    });
    req.on('error', reject);
    req.end(data);
  });
}

// Starts WebKitGTK (the test browser, run by PYTHON3 or /usr/bin/python3,
// under WEBKIT_WEBDRIVER or /usr/bin/WebKitWebDriver) on a display and with
// a sound server of its own; autoplay: whether pages may play sound without
// a gesture;
// deviceScale: device pixels a CSS pixel (1 or 2: GTK scales X displays by
// whole factors only); window, { display, width, height }: an X display to
// use instead of one of its own, the window at 0,0 filling its screen (of
// width x height); soundServer: the PulseAudio server to play to
// (PULSE_SERVER) instead of one of its own. Resolves to a browser with
// newPage() and close().
export async function launch({ autoplay = false, deviceScale = 1, window, soundServer } = {}) {
  const givenDisplay = window?.display;
  const dir = mkdtempSync(join(tmpdir(), 'ulv-webkit-'));
  const errorsFile = join(dir, 'errors'), pidFile = join(dir, 'pid');
  const started = [];
  const cleanUp = async () => {
    // The test browser ends with its session; if it does not, it is ended.
    const pid = existsSync(pidFile) ? Number(readFileSync(pidFile, 'utf8')) : 0;
    const alive = () => { try { process.kill(pid, 0); return true; } catch (e) { return false; } };
    if (pid) {
      await until(() => !alive(), 5000, 'the test browser ending').catch(() => process.kill(pid, 'SIGKILL'));
      await until(() => !alive(), 5000, 'the test browser ending').catch(() => {});
    }
    for (const s of started.reverse()) await s.stop();
    rmSync(dir, { recursive: true, force: true, maxRetries: 10 });
  };
  let driver, port, session;
  try {
    const display = givenDisplay ? { display: givenDisplay } : await startDisplay();
    if (!givenDisplay) started.push(display);
    const sound = soundServer ? { server: soundServer } : await startSoundServer();
    if (!soundServer) started.push(sound);
    port = await freePort();
    driver = child(process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver', [`--port=${port}`],
      { env: { ...process.env, DISPLAY: display.display, PULSE_SERVER: sound.server, HOME: dir,
               XDG_CACHE_HOME: join(dir, 'cache'), XDG_DATA_HOME: join(dir, 'data'), XDG_CONFIG_HOME: join(dir, 'config'),
               MESA_SHADER_CACHE_DISABLE: 'true', WAYLAND_DISPLAY: '', GDK_BACKEND: 'x11', GDK_SCALE: String(deviceScale), NO_AT_BRIDGE: '1' },
        stdio: ['ignore', 'pipe', 'pipe'] });
    started.push(driver);
    await until(() => command(port, 'GET', '/status').then(() => true, () => driver.exited), 30000, 'WebKitWebDriver listening');
    if (driver.exited) throw new Error(`WebKitWebDriver did not start:\n${driver.log}`);
    // Giving args replaces the driver's own --automation: it is passed again.
    const args = [browserProgram, '--automation', '--errors', errorsFile, '--pid', pidFile, ...(autoplay ? ['--autoplay'] : []),
                  ...(givenDisplay ? ['--fill-screen'] : [])];
    ({ sessionId: session } = await command(port, 'POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: process.env.PYTHON3 || '/usr/bin/python3', args } } } }));
    await command(port, 'POST', `/session/${session}/timeouts`, { script: 600000, pageLoad: 120000 });
  } catch (e) {
    await cleanUp();
    if (driver?.log) e.message += `\n${driver.log}`;
    throw e;
  }
  const send = (method, path, body) => command(port, method, `/session/${session}${path}`, body);
  return {
    stderr: () => driver.log,
    async newPage() {
      return makePage(send, errorsFile, deviceScale);
    },
    async close() {
      await send('DELETE', '').catch(() => {});
      await cleanUp();
    },
  };
}

const keyValues = { Escape: '\uE00C', Enter: '\uE007' };
const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

function makePage(send, errorsFile, deviceScale) {
  const dpr = deviceScale;
  const pointer = (pointerType, x, y) => send('POST', '/actions', {
    actions: [{ type: 'pointer', id: pointerType, parameters: { pointerType },
      actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0, origin: 'viewport' },
                { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 20 },
                { type: 'pointerUp', button: 0 }] }],
  }).then(() => send('DELETE', '/actions'));
  const page = {
    engine: 'webkit',
    ratios: [deviceScale],  // the device pixel ratios setViewport can give
    // Console errors, uncaught exceptions and failed loads, as text (what
    // the test browser wrote down).
    get errors() {
      return existsSync(errorsFile) ? readFileSync(errorsFile, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : [];
    },
    // Runs script in every document of the page before its own scripts.
    async beforeLoad(script) {
      await send('POST', '/execute/sync', { script: 'webkit.messageHandlers.ulvBeforeLoad.postMessage(arguments[0]);', args: [script] });
    },
    // The window's inner size; the ratio of device pixels to CSS pixels is
    // the display's, set at the launch (deviceScale), and no other.
    async setViewport(width, height, devicePixelRatio = 1) {
      if (devicePixelRatio !== deviceScale)
        throw new Error(`this browser shows ${deviceScale} device pixels a CSS pixel, not ${devicePixelRatio}`);
      await send('POST', '/execute/sync', { script: 'webkit.messageHandlers.ulvViewport.postMessage(arguments[0]);',
                                            args: [[width, height]] });
      await page.waitFor(`innerWidth === ${width} && innerHeight === ${height}`, 30000, `the viewport ${width}x${height}`);
    },
    async goto(url) {
      await send('POST', '/url', { url });
    },
    // The value of expression (awaited when a promise), through JSON.
    async eval(expression) {
      const text = await send('POST', '/execute/sync', {
        script: `return Promise.resolve(${expression}).then((v) => JSON.stringify(v === undefined ? null : v));`, args: [] });
      return JSON.parse(text);
    },
    // A real mouse click (press and release) at page coordinates.
    click: (x, y) => pointer('mouse', x, y),
    // A tap of one finger at page coordinates.
    tap: (x, y) => pointer('touch', x, y),
    async key(key) {
      const value = keyValues[key] || key;
      await send('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard',
        actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
      await send('DELETE', '/actions');
    },
    // The page area (CSS pixels) as decoded RGBA in device pixels.
    async screenshot(clip) {
      const whole = decodePng(await page.screenshotPng());
      const x0 = Math.round(clip.x * dpr), y0 = Math.round(clip.y * dpr);
      return { width: Math.round(clip.width * dpr), height: Math.round(clip.height * dpr),
               pixel: (x, y) => whole.pixel(x0 + x, y0 + y) };
    },
    // The whole viewport as a PNG file (to look at when a case fails).
    async screenshotPng() {
      return Buffer.from(await send('GET', '/screenshot'), 'base64');
    },
  };
  addCommonCalls(page);
  // An element click of WebDriver's own, which WebKit counts as a gesture.
  page.clickElement = async (selector) => {
    const found = await send('POST', '/element', { using: 'css selector', value: selector });
    await send('POST', `/element/${found[elementKey]}/click`, {});
  };
  return page;
}
