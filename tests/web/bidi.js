// The tests' driver for Debian's firefox-esr: puppeteer-core over WebDriver BiDi, with the
// same methods as cdp.js's for Chromium (launch() gives { page, close, openTab }). Firefox runs
// in a window: on $DISPLAY (scripts/lib/with-desktop gives it Xvfb, a window manager for focus
// and full screen, and a PulseAudio null sink for its sound). WebGL there is Mesa's llvmpipe.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const { waitFor } = require('./poll');

function findFirefox() {
    for (const p of ['/usr/bin/firefox-esr', '/usr/bin/firefox'])
        if (fs.existsSync(p)) return p;
    return null;
}

// puppeteer-core from tests/web/node_modules (npm ci in scripts/test-web), or null.
function loadPuppeteer() {
    try {
        return require('puppeteer-core');
    } catch (e) {
        return null;
    }
}

// The keys by WebDriver's names for them: Enter is its Return (code Enter; its own Enter is
// the keypad's), a printable key is its character.
const webDriverKeys = { Enter: '\uE006', ' ': ' ' };

function wrapPage(p) {
    const page = {
        raw: p,
        consoleMessages: [],
        async goto(url) {
            await p.goto(url, { waitUntil: 'load', timeout: 60000 });
        },
        // Evaluates an expression in the page; promises are awaited. The value comes back as
        // the DevTools protocol gives it by value: an element as an empty object (so a found
        // element is true to waitFor).
        // Like Runtime.evaluate, a script: statements, the last one's value.
        async eval(expression) {
            try {
                return await p.evaluate(async (script) => {
                    const v = await (0, eval)(script);
                    return v instanceof globalThis.Node ? {} : v;
                }, expression);
            } catch (e) {
                throw new Error('page: ' + e.message);
            }
        },
        waitFor: (expression, timeoutMs, what) => waitFor(page.eval, expression, timeoutMs, what),
        // key: the key's name as the DOM gives it (Enter, Escape, Tab, ArrowUp, ' ', 'a').
        // modifiers as cdp.js takes them: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift, held around the key.
        async key(key, code, keyCode, text, modifiers = 0) {
            const held = [[1, 'Alt'], [2, 'Control'], [4, 'Meta'], [8, 'Shift']]
                .filter(([bit, name]) => (modifiers & bit) && name !== key).map(([, name]) => name);
            for (const m of held) await p.keyboard.down(m);
            await p.keyboard.press(webDriverKeys[key] || key);
            for (const m of held.reverse()) await p.keyboard.up(m);
        },
        async click(x, y) {
            await p.mouse.click(x, y);
        },
        async screenshot() {
            return Buffer.from(await p.screenshot({ type: 'png' }));
        },
        async bringToFront() {
            await p.bringToFront();
        },
        async setView(width, height, density = 1) {
            await p.setViewport({ width, height, deviceScaleFactor: density });
        },
    };
    p.on('console', (m) => page.consoleMessages.push(m.text()));
    p.on('pageerror', (e) => page.consoleMessages.push('exception: ' + e.message));
    return page;
}

// On a desktop Firefox has the thread that feeds the sound device (cubeb's PulseAudio
// thread, which runs its audio callback) scheduled in real time by rtkit over D-Bus; no such
// service runs here, and on a busy machine the device then falls behind the wall clock, and
// the AudioContext's clock with it. As root, the driver does for that thread what rtkit would
// (round-robin scheduling), finding it by name in the browser's processes as it comes.
const audioThreads = /^threaded-ml$/;
function realTimeAudio(browserPid) {
    if (process.getuid() !== 0) return null;
    const done = new Set();
    const children = (pid) => {
        try {
            return fs.readdirSync(`/proc/${pid}/task`).flatMap((t) =>
                fs.readFileSync(`/proc/${pid}/task/${t}/children`, 'utf8').split(' ').filter((x) => x).map(Number));
        } catch (e) {
            return [];
        }
    };
    return setInterval(() => {
        const pids = [browserPid];
        for (let i = 0; i < pids.length; ++i) pids.push(...children(pids[i]));
        for (const pid of pids) {
            let tasks = [];
            try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch (e) { continue; }
            for (const tid of tasks) {
                if (done.has(tid)) continue;
                let name = '';
                try { name = fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim(); } catch (e) { continue; }
                if (!audioThreads.test(name)) continue;
                done.add(tid);
                try { execFileSync('chrt', ['-r', '-p', '10', tid], { stdio: 'ignore' }); } catch (e) { /* gone meanwhile */ }
            }
        }
    }, 250);
}

// webgl: false turns WebGL off (Firefox's webgl.disabled); env: the browser's environment
// (e.g. PULSE_SERVER pointing nowhere: no sound server).
async function launch({ width = 1024, height = 768, webgl = true, env = process.env } = {}) {
    const puppeteer = loadPuppeteer();
    const exe = findFirefox();
    if (!puppeteer || !exe) throw new Error('no firefox-esr or no puppeteer-core');
    const browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: exe,
        headless: false,
        defaultViewport: null,
        // A first page that is not blank: on a blank one Firefox gives its address bar the
        // focus, and the page then has none (no full screen, as for a tab in the background).
        args: [`--width=${width}`, `--height=${height}`, 'data:text/html,<title>qorvelint tests</title>'],
        env,
        extraPrefsFirefox: {
            // Mesa's llvmpipe is a software rasterizer Firefox would otherwise not use for WebGL.
            'webgl.force-enabled': webgl,
            'webgl.disabled': !webgl,
            // Full screen at once, without the transition or the notice over the page.
            'full-screen-api.transition-duration.enter': '0 0',
            'full-screen-api.transition-duration.leave': '0 0',
            'full-screen-api.warning.timeout': 0,
            'media.autoplay.default': 0,
            // The window has the focus as a person's would (full screen needs it).
            'focusmanager.testmode': false,
        },
        protocolTimeout: 600000,
    });
    const audioPriority = realTimeAudio(browser.process().pid);
    const [first] = await browser.pages();
    const page = wrapPage(first || (await browser.newPage()));
    return {
        page,
        browser,
        // A second tab brought to the front (the page's tab is then hidden); close() closes it.
        async openTab(url) {
            const other = await browser.newPage();
            await other.goto(url);
            await other.bringToFront();
            return { close: () => other.close() };
        },
        async close() {
            clearInterval(audioPriority);
            try { await browser.close(); } catch (e) { /* already gone */ }
        },
    };
}

module.exports = { launch, findFirefox, loadPuppeteer };
