// Waiting on the page, the same for both drivers (cdp.js for Chromium, bidi.js for Firefox):
// an expression evaluated every 50 ms until it is truthy, its value returned.
'use strict';

// evaluate: the driver's page.eval; what: the thing waited for, as the error names it.
async function waitFor(evaluate, expression, timeoutMs, what) {
    const start = Date.now();
    for (;;) {
        const v = await evaluate(expression);
        if (v) return v;
        if (Date.now() - start > timeoutMs) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what || expression}`);
        await new Promise((r) => setTimeout(r, 50));
    }
}

module.exports = { waitFor };
