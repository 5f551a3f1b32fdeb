// The browser engines the page is tested in, behind one call:
//   await runPage(engine, { autoplay }, async (page) => { ... })
// opens a browser of that engine (chromium through the DevTools client,
// firefox through the WebDriver BiDi client, both headless; webkit through
// the classic WebDriver client, on a virtual display), gives the test a
// page, and closes everything again; it fails when the test throws or when
// the page logged an error. autoplay: whether pages may start sound without
// a gesture; deviceScale: the device pixel ratio where the engine cannot set
// one per page (webkit); window ({ display, width, height }) and
// soundServer: a window filling the screen of that X display, playing to
// that PulseAudio server, instead of the engine's usual way (see each
// client's launch). The page object answers the same calls in every
// engine (see cdp.mjs): goto, eval, waitFor, beforeLoad, setViewport, click,
// clickElement, tap, tapElement, key, screenshot.
import * as bidi from './bidi.mjs';
import * as cdp from './cdp.mjs';
import * as webkit from './webkit.mjs';

export const engines = ['chromium', 'firefox', 'webkit'];

// A browser that stops answering its client (Firefox, now and then, leaves
// a command unanswered: no answer within answerMs) says nothing about the
// page: the test runs once more in a new browser, with a note on stderr.
// Any other failure counts at once.
export async function runPage(engine, options = {}, test) {
  try {
    await runPageOnce(engine, options, test);
  } catch (e) {
    if (!/no answer from/.test(e.message)) throw e;
    console.error(`note: ${engine} stopped answering (${e.message.split('\n')[0]}); running the test again in a new browser`);
    await runPageOnce(engine, options, test);
  }
}

async function runPageOnce(engine, { autoplay = false, deviceScale = 1, window, soundServer } = {}, test) {
  const browser = engine === 'chromium'
    ? await cdp.launch(autoplay ? ['--autoplay-policy=no-user-gesture-required'] : [], { window, soundServer })
    : engine === 'firefox' ? await bidi.launch({ autoplay, window, soundServer })
    : engine === 'webkit' ? await webkit.launch({ autoplay, deviceScale, window, soundServer })
    : null;
  if (!browser) throw new Error(`unknown engine ${engine} (${engines.join(', ')})`);
  try {
    const page = await browser.newPage();
    let failure = null;
    try {
      await test(page);
    } catch (e) {
      failure = e;
    }
    if (page.errors.length) {
      const logged = new Error('errors in the browser console:\n  ' + page.errors.join('\n  '));
      if (failure) failure.message += '\n' + logged.message; else failure = logged;
    }
    if (failure) throw failure;
  } finally {
    await browser.close();
  }
}
