// The browser engines the page is tested in, behind one call:
//   await runPage(engine, { autoplay }, async (page) => { ... })
// opens a headless browser of that engine (chromium through the DevTools
// client, firefox through the WebDriver BiDi client), gives the test a page,
// and closes everything again; it fails when the test throws or when the
// page logged an error. autoplay: whether pages may start sound without a
// gesture. The page object answers the same calls in both engines (see
// cdp.mjs): goto, eval, waitFor, beforeLoad, setViewport, click,
// clickElement, tap, tapElement, key, screenshot.
import * as bidi from './bidi.mjs';
import * as cdp from './cdp.mjs';

export const engines = ['chromium', 'firefox'];

export async function runPage(engine, { autoplay = false } = {}, test) {
  const browser = engine === 'chromium'
    ? await cdp.launch(autoplay ? ['--autoplay-policy=no-user-gesture-required'] : [])
    : engine === 'firefox' ? await bidi.launch({ autoplay })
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
