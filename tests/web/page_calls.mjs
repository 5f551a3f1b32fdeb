// The page calls that both browser clients build the same way on top of
// their own eval, click and tap (cdp.mjs for Chromium, bidi.mjs for
// Firefox): waiting for a condition, and clicks and taps on an element.
// How long a browser may take to answer one command of a client before the
// test fails (the page's own waits are shorter: 90 s).
export const answerMs = 120000;

// Enters command id in a client's map of commands waiting for an answer:
// the answer resolves or rejects it there, and one that has not come within
// answerMs rejects it, so that a browser that never answers fails the test
// instead of holding it.
export function expectAnswer(pending, id, method, resolve, reject, browser) {
  const timer = setTimeout(() => {
    pending.delete(id);
    reject(new Error(`${method}: no answer from ${browser} in ${answerMs / 1000} s`));
  }, answerMs);
  pending.set(id, { resolve: (v) => { clearTimeout(timer); resolve(v); },
                    reject: (e) => { clearTimeout(timer); reject(e); }, method });
}

export function addCommonCalls(page) {
  // Polls expression once per animation frame of the page until it is
  // truthy; a hang is reported after limitMs (a bound on a stuck page, not
  // a speed requirement).
  page.waitFor = async (expression, limitMs, what) => {
    const r = await page.eval(`new Promise((resolve) => {
      const t0 = performance.now();
      const look = () => {
        let v; try { v = (${expression}); } catch (e) { v = false; }
        if (v) resolve(true);
        else if (performance.now() - t0 > ${limitMs}) resolve(false);
        else requestAnimationFrame(look);
      };
      look();
    })`);
    if (!r) throw new Error(`never happened: ${what || expression}`);
  };
  // The centre of the element that selector finds, in page coordinates.
  page.center = (selector) =>
    page.eval(`(() => { const b = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return { x: b.x + b.width / 2, y: b.y + b.height / 2 }; })()`);
  page.clickElement = async (selector) => { const r = await page.center(selector); await page.click(r.x, r.y); };
  page.tapElement = async (selector) => { const r = await page.center(selector); await page.tap(r.x, r.y); };
  return page;
}
