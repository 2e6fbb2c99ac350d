// A small DevTools-protocol client for Debian's chromium: the browser is started headless
// with its protocol on a pipe (no WebSocket library needed), one page is opened, and
// commands go to it as promises. The page's driver methods (goto, key, click, screenshot,
// setView, bringToFront; openTab on the browser) are the ones bidi.js gives for Firefox.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { waitFor } = require('./poll');

function findChromium() {
    for (const p of ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome'])
        if (fs.existsSync(p)) return p;
    return null;
}

// args: more switches for chromium; webgl: false turns WebGL off (--disable-webgl).
// gl: 'swiftshader' (headless, ANGLE on SwiftShader) or 'llvmpipe' (ANGLE on the desktop
// OpenGL of Mesa's llvmpipe, the rasterizer the native programs use here; a window on
// $DISPLAY when there is one, e.g. Xvfb, headless otherwise).
async function launch({ width = 1024, height = 768, args: extra = [], gl = 'swiftshader', webgl = true } = {}) {
    const exe = findChromium();
    if (!exe) throw new Error('no chromium');
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-chromium-'));
    const glArgs = gl === 'llvmpipe'
        ? [...(process.env.DISPLAY ? [] : ['--headless=new']), '--use-gl=angle', '--use-angle=gl', '--ignore-gpu-blocklist']
        : ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
    const args = [
        ...glArgs, '--no-sandbox',
        '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
        '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
        '--disable-backgrounding-occluded-windows', '--autoplay-policy=user-gesture-required',
        `--user-data-dir=${profile}`, `--window-size=${width},${height}`, '--force-device-scale-factor=1',
        '--remote-debugging-pipe', ...(webgl ? [] : ['--disable-webgl']), ...extra, 'about:blank',
    ];
    const proc = spawn(exe, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    let stderr = '';
    proc.stderr.on('data', (d) => { stderr += d; if (stderr.length > 100000) stderr = stderr.slice(-50000); });
    const toBrowser = proc.stdio[3];
    const fromBrowser = proc.stdio[4];
    let nextId = 1;
    const pending = new Map();
    const listeners = [];
    let buffer = Buffer.alloc(0);
    fromBrowser.on('data', (chunk) => {
        buffer = Buffer.concat([buffer, chunk]);
        let end;
        while ((end = buffer.indexOf(0)) >= 0) {
            const msg = JSON.parse(buffer.subarray(0, end).toString('utf8'));
            buffer = buffer.subarray(end + 1);
            if (msg.id && pending.has(msg.id)) {
                const { resolve, reject } = pending.get(msg.id);
                pending.delete(msg.id);
                if (msg.error) reject(new Error(msg.error.message)); else resolve(msg.result);
            } else if (msg.method) {
                for (const l of listeners.slice()) l(msg);
            }
        }
    });
    const exited = new Promise((resolve) => proc.on('exit', resolve));
    function send(method, params = {}, sessionId) {
        const id = nextId++;
        const msg = { id, method, params };
        if (sessionId) msg.sessionId = sessionId;
        toBrowser.write(JSON.stringify(msg) + '\0');
        return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
    }
    const { targetInfos } = await send('Target.getTargets');
    const target = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
    const page = {
        send: (method, params) => send(method, params, sessionId),
        // Evaluates an expression in the page; promises are awaited.
        async eval(expression) {
            const r = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }, sessionId);
            if (r.exceptionDetails) throw new Error('page: ' + (r.exceptionDetails.exception?.description || r.exceptionDetails.text));
            return r.result.value;
        },
        waitFor: (expression, timeoutMs, what) => waitFor(page.eval, expression, timeoutMs, what),
        // modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift (held while the key goes down and up).
        async key(key, code, keyCode, text, modifiers = 0) {
            const base = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers };
            await send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', text, ...base }, sessionId);
            await send('Input.dispatchKeyEvent', { type: 'keyUp', ...base }, sessionId);
        },
        async goto(url) {
            await send('Page.navigate', { url }, sessionId);
        },
        // A left click at (x, y) in CSS pixels of the view.
        async click(x, y) {
            const at = { x, y, button: 'left', clickCount: 1 };
            await send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y }, sessionId);
            await send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at }, sessionId);
            await send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at }, sessionId);
        },
        // A finger's tap at (x, y) (touch emulation must be on for the page to see touches).
        async tap(x, y) {
            await send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] }, sessionId);
            await send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }, sessionId);
        },
        // The view as a PNG (a Buffer).
        async screenshot() {
            const shot = await send('Page.captureScreenshot', { format: 'png' }, sessionId);
            return Buffer.from(shot.data, 'base64');
        },
        async bringToFront() {
            await send('Page.bringToFront', {}, sessionId);
        },
        // The view's size in CSS pixels and the screen's density.
        async setView(width, height, density = 1) {
            await send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: density, mobile: false }, sessionId);
        },
        consoleMessages: [],
    };
    listeners.push((msg) => {
        if (msg.method === 'Runtime.consoleAPICalled' && msg.sessionId === sessionId)
            page.consoleMessages.push(msg.params.args.map((a) => a.value ?? a.description).join(' '));
        if (msg.method === 'Runtime.exceptionThrown' && msg.sessionId === sessionId)
            page.consoleMessages.push('exception: ' + (msg.params.exceptionDetails.exception?.description || msg.params.exceptionDetails.text));
    });
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    async function close() {
        try { await send('Browser.close'); } catch (e) { /* already gone */ }
        const timer = setTimeout(() => proc.kill('SIGKILL'), 5000);
        await exited;
        clearTimeout(timer);
        // Chromium's helpers may still be writing to the profile for a moment.
        try { fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }); } catch (e) { /* left in the temp folder */ }
    }
    // A second page brought to the front (the first is then hidden); close() closes it.
    async function openTab(url) {
        const { targetId } = await send('Target.createTarget', { url });
        await send('Target.activateTarget', { targetId });
        return { close: () => send('Target.closeTarget', { targetId }) };
    }
    // send(method, params) without a session: the browser's own commands (Target.*).
    return { page, close, send, openTab, stderr: () => stderr };
}

module.exports = { launch, findChromium };
