// The browser build end to end in headless Chromium (through the DevTools protocol) or in
// Firefox (--browser firefox, through WebDriver BiDi):
//  1. the settings form with the dialog's texts, order and defaults; Enter starts the show;
//     the loading screen and the canvas at four show moments against the golden frames of the off-screen
//     renderer (PSNR >= 30 dB); the sound handed to Web Audio in its first 10 seconds
//     against qorvelint-xm's rendering of the song, sample for sample; a key ends the show
//     and the page says so;
//  2. a window of another size chosen with the keyboard, full screen and sound off;
//  3. Escape cancels: no canvas;
//  4. without Web Audio, sound on stops the show with the sound card's error;
//  5. ending the show as each device's user expects (keys, a click or tap, leaving full
//     screen), sound that starts or says why and keeps the clock, and a phone's view.
// The show's clock is driven by a test hook (?clock=60: 1000/60 ms a frame), so the
// moments are the exact frames the goldens show; away from them it leaps a second a frame
// (?skip), which leaves the pictures as they are: the trails fade within a few frames and
// no scene keeps anything from one frame to the next.
// Usage: node tests/web/web_test.js [--browser chromium|firefox] BUILD_WEB_DIR NATIVE_BIN_DIR
// (QV_WEB_TESTS=name,... runs only those; QV_WEB_URL=http://... uses a server already serving
// BUILD_WEB_DIR there instead of starting one; QV_WEB_BROWSER=firefox as --browser.)
// Firefox (firefox-esr through puppeteer-core over WebDriver BiDi, bidi.js) runs in a window:
// scripts/test-web runs it inside scripts/lib/with-desktop.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { decodePng, psnr } = require('./png.js');

const args = process.argv.slice(2);
let browserName = process.env.QV_WEB_BROWSER || 'chromium';
const at = args.indexOf('--browser');
if (at >= 0) browserName = args.splice(at, 2)[1];
if (!['chromium', 'firefox'].includes(browserName)) {
    console.error(`web_test: unknown browser ${browserName} (chromium or firefox)`);
    process.exit(2);
}
const firefox = browserName === 'firefox';
const { launch } = require(firefox ? './bidi.js' : './cdp.js');

const root = path.resolve(__dirname, '..', '..');
const webDir = path.resolve(args[0] || path.join(root, 'build-web'));
const binDir = path.resolve(args[1] || path.join(root, 'build', 'bin'));
const framesDir = path.join(webDir, firefox ? 'test-frames-firefox' : 'test-frames');

let passed = 0, failed = 0;
// The test running, and why its checks are expected to fail in this browser (or undefined).
let knownFault;
function check(name, ok, detail) {
    // A known fault's checks failing count as passes; one passing fails, so the mark goes
    // once the fault is mended.
    const counted = knownFault ? !ok : ok;
    if (counted) ++passed; else ++failed;
    const mark = knownFault ? (ok ? 'FAIL (passes, but marked as failing)' : 'xfail') : ok ? 'ok  ' : 'FAIL';
    console.log(`${mark} ${name}${detail ? ': ' + detail : ''}${knownFault ? ` [${knownFault}]` : ''}`);
}

// Serves the build on 127.0.0.1, or on another of this machine's own addresses.
function startServer(host = '127.0.0.1') {
    const server = spawn('python3', [path.join(root, 'scripts', 'serve-web.py'), webDir, '--port', '0', '--host', host],
        { stdio: ['ignore', 'pipe', 'inherit'] });
    return new Promise((resolve, reject) => {
        server.stdout.once('data', (d) => resolve({ server, url: String(d).trim() }));
        server.once('exit', (code) => reject(new Error('server exited with ' + code)));
    });
}

const keys = {
    Enter: ['Enter', 'Enter', 13, '\r'],
    Escape: ['Escape', 'Escape', 27],
    Tab: ['Tab', 'Tab', 9],
    Space: [' ', 'Space', 32, ' '],
    ArrowUp: ['ArrowUp', 'ArrowUp', 38],
    a: ['a', 'KeyA', 65, 'a'],
};
const press = (page, k) => page.key(...keys[k]);

// The dialog as the page shows it, in document (and so tab) order.
const readForm = `JSON.stringify({
    caption: document.querySelector('#qv-dialog .qv-caption').textContent,
    focused: document.activeElement.textContent,
    controls: Array.from(document.querySelector('#qv-dialog form').children).map((e) => ({
        tag: e.tagName.toLowerCase(),
        text: e.tagName === 'SELECT' ? '' : e.textContent,
        accessKey: e.accessKey || '',
        checked: e.querySelector('input') ? e.querySelector('input').checked : null,
        options: e.tagName === 'SELECT' ? Array.from(e.options).map((o) => o.textContent) : null,
        selected: e.tagName === 'SELECT' ? e.selectedIndex : null,
    })),
})`;

async function dialogAndShow(url) {
    // Show frame k (time k / 60 s) is the 7 + k-th frame presented: six loading frames come
    // first. The clock leaps only from the 7th on, so the show's clock starts as in a run
    // at 60 frames a second.
    const moments = [[5.15, 'show_005.15s'], [20, 'show_020s'], [65, 'show_065s'], [126, 'show_126s']];
    const grabs = moments.map(([t]) => 7 + Math.round(t * 60));
    // The sixth frame presented is the last loading frame (step 15 of 16).
    const loadingFrame = 6;
    const browser = await launch();
    const page = browser.page;
    try {
        await page.goto(`${url}?clock=60&size=320x240&yield=fast&grab=${loadingFrame},${grabs.join(',')}&skip=7`);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
        const form = JSON.parse(await page.eval(readForm));
        const c = form.controls;
        const want = ['160 x 120 :)', '320 x 240', '400 x 300', '512 x 384', '640 x 480', '800 x 600',
            '1024 x 768', '1152 x 864', '1280 x 720', '1280 x 1024', '1600 x 1200 *gah*'];
        check('form caption', form.caption === 'Qorvelint', form.caption);
        check('form controls in the dialog\'s order',
            c.length === 6 && c[0].tag === 'button' && c[0].text === 'Oki' && c[0].accessKey === 'o' &&
            c[1].text === 'Upplösningk:' && c[2].text === 'Storskärm' && c[3].text === 'Ljud' &&
            c[4].tag === 'select' && c[5].tag === 'button' && c[5].text === '*puss*',
            c.map((x) => x.text || x.tag).join(' | '));
        check('resolution list texts', JSON.stringify(c[4].options) === JSON.stringify(want), JSON.stringify(c[4].options));
        check('defaults: 800 x 600, full screen and sound on, Oki focused',
            c[4].selected === 5 && c[2].checked === true && c[3].checked === true && form.focused === 'Oki',
            `selected ${c[4].selected}, boxes ${c[2].checked}/${c[3].checked}, focus ${form.focused}`);

        await press(page, 'Enter');
        await page.waitFor(`QV.state === 'show' && document.getElementById('qv-canvas')`, 10000, 'the show after Enter');
        check('Enter starts the show', true);

        const started = Date.now();
        fs.mkdirSync(framesDir, { recursive: true });
        const readGrab = async (n, what) => {
            await page.waitFor(`QV.grabs[${n}] !== undefined`, 300000, what);
            const dataUrl = await page.eval(`QV.grabs[${n}]`);
            return Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64');
        };
        const loading = await readGrab(loadingFrame, 'the loading screen');
        fs.writeFileSync(path.join(framesDir, 'loading_15.png'), loading);
        const loadingPsnr = psnr(decodePng(loading), decodePng(fs.readFileSync(path.join(root, 'tests', 'golden', 'loading_15.png'))));
        check('the loading screen against loading_15.png', loadingPsnr >= 30, `PSNR ${loadingPsnr.toFixed(2)} dB`);
        for (let i = 0; i < grabs.length; ++i) {
            const [t, golden] = moments[i];
            const png = await readGrab(grabs[i], `show frame at ${t} s`);
            fs.writeFileSync(path.join(framesDir, golden + '.png'), png);
            if (i === 0) {
                fs.writeFileSync(path.join(framesDir, 'page.png'), await page.screenshot());
            }
            const frame = decodePng(png);
            const want = decodePng(fs.readFileSync(path.join(root, 'tests', 'golden', golden + '.png')));
            const p = psnr(frame, want);
            check(`canvas at ${t} s against ${golden}.png`, p >= 30,
                `PSNR ${p.toFixed(2)} dB (${((Date.now() - started) / 1000).toFixed(1)} s in)`);
        }

        await press(page, 'a');
        await page.waitFor(`QV.state === 'ended'`, 20000, 'the end of the show after a key');
        const line = await page.eval(`document.getElementById('qv-status').textContent`);
        check('a key ends the show and the page says so',
            line === 'The show has ended.' && !(await page.eval(`!!document.getElementById('qv-canvas')`)), line);
    } catch (e) {
        check('show run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

// The data chunk of a WAV file.
function wavData(file) {
    const wav = fs.readFileSync(file);
    let at = 12;
    while (at + 8 <= wav.length) {
        const id = wav.toString('latin1', at, at + 4), len = wav.readUInt32LE(at + 4);
        if (id === 'data') return wav.subarray(at + 8, at + 8 + len);
        at += 8 + len + (len & 1);
    }
    return null;
}

async function readTap(page) {
    const tapBase64 = await page.eval(`(() => {
        const b = new Uint8Array(QV.audioTap.buffer); let s = '';
        for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
        return btoa(s); })()`);
    return Buffer.from(tapBase64, 'base64');
}

// Seconds since the song was started, and how far the music handed out trails that: by
// the worklet's start and the messages' delay, the same always. Web Audio asks for sound
// in bursts of a few quanta, so the figure is the median of 31 readings over about a second.
// With the page's AudioContext kept as window.qvContext (keepContext), also how far the
// context's own clock is behind the wall clock (less a constant), the median likewise.
async function musicLag(page) {
    const [elapsed, lags, behind, states] = JSON.parse(await page.eval(`new Promise((resolve) => {
        const lags = [], behind = [];
        const read = () => {
            const elapsed = (performance.now() - QV.audioStartedAt) / 1000;
            lags.push(elapsed - QV.audioFramesHanded / 44100);
            behind.push(window.qvContext ? performance.now() / 1000 - qvContext.currentTime : 0);
            if (lags.length < 31) setTimeout(read, 30);
            else resolve(JSON.stringify([elapsed, lags, behind, (window.qvContextStates || []).join()]));
        };
        read(); })`));
    lags.sort((a, b) => a - b);
    behind.sort((a, b) => a - b);
    return { elapsed, lag: lags[15], contextBehind: behind[15], contextStates: states };
}

// The page's AudioContext, kept where the test can reach it, and the states it went through.
const keepContext = `(() => { const Real = AudioContext;
    window.AudioContext = function (options) {
        const context = (window.qvContext = new Real(options));
        window.qvContextStates = [];
        context.addEventListener('statechange', () => qvContextStates.push(context.state));
        return context; };
    return true; })()`;

// The sound at the show's own pace (a frame each time the browser draws), small and
// small on the picture side.
async function sound(url, wavFile) {
    const browser = await launch();
    const page = browser.page;
    try {
        await page.goto(`${url}?size=160x120&audiotap=10`);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
        await press(page, 'Enter');
        // The first 10 seconds the device was handed, against the song rendered offline.
        await page.waitFor('QV.audioTap !== null', 60000, 'the first 10 s of sound');
        const tap = await readTap(page);
        const data = wavData(wavFile);
        fs.writeFileSync(path.join(framesDir, 'sound-10s.raw'), tap);
        const frames = 10 * 44100;
        let firstDiff = -1;
        for (let i = 0; i < frames * 2 && firstDiff < 0; ++i)
            if (!data || tap.readInt16LE(i * 2) !== data.readInt16LE(i * 2)) firstDiff = i;
        check('sound handed to Web Audio in the first 10 s equals qorvelint-xm --wav',
            tap.length === frames * 4 && firstDiff < 0,
            firstDiff < 0 ? `${frames} frames` : `first difference at sample ${firstDiff} (frame ${firstDiff >> 1}): ` +
            `${tap.readInt16LE(firstDiff * 2)} vs ${data.readInt16LE(firstDiff * 2)}`);

        await press(page, 'a');
        await page.waitFor(`QV.state === 'ended'`, 20000, 'the end of the show after a key');
    } catch (e) {
        check('sound run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

// The music follows the wall clock, as the show's clock does, whatever the main thread
// does: with the main thread blocked for 3 s at 12 s and the tab hidden for 10 s at 18 s
// (a second page brought to the front), every sample handed to Web Audio up to 36 s equals
// qorvelint-xm's rendering at the same moment (no old sound played again, none skipped),
// and afterwards the frames handed out still match the time since the song started within
// one block (20 ms): the music is where the show's clock is. Firefox's audio graph thread is
// not scheduled in real time here (rtkit does that on a desktop), so with a core spinning its
// device can miss deadlines and the AudioContext's own clock fall behind the wall clock by
// some tens of ms, the music with it; there the music is held to the context's clock, which
// must have run throughout (no state change): what the page does not keep up with is still
// caught, what the device lost is printed.
// Whether the sound handed to Web Audio (tap, 16-bit stereo) is the song (data) sample for
// sample, allowing only the page's own corrections when the device's clock moved away from
// the show's (music-worklet.js, keepTime): music passed over (at most skippedMax frames in
// all), which the tap leaves out, and silence held (at most heldMax frames), which it keeps.
// After a correction the two must agree again for a stretch at once. firstDiff: the frame
// where they part for good, or -1.
function followsSong(tap, data, skippedMax, heldMax) {
    const n = tap.length >> 2, m = data.length >> 2, stretch = 256;
    const frame = (buf, i) => buf.readInt32LE(i * 4);
    const agree = (i, j) => {
        for (let k = 0; k < stretch && i + k < n; ++k) if (j + k >= m || frame(tap, i + k) !== frame(data, j + k)) return false;
        return true;
    };
    const corrections = [];
    let i = 0, j = 0, skipped = 0, held = 0;
    while (i < n) {
        if (j < m && frame(tap, i) === frame(data, j)) { ++i; ++j; continue; }
        let s = 1;
        while (skipped + s <= skippedMax && !agree(i, j + s)) ++s;
        if (skipped + s <= skippedMax) {
            corrections.push(`passed over ${s} frames at ${(i / 44100).toFixed(3)} s`);
            skipped += s; j += s;
            continue;
        }
        let h = 0;
        while (held + h < heldMax && i + h < n && frame(tap, i + h) === 0 && !(h > 0 && agree(i + h, j))) ++h;
        if (h > 0 && agree(i + h, j)) {
            corrections.push(`held ${h} frames of silence at ${(i / 44100).toFixed(3)} s`);
            held += h; i += h;
            continue;
        }
        return { firstDiff: i, corrections };
    }
    return { firstDiff: -1, corrections };
}

async function soundThroughStalls(url, wavFile) {
    const browser = await launch();
    const page = browser.page;
    const tapSeconds = 36, block = 884; // a block: 20 ms at 44,100 Hz, rounded up to 4 frames
    try {
        await page.goto(`${url}?size=160x120&audiotap=${tapSeconds}`);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
        if (firefox) await page.eval(keepContext);
        await press(page, 'Enter');
        await page.waitFor('QV.audioFramesHanded > 0', 30000, 'the first sound');
        const lag = () => musicLag(page);
        const waitUntil = async (seconds) => {
            for (;;) {
                const { elapsed } = await lag();
                if (elapsed >= seconds) return;
                await new Promise((r) => setTimeout(r, Math.min(500, (seconds - elapsed) * 1000)));
            }
        };
        await waitUntil(6);
        const before = await lag();

        await waitUntil(12);
        await page.eval('(() => { const t = performance.now(); while (performance.now() - t < 3000) {} return true; })()');
        await new Promise((r) => setTimeout(r, 1000));
        const afterBlock = await lag();

        await waitUntil(18);
        const other = await browser.openTab('about:blank');
        await new Promise((r) => setTimeout(r, 300));
        const hidden = await page.eval('document.visibilityState');
        const framesBefore = await page.eval('QV.framesPresented');
        await new Promise((r) => setTimeout(r, 10000));
        const framesHidden = (await page.eval('QV.framesPresented')) - framesBefore;
        await other.close();
        await page.bringToFront();
        await page.waitFor(`document.visibilityState === 'visible'`, 5000, 'the page visible again');
        await new Promise((r) => setTimeout(r, 1000));
        const afterHidden = await lag();
        check('the hidden tab: a second page in front hides it and stops its frames',
            hidden === 'hidden' && framesHidden < 5, `${hidden}, ${framesHidden} frames in 10 s`);

        await page.waitFor('QV.audioTap !== null', 30000, `the first ${tapSeconds} s of sound`).catch(async (e) => {
            throw new Error(e.message + ': ' + await page.eval(`JSON.stringify({ show: QV.state, handed: QV.audioFramesHanded,
                skipped: QV.audioFramesSkipped, held: QV.audioFramesHeld, seconds: (performance.now() - QV.audioStartedAt) / 1000,
                context: qvPage.audio.context && qvPage.audio.context.state, prompt: !!document.getElementById('qv-sound-prompt') })`));
        });
        const tap = await readTap(page);
        const data = wavData(wavFile);
        const frames = tapSeconds * 44100;
        const moved = JSON.parse(await page.eval('JSON.stringify({ skipped: QV.audioFramesSkipped, held: QV.audioFramesHeld })'));
        const same = data ? followsSong(tap, data, moved.skipped, moved.held) : { firstDiff: 0, corrections: [] };
        check(`sound handed to Web Audio for ${tapSeconds} s through a 3 s block and a 10 s hidden tab equals qorvelint-xm --wav`,
            tap.length === frames * 4 && same.firstDiff < 0,
            (same.firstDiff < 0 ? `${frames} frames` : `first difference at ${(same.firstDiff / 44100).toFixed(3)} s`) +
            (same.corrections.length ? `; where the device's clock moved away from the show's, the page ${same.corrections.join(', ')}` : ''));
        const ms = (x) => (x * 1000).toFixed(1);
        // Against the wall clock in both browsers: where the device's clock loses time (Firefox's
        // here, its audio thread not real-time), the page brings the music back to the show's
        // clock; what the context's clock lost is printed beside.
        const held = (x) => x.lag;
        check('after the block and the hidden tab the music is where the clock is (within one block)',
            Math.abs(held(afterBlock) - before.lag) * 44100 <= block && Math.abs(held(afterHidden) - before.lag) * 44100 <= block &&
            afterHidden.contextStates === before.contextStates,
            `music behind the clock by ${ms(before.lag)} ms before, ${ms(afterBlock.lag)} ms after the block, ` +
            `${ms(afterHidden.lag)} ms after the hidden tab` + (firefox ? `; the AudioContext's clock lost ` +
            `${ms(afterBlock.contextBehind - before.contextBehind)} ms by the block, ` +
            `${ms(afterHidden.contextBehind - before.contextBehind)} ms by both, its states ` +
            `${before.contextStates} before, ${afterHidden.contextStates} after` : ''));
        await press(page, 'a');
        await page.waitFor(`QV.state === 'ended'`, 20000, 'the end of the show after a key');
    } catch (e) {
        check('sound-through-stalls run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

// A device stopped for 3 s (the context suspended, as a browser may do on a call or a
// locked screen) while the show's clock runs on: when it plays again the music has passed
// over the 3 s it missed. The sound before equals qorvelint-xm's from the start; the sound
// after equals qorvelint-xm's shifted by the time the device was stopped (within one
// block), and the music is then where the clock is.
async function soundAfterSuspendedDevice(url, wavFile) {
    const browser = await launch();
    const page = browser.page;
    const tapSeconds = 16, block = 884;
    try {
        await page.goto(`${url}?size=160x120&audiotap=${tapSeconds}`);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
        // The page's AudioContext, kept where the test can reach it.
        await page.eval(`(() => { const Real = AudioContext;
            window.AudioContext = function (options) { return (window.qvContext = new Real(options)); };
            return true; })()`);
        await press(page, 'Enter');
        await page.waitFor('QV.audioFramesHanded > 0', 30000, 'the first sound');
        const lag = async () => (await musicLag(page)).lag;
        await page.waitFor('performance.now() - QV.audioStartedAt > 4000', 10000, '4 s of music');
        const before = await lag();
        const stopped = await page.eval(`(async () => {
            const t0 = performance.now(); await qvContext.suspend();
            await new Promise((r) => setTimeout(r, 3000));
            const t1 = performance.now(); await qvContext.resume();
            return (performance.now() + t1) / 2 - t0; })()`);
        await new Promise((r) => setTimeout(r, 1000));
        const after = await lag();
        await page.waitFor('QV.audioTap !== null', 30000, `the first ${tapSeconds} s of sound`);
        const tap = await readTap(page);
        const data = wavData(wavFile);
        const sample = (buf, i) => buf.readInt16LE(i * 2);
        // Where the tap first leaves the song: the moment the device stopped.
        let cut = 0;
        while (cut < tap.length / 2 && sample(tap, cut) === sample(data, cut)) ++cut;
        cut >>= 1;
        // The shift that makes the last 3 s of the tap the song again.
        const from = (tapSeconds - 3) * 44100, frames = 3 * 44100;
        const expect = Math.round(stopped / 1000 * 44100);
        let shift = -1;
        for (let d = expect - 4 * block; d <= expect + 4 * block && shift < 0; ++d) {
            let i = 0;
            while (i < frames * 2 && sample(tap, from * 2 + i) === sample(data, (from + d) * 2 + i)) ++i;
            if (i === frames * 2) shift = d;
        }
        check('a device stopped 3 s: the music passes over what it missed, and is where the clock is',
            cut > 4 * 44100 && shift >= 0 && Math.abs(shift - expect) <= block && Math.abs(after - before) * 44100 <= block,
            `the song left at ${(cut / 44100).toFixed(3)} s, stopped ${stopped.toFixed(0)} ms, ` +
            `afterwards the song ${shift < 0 ? 'not found' : 'shifted by ' + (shift / 44100 * 1000).toFixed(1) + ' ms'}; ` +
            `music behind the clock by ${(before * 1000).toFixed(1)} ms before, ${(after * 1000).toFixed(1)} ms after`);
        await press(page, 'a');
        await page.waitFor(`QV.state === 'ended'`, 20000, 'the end of the show after a key');
    } catch (e) {
        check('suspended-device run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

async function windowedSilent(url) {
    const browser = await launch();
    const page = browser.page;
    try {
        await page.goto(url);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
        // Oki has the focus: Tab to Storskärm, clear it, Tab to Ljud, clear it, Tab to the
        // list, one up to 640 x 480, Enter.
        for (const k of ['Tab', 'Space', 'Tab', 'Space', 'Tab', 'ArrowUp', 'Enter']) await press(page, k);
        await page.waitFor(`QV.framesPresented > 10`, 30000, 'frames of the show');
        const s = JSON.parse(await page.eval(`JSON.stringify({
            w: document.getElementById('qv-canvas').width, h: document.getElementById('qv-canvas').height,
            fullscreen: !!document.fullscreenElement, soundFrames: QV.audioFramesHanded })`));
        check('640 x 480 in a window, silent', s.w === 640 && s.h === 480 && !s.fullscreen && s.soundFrames === 0,
            JSON.stringify(s));
        await press(page, 'Escape');
        await page.waitFor(`QV.state === 'ended'`, 20000, 'the end of the show after Escape');
        check('Escape ends a windowed show', true);
    } catch (e) {
        check('windowed run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

async function cancelled(url) {
    const browser = await launch();
    const page = browser.page;
    try {
        await page.goto(url);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
        await press(page, 'Escape');
        await page.waitFor(`QV.state === 'cancelled'`, 10000, 'the cancel');
        await new Promise((r) => setTimeout(r, 300));
        await page.waitFor(`!document.getElementById('qv-canvas')`, 5000, 'the canvas gone');
        const s = JSON.parse(await page.eval(`JSON.stringify({ canvas: !!document.getElementById('qv-canvas'),
            dialog: !!document.getElementById('qv-dialog'), line: document.getElementById('qv-status').textContent })`));
        check('Escape cancels the form: no show', !s.canvas && !s.dialog && s.line === 'Cancelled: no show.', JSON.stringify(s));
    } catch (e) {
        check('cancel run', false, e.message);
    }
    await browser.close();
}

// A browser without Web Audio is a machine without a sound card: with sound chosen the
// show stops with the sound card's message in the error box, and the page says so.
async function noSoundCard(url) {
    const browser = await launch();
    const page = browser.page;
    try {
        await page.goto(`${url}?size=160x120`);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
        await page.eval('window.AudioContext = undefined; true');
        await press(page, 'Enter');
        await page.waitFor(`document.querySelector('.qv-error') !== null`, 30000, 'the error box');
        const box = await page.eval(`document.querySelector('.qv-error').innerText`);
        await press(page, 'Enter'); // the box's OK has the focus
        await page.waitFor(`document.querySelector('.qv-error') === null && QV.state === 'error'`, 10000, 'the box closed');
        await new Promise((r) => setTimeout(r, 300));
        await page.waitFor(`!document.getElementById('qv-canvas')`, 5000, 'the canvas gone');
        const s = JSON.parse(await page.eval(`JSON.stringify({ canvas: !!document.getElementById('qv-canvas'),
            line: document.getElementById('qv-status').textContent })`));
        check('no Web Audio: the sound card error, then the page says the show stopped',
            /^ERROR\s+error 0 \(lasterror\)\s+Couldn't initialize soundcard\.\s+This browser gives the page no Web Audio\./.test(box) &&
            !s.canvas && s.line === 'The show stopped on an error.', JSON.stringify({ box, ...s }));
    } catch (e) {
        check('no-sound-card run', false, e.message);
    }
    await browser.close();
}

// Where the error box is and whether a person sees it: inside the view, on top at its
// centre (in full screen only the stage and what is in it can be seen).
const readErrorBox = `(() => {
    const b = document.querySelector('.qv-error');
    if (!b) return null;
    const r = b.getBoundingClientRect();
    const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return JSON.stringify({ text: b.innerText, fullscreen: !!document.fullscreenElement,
        inView: r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
        onTop: !!at && b.contains(at) });
})()`;

// The error box of a full-screen run: waits for full screen to have begun, then for the
// box; keeps a screenshot to look at; checks that the box is seen with the texts wanted.
async function fullScreenError(page, name, textPattern, extra) {
    await page.waitFor(`document.querySelector('.qv-error') !== null && document.fullscreenElement !== null`, 30000,
        'the error box in full screen');
    await new Promise((r) => setTimeout(r, 300));
    fs.writeFileSync(path.join(framesDir, `error-${name}.png`), await page.screenshot());
    const box = JSON.parse(await page.eval(readErrorBox));
    check(`${name}: the message is seen in full screen`,
        box.fullscreen && box.inView && box.onTop && textPattern.test(box.text) && (!extra || extra(box)),
        JSON.stringify(box));
    await press(page, 'Enter'); // the box's OK has the focus
    await page.waitFor(`document.querySelector('.qv-error') === null && QV.state === 'error'`, 10000, 'the box closed');
}

// No WebGL, with the form's defaults (full screen and sound): the show's context message
// and what to do, in front.
async function noWebGL(url) {
    const browser = await launch({ webgl: false });
    const page = browser.page;
    try {
        await page.goto(`${url}?size=160x120`);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
        await press(page, 'Enter');
        await fullScreenError(page, 'no WebGL',
            /^ERROR\s+error 0 \(lasterror\)\s+Failed to Create OpenGL Rendering Context\.\s+This browser gives the page no WebGL\.\s+Turn on WebGL .* in the browser's settings, or open the page in another browser\./);
    } catch (e) {
        check('no-WebGL run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

// Served on this machine's own non-loopback address the page is not a secure one: no
// audio worklet, so sound on stops with the sound card's message, in front.
async function insecurePage() {
    const address = Object.values(require('os').networkInterfaces()).flat()
        .find((i) => i && i.family === 'IPv4' && !i.internal);
    if (!address) {
        console.log('     (no non-loopback address on this machine: the insecure page is not tried)');
        return;
    }
    const { server, url } = await startServer(address.address);
    const browser = await launch();
    const page = browser.page;
    try {
        await page.goto(`${url}?size=160x120`);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
        await press(page, 'Enter');
        await fullScreenError(page, 'insecure page',
            /^ERROR\s+error 0 \(lasterror\)\s+Couldn't initialize soundcard\.\s+Web Audio worklets need a secure page/);
    } catch (e) {
        check('insecure-page run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
    server.kill();
}

// The WebGL context lost at 20 s (and given back 50 ms later): the show ends at once
// with a message in front, the music stops with it.
async function contextLost(url) {
    const browser = await launch();
    const page = browser.page;
    const grab = 7 + 20 * 60;
    try {
        await page.goto(`${url}?clock=60&size=320x240&yield=fast&grab=${grab}&skip=7`);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
        await press(page, 'Enter');
        await page.waitFor(`QV.grabs[${grab}] !== undefined`, 120000, 'the show at 20 s');
        await page.eval(`(() => {
            const lose = document.getElementById('qv-canvas').getContext('webgl').getExtension('WEBGL_lose_context');
            lose.loseContext();
            setTimeout(() => lose.restoreContext(), 50);
            window.qvLostAt = performance.now();
            return true; })()`);
        await page.waitFor(`document.querySelector('.qv-error') !== null`, 1000, 'the message within a second');
        const delay = await page.eval('performance.now() - window.qvLostAt');
        await fullScreenError(page, 'context lost',
            /^ERROR\s+error 0 \(lasterror\)\s+Lost the OpenGL Rendering Context\.[^]*Reload the page/);
        await page.waitFor(`!document.getElementById('qv-canvas')`, 5000, 'the canvas gone');
        const s = JSON.parse(await page.eval(`JSON.stringify({ canvas: !!document.getElementById('qv-canvas'),
            line: document.getElementById('qv-status').textContent, frames: QV.audioFramesHanded })`));
        await new Promise((r) => setTimeout(r, 300));
        const later = await page.eval('QV.audioFramesHanded');
        check('context lost: the message within a second, then the show and its music end',
            delay < 1000 && !s.canvas && s.line === 'The show stopped on an error.' && later === s.frames,
            `${delay.toFixed(0)} ms, ${JSON.stringify(s)}, frames handed 300 ms later ${later}`);
    } catch (e) {
        check('context-lost run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

// Firefox with no sound server to play to (no PulseAudio at PULSE_SERVER): its AudioContext
// stays suspended, and nothing is heard. With sound chosen that is a machine without a sound
// card: the sound card's message, seen in full screen.
async function noSoundServer(url) {
    const browser = await launch({ env: { ...process.env, PULSE_SERVER: 'unix:/nonexistent/pulse.socket' } });
    const page = browser.page;
    try {
        await page.goto(`${url}?size=160x120`);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
        await press(page, 'Enter');
        await fullScreenError(page, 'no sound server', /^ERROR\s+error 0 \(lasterror\)\s+Couldn't initialize soundcard\./);
    } catch (e) {
        check('no-sound-server run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

// A picture made smaller by averaging each f x f square of pixels.
function shrink(picture, f) {
    const width = Math.floor(picture.width / f), height = Math.floor(picture.height / f);
    const rgba = new Uint8Array(width * height * 4);
    for (let y = 0; y < height; ++y)
        for (let x = 0; x < width; ++x)
            for (let c = 0; c < 4; ++c) {
                let sum = 0;
                for (let dy = 0; dy < f; ++dy)
                    for (let dx = 0; dx < f; ++dx) sum += picture.rgba[((y * f + dy) * picture.width + x * f + dx) * 4 + c];
                rgba[(y * width + x) * 4 + c] = Math.round(sum / (f * f));
            }
    return { width, height, rgba };
}

// The smallest box holding every pixel brighter than a dim grey.
function litBox(picture) {
    let left = Infinity, top = Infinity, right = -1, bottom = -1;
    for (let y = 0; y < picture.height; ++y)
        for (let x = 0; x < picture.width; ++x) {
            const i = (y * picture.width + x) * 4;
            if (picture.rgba[i] + picture.rgba[i + 1] + picture.rgba[i + 2] > 3 * 40) {
                left = Math.min(left, x); right = Math.max(right, x);
                top = Math.min(top, y); bottom = Math.max(bottom, y);
            }
        }
    return { left, top, right: right + 1, bottom: bottom + 1 };
}

// Views of other sizes (CDP's device metrics): the form usable on a phone-sized view
// (every control reachable, "Oki" in sight from the start), and an 800 x 600 window shown
// whole and undistorted in a smaller view, the show drawn into all of it; on a screen of
// density 2, a 320 x 240 picture drawn into a 640 x 480 buffer that, halved, is the
// golden frame.
async function viewSizes(url) {
    const grab = 7 + 20 * 60;
    const cases = [
        { view: [500, 93], form: true },
        { view: [360, 640], form: true },
        { view: [400, 300], window: [800, 600] },
        { view: [360, 640], window: [800, 600] },
        { view: [1024, 768], density: 2, size: [320, 240] },
    ];
    for (const c of cases) {
        const name = `${c.view[0]} x ${c.view[1]} view` + (c.density ? `, density ${c.density}` : '');
        const browser = await launch();
        const page = browser.page;
        try {
            await page.setView(c.view[0], c.view[1], c.density || 1);
            const size = c.size ? `&size=${c.size[0]}x${c.size[1]}` : '';
            await page.goto(`${url}?clock=60&yield=fast&grab=${grab}&skip=7${size}`);
            await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
            if (c.form) {
                const seen = JSON.parse(await page.eval(`(() => {
                    // In sight: as much of it as the view can hold (a list taller than the
                    // view scrolls its own entries).
                    const inView = (e) => { const r = e.getBoundingClientRect();
                        const w = Math.min(r.right, innerWidth) - Math.max(r.left, 0);
                        const h = Math.min(r.bottom, innerHeight) - Math.max(r.top, 0);
                        return w >= Math.min(r.width, innerWidth) - 1 && h >= Math.min(r.height, innerHeight) - 1; };
                    const okAtStart = inView(document.getElementById('qv-control-1'));
                    const missing = Array.from(document.querySelectorAll('#qv-dialog form > *')).filter((e) => {
                        e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
                        return !inView(e); }).map((e) => e.textContent || e.tagName);
                    return JSON.stringify({ okAtStart, missing }); })()`));
                check(`${name}: the form's controls can all be reached, Oki in sight`,
                    seen.okAtStart && seen.missing.length === 0, JSON.stringify(seen));
                await browser.close();
                continue;
            }
            // Windowed and silent: clear Storskärm and Ljud, keep 800 x 600.
            for (const k of ['Tab', 'Space', 'Tab', 'Space', 'Enter']) await press(page, k);
            await page.waitFor(`QV.grabs[${grab}] !== undefined`, 120000, 'the show at 20 s');
            const r = JSON.parse(await page.eval(`(() => { const c = document.getElementById('qv-canvas');
                const r = c.getBoundingClientRect();
                return JSON.stringify({ left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                    buffer: [c.width, c.height], view: [innerWidth, innerHeight] }); })()`));
            if (c.window) {
                const shot = await page.screenshot();
                const file = path.join(framesDir, `view-${c.view[0]}x${c.view[1]}.png`);
                fs.writeFileSync(file, shot);
                const lit = litBox(decodePng(shot));
                const w = r.right - r.left, h = r.bottom - r.top;
                const inside = r.left >= 0 && r.top >= 0 && r.right <= c.view[0] && r.bottom <= c.view[1];
                // As large as the view allows, with the picture's shape (4:3, to a pixel).
                const fits = Math.abs(w - Math.min(c.view[0], c.view[1] * 4 / 3)) <= 1 && Math.abs(w * 3 - h * 4) <= 4;
                const litInside = lit.left >= Math.floor(r.left) && lit.top >= Math.floor(r.top) &&
                    lit.right <= Math.ceil(r.right) && lit.bottom <= Math.ceil(r.bottom) &&
                    (lit.right - lit.left) * (lit.bottom - lit.top) >= 0.3 * w * h;
                check(`${name}, ${c.window[0]} x ${c.window[1]} window: the whole picture in the view, its shape kept`,
                    inside && fits && litInside, `canvas ${JSON.stringify(r)}, lit box ${JSON.stringify(lit)}`);
            } else {
                const png = await page.eval(`QV.grabs[${grab}]`);
                const frame = decodePng(Buffer.from(png.slice(png.indexOf(',') + 1), 'base64'));
                const want = decodePng(fs.readFileSync(path.join(root, 'tests', 'golden', 'show_020s.png')));
                const p = psnr(shrink(frame, c.density), want);
                check(`${name}: a ${c.size[0]} x ${c.size[1]} picture drawn at the screen's density`,
                    r.buffer[0] === c.size[0] * c.density && r.buffer[1] === c.size[1] * c.density &&
                    r.right - r.left === c.size[0] && p >= 30,
                    `buffer ${r.buffer.join(' x ')}, on the page ${r.right - r.left} x ${r.bottom - r.top}, ` +
                    `halved against show_020s.png: PSNR ${p.toFixed(2)} dB`);
            }
        } catch (e) {
            check(`${name} run`, false, e.message);
            console.log(page.consoleMessages.slice(-10).join('\n'));
        }
        await browser.close();
    }
}

// ---- ending the show, keys, sound that starts, on phones and desktops -------------------
// The checks below use only what every browser driver has (evaluating JavaScript, key
// presses, a click or a tap at a point, screenshots); the phone's view (Chromium's
// Emulation.*) is set up in a function of its own, phoneView.

const waitForm = (page) => page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000, 'the settings form');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The middle of an element, in CSS pixels of the view (null if there is none).
async function centreOf(page, selector) {
    return JSON.parse(await page.eval(`(() => { const e = document.querySelector(${JSON.stringify(selector)});
        if (!e) return 'null';
        const r = e.getBoundingClientRect();
        return JSON.stringify({ x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, h: r.height }); })()`));
}
// Whether the show is still running a while after something that should not end it.
async function stillRunning(page, ms = 400) {
    await sleep(ms);
    return page.eval(`QV.state === 'show' && !!document.getElementById('qv-canvas')`);
}
// The "Again" link of the end page: a finger's target.
async function againSize(page) {
    await page.waitFor(`!document.getElementById('qv-again').hidden`, 5000, 'the Again link');
    return centreOf(page, '#qv-again');
}

// Keys as on the desktop: a modifier alone and combinations with Ctrl, Alt or Meta (the
// browser's and system's shortcuts) leave the show running and go to the browser as they
// are (not preventDefault'ed); a letter ends it; "Again" is large enough for a finger.
async function showKeys(url) {
    const browser = await launch();
    const page = browser.page;
    try {
        await page.goto(`${url}?size=160x120&clock=60&yield=fast`);
        await waitForm(page);
        await page.key('Enter', 'Enter', 13, '\r');
        await page.waitFor(`QV.state === 'show' && QV.framesPresented > 5`, 20000, 'the show');
        await page.eval(`(() => { window.qvKeysSeen = [];
            document.addEventListener('keydown', (e) => qvKeysSeen.push(e.key + (e.defaultPrevented ? ' (prevented)' : ''))); return true; })()`);
        const chords = [
            ['Control alone', ['Control', 'ControlLeft', 17, undefined, 2]],
            ['Alt alone', ['Alt', 'AltLeft', 18, undefined, 1]],
            ['Shift alone', ['Shift', 'ShiftLeft', 16, undefined, 8]],
            ['Meta alone', ['Meta', 'MetaLeft', 91, undefined, 4]],
            // (WebDriver, and so Firefox's driver, has no Caps Lock key.)
            ...(firefox ? [] : [['CapsLock', ['CapsLock', 'CapsLock', 20]]]),
            ['Ctrl+Tab', ['Tab', 'Tab', 9, undefined, 2]],
            ['Alt+Tab', ['Tab', 'Tab', 9, undefined, 1]],
            // Last: headless Chromium opens the new tab, which hides the page (and ends
            // full screen); the page is brought back to the front after it.
            ['Ctrl+T', ['t', 'KeyT', 84, undefined, 2]],
        ];
        const ended = [];
        for (const [name, k] of chords) {
            await page.key(...k);
            if (!(await stillRunning(page, 500))) { ended.push(name); break; }
        }
        await page.bringToFront();
        if (!ended.length && !(await stillRunning(page, 500))) ended.push('coming back to the page');
        const seen = await page.eval('qvKeysSeen.join(", ")');
        check('Ctrl, Alt, Shift, Meta, CapsLock alone, Ctrl+T, Ctrl+Tab and Alt+Tab leave the show running, to the browser',
            ended.length === 0 && !/prevented/.test(seen), `ended by: ${ended.join(', ') || 'none'}; keys seen: ${seen}`);
        await page.key('A', 'KeyA', 65, 'A', 8);
        await page.waitFor(`QV.state === 'ended'`, 5000, 'the end of the show after Shift+A');
        check('Shift+A ends the show', true);
        const again = await againSize(page);
        check('the end page\'s "Again" at least 44 CSS px high', again.h >= 44, `${again.w.toFixed(0)} x ${again.h.toFixed(0)} px`);
    } catch (e) {
        check('show-keys run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

// A click on the stage ends the show as a key does; so does leaving full screen (Escape
// or the back gesture, which the browser keeps to itself).
async function showEndsOnClickAndLeavingFullScreen(url) {
    const browser = await launch();
    const page = browser.page;
    try {
        // Windowed (Storskärm cleared with Tab, Space), clicked beside the picture.
        await page.goto(`${url}?size=160x120&clock=60&yield=fast`);
        await waitForm(page);
        for (const k of ['Tab', 'Space', 'Enter']) await press(page, k);
        await page.waitFor(`QV.state === 'show' && QV.framesPresented > 5`, 20000, 'the show');
        const canvas = await centreOf(page, '#qv-canvas');
        await page.click(canvas.x, canvas.y);
        const byClick = await page.waitFor(`QV.state === 'ended'`, 3000, 'the end after a click').catch(() => false);
        check('a click on the picture ends the show', !!byClick, byClick ? '' : 'still running 3 s after');

        // Full screen (the form's default), left by the page's own exitFullscreen.
        await page.goto(`${url}?size=160x120&clock=60&yield=fast`);
        await waitForm(page);
        await press(page, 'Enter');
        await page.waitFor(`QV.state === 'show' && QV.framesPresented > 5 && !!document.fullscreenElement`, 20000, 'the show in full screen');
        await page.eval('document.exitFullscreen().then(() => true)');
        const byLeaving = await page.waitFor(`QV.state === 'ended'`, 3000, 'the end after full screen').catch(() => false);
        check('leaving full screen ends the show', !!byLeaving,
            byLeaving ? '' : `still running 3 s after, full screen ${await page.eval('!!document.fullscreenElement')}`);

        // Escape in full screen: Firefox keeps the key to leave full screen and the page never
        // sees it; the show must end all the same.
        await page.goto(`${url}?size=160x120&clock=60&yield=fast`);
        await waitForm(page);
        await press(page, 'Enter');
        await page.waitFor(`QV.state === 'show' && QV.framesPresented > 5 && !!document.fullscreenElement`, 20000, 'the show in full screen');
        await press(page, 'Escape');
        const byEscape = await page.waitFor(`QV.state === 'ended'`, 3000, 'the end after Escape').catch(() => false);
        check('Escape in full screen ends the show', !!byEscape,
            byEscape ? '' : `still running 3 s after, full screen ${await page.eval('!!document.fullscreenElement')}`);
    } catch (e) {
        check('click/full-screen run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

// Sound that would not start without a gesture (the form's "Oki" clicked by a script: no
// user gesture; the context made to follow an autoplay policy, see below): a prompt
// over the show; a click turns the sound on without ending the show, and from then on the
// music handed to Web Audio is where the show's clock is (within one block), sample for
// sample qorvelint-xm's from there.
async function soundPrompt(url, wavFile) {
    const browser = await launch();
    const page = browser.page;
    const block = 884, tapSeconds = 4;
    try {
        await page.goto(`${url}?size=320x240&audiotap=${tapSeconds}`);
        await waitForm(page);
        // Headless Chromium lets a context run without a gesture whatever the switch says:
        // the page's context is made to behave as a browser that blocks autoplay makes it,
        // suspended, and running again only when asked during a user's gesture.
        await page.eval(`(() => { const Real = AudioContext;
            // A gesture is a person's (a trusted event): not a script's click, which a driver
            // may run with the page's user activation set (Firefox's does).
            window.qvGestured = false;
            for (const type of ['pointerdown', 'keydown', 'touchend'])
                window.addEventListener(type, (e) => { if (e.isTrusted) window.qvGestured = true; }, true);
            window.AudioContext = function (options) {
                const ctx = window.qvContext = new Real(options);
                let allowed = false;
                ctx.suspend();
                // Firefox starts a new context a moment later whatever suspend() said: it is
                // held back again until a gesture has allowed it.
                ctx.addEventListener('statechange', () => { if (!allowed && ctx.state === 'running') ctx.suspend(); });
                const resume = ctx.resume.bind(ctx);
                ctx.resume = () => window.qvGestured ? ((allowed = true), resume())
                    : Promise.reject(new DOMException('autoplay blocked', 'NotAllowedError'));
                return ctx; };
            // And says so, in a browser that can tell (Firefox).
            if (navigator.getAutoplayPolicy) navigator.getAutoplayPolicy = () => 'disallowed';
            document.getElementById('qv-control-1').click(); return true; })()`);
        await page.waitFor(`QV.state === 'show' && !!document.getElementById('qv-canvas')`, 20000, 'the show');
        await sleep(1500);
        const before = JSON.parse(await page.eval(`JSON.stringify({ state: window.qvContext ? qvContext.state : 'none',
            prompt: (() => { const p = document.getElementById('qv-sound-prompt');
                if (!p) return null; const r = p.getBoundingClientRect();
                const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
                return { text: p.textContent, inView: r.top >= 0 && r.bottom <= innerHeight && r.width > 0,
                    onTop: !!at && (at === p || p.contains(at) || getComputedStyle(p).pointerEvents === 'none') }; })() })`));
        fs.writeFileSync(path.join(framesDir, 'sound-prompt.png'), await page.screenshot());
        check('autoplay blocked: "Tap or click to turn on the sound" over the show',
            before.state !== 'running' && before.prompt && before.prompt.text === 'Tap or click to turn on the sound' &&
            before.prompt.inView, JSON.stringify(before));
        const canvas = await centreOf(page, '#qv-canvas');
        await page.click(canvas.x, canvas.y);
        await page.waitFor(`qvContext.state === 'running' && QV.audioFramesHanded > 0`, 5000, 'the sound after a click')
            .catch(() => {});
        const after = JSON.parse(await page.eval(`JSON.stringify({ state: window.qvContext ? qvContext.state : 'none',
            prompt: !!document.getElementById('qv-sound-prompt'), show: QV.state })`));
        check('a click turns the sound on, takes the prompt away and leaves the show running',
            after.state === 'running' && !after.prompt && after.show === 'show', JSON.stringify(after));
        await sleep(1000);
        const { elapsed, lag } = await musicLag(page);
        check('the music then where the clock is (within one block)', Math.abs(lag) * 44100 <= block,
            `${elapsed.toFixed(1)} s into the show, music behind the clock by ${(lag * 1000).toFixed(1)} ms`);
        await page.waitFor('QV.audioTap !== null', 15000, `${tapSeconds} s of sound`);
        const skipped = await page.eval('(QV.audioFramesSkipped || 0) - (QV.audioFramesHeld || 0)');
        const tap = await readTap(page);
        const data = wavData(wavFile);
        // The last 3 s of the tap against the song from the frame the music was moved to.
        const from = (tapSeconds - 3) * 44100;
        let diff = -1;
        for (let i = from * 2; i < tapSeconds * 44100 * 2 && diff < 0; ++i)
            if (tap.readInt16LE(i * 2) !== data.readInt16LE((i + skipped * 2) * 2)) diff = i;
        check('the sound handed to Web Audio from then on equals qorvelint-xm --wav at the clock\'s time',
            diff < 0 && skipped > 0, `moved to ${(skipped / 44100).toFixed(3)} s; ` +
            (diff < 0 ? '3 s equal' : `first difference at ${((diff >> 1) / 44100).toFixed(3)} s of the tap`));
        await press(page, 'a');
        await page.waitFor(`QV.state === 'ended'`, 20000, 'the end of the show after a key');
    } catch (e) {
        check('sound-prompt run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

// A device that loses time (?audiolose=3,300: at 3 s into the song the worklet lets 300 ms
// of quanta go by unseen): the page notices, and the music is back within one block of the
// clock within a second, sample for sample qorvelint-xm's from there.
async function deviceLosesTime(url, wavFile) {
    const browser = await launch();
    const page = browser.page;
    const block = 884, tapSeconds = 6;
    try {
        await page.goto(`${url}?size=160x120&audiolose=3,300&audiotap=${tapSeconds}`);
        await waitForm(page);
        await press(page, 'Enter');
        await page.waitFor('QV.audioFramesHanded > 0', 30000, 'the first sound');
        await page.waitFor('performance.now() - QV.audioStartedAt > 1000', 5000, '1 s of music');
        const before = (await musicLag(page)).lag;
        // Readings every 5 ms from now to 2.5 s later: [ms since the song started, lag ms].
        const series = JSON.parse(await page.eval(`new Promise((resolve) => {
            const out = []; const t0 = performance.now();
            const read = () => { const now = performance.now();
                out.push([now - QV.audioStartedAt, (now - QV.audioStartedAt) - QV.audioFramesHanded / 44.1]);
                if (now - t0 < 2500) setTimeout(read, 5); else resolve(JSON.stringify(out)); };
            read(); })`));
        const b = before * 1000, blockMs = block / 44.1;
        const median = (xs) => xs.slice().sort((x, y) => x - y)[xs.length >> 1];
        // The loss: five readings in a row 100 ms behind (one alone may be a late message).
        const onset = series.findIndex((x, i) => i + 5 <= series.length && series.slice(i, i + 5).every(([, l]) => l > b + 100));
        let back = -1;
        for (let i = Math.max(onset, 0); onset >= 0 && i + 20 <= series.length && back < 0; ++i)
            if (median(series.slice(i, i + 20).map((x) => x[1])) <= b + blockMs) back = i;
        const lost = onset < 0 ? 0 : Math.max(...series.map((x) => x[1])) - b;
        const recovery = back < 0 ? Infinity : series[back][0] - series[onset][0];
        const end = median(series.slice(-20).map((x) => x[1]));
        check('a device losing 300 ms: the music back within one block of the clock within a second',
            onset >= 0 && recovery <= 1000 && Math.abs(end - b) <= blockMs,
            onset < 0 ? 'no loss seen' : `${lost.toFixed(0)} ms behind at ${(series[onset][0] / 1000).toFixed(2)} s, ` +
            `back in ${recovery.toFixed(0)} ms; behind the clock by ${b.toFixed(1)} ms before, ${end.toFixed(1)} ms after`);
        await page.waitFor('QV.audioTap !== null', 15000, `${tapSeconds} s of sound`);
        const skipped = await page.eval('(QV.audioFramesSkipped || 0) - (QV.audioFramesHeld || 0)');
        const tap = await readTap(page);
        const data = wavData(wavFile);
        const from = (tapSeconds - 1.5) * 44100;
        let diff = -1;
        for (let i = from * 2; i < tapSeconds * 44100 * 2 && diff < 0; ++i)
            if (tap.readInt16LE(i * 2) !== data.readInt16LE((i + skipped * 2) * 2)) diff = i;
        check('after the loss the sound handed to Web Audio equals qorvelint-xm --wav at the clock\'s time',
            diff < 0 && skipped > 0, `passed over ${(skipped / 44.1).toFixed(1)} ms; ` +
            (diff < 0 ? 'the last 1.5 s equal' : `first difference at ${((diff >> 1) / 44100).toFixed(3)} s of the tap`));
        await press(page, 'a');
        await page.waitFor(`QV.state === 'ended'`, 20000, 'the end of the show after a key');
    } catch (e) {
        check('device-loses-time run', false, e.message);
        console.log(page.consoleMessages.slice(-10).join('\n'));
    }
    await browser.close();
}

// A phone's view in Chromium (DevTools emulation): CSS pixels, density, a touch screen.
// Only this function is Chromium's own; the checks that use it are the generic ones.
async function phoneView(page, width, height, density = 3) {
    await page.send('Emulation.setDeviceMetricsOverride', {
        width, height, deviceScaleFactor: density, mobile: true,
        screenOrientation: width > height ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 },
    });
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
}

// The drawing buffer against the device pixels the canvas covers on the screen, and the
// viewport the show's GL draws into (all of the buffer).
const readBuffer = `(() => { const c = document.getElementById('qv-canvas'); const r = c.getBoundingClientRect();
    const gl = c.getContext('webgl'); const v = gl ? Array.from(gl.getParameter(gl.VIEWPORT)) : null;
    return JSON.stringify({ buffer: [c.width, c.height], shown: [r.width * devicePixelRatio, r.height * devicePixelRatio],
        viewport: v, frames: QV.framesPresented }); })()`;
function bufferFits(b) {
    return b.buffer[0] <= Math.ceil(b.shown[0]) + 1 && b.buffer[1] <= Math.ceil(b.shown[1]) + 1 &&
        b.viewport && b.viewport[2] === b.buffer[0] && b.viewport[3] === b.buffer[1];
}
const bufferText = (b) => `buffer ${b.buffer.join(' x ')}, shown ${b.shown.map((x) => x.toFixed(0)).join(' x ')} device px, ` +
    `viewport ${b.viewport ? b.viewport.join(',') : 'none'}`;

// On a phone (390 x 844 CSS px, density 3, touch), with taps alone: the form's controls a
// finger can hit (Oki and a list row at least 44 px high, readable type), a size chosen,
// the sound turned off and the show started by taps; the drawing buffer no larger than the
// device pixels the picture is shown in, portrait and landscape, before and after turning
// the phone during the show; the stage takes no scrolling or swiping; a tap ends the show.
async function phone(url) {
    const cases = [
        { view: [390, 844], turned: [844, 390], pick: '1600 x 1200 *gah*', picture: [1600, 1200] },
        { view: [844, 390], turned: [390, 844], size: [800, 600], picture: [800, 600] },
    ];
    for (const c of cases) {
        const name = `phone ${c.view[0]} x ${c.view[1]}, ${c.picture[0]} x ${c.picture[1]}`;
        const browser = await launch();
        const page = browser.page;
        try {
            await phoneView(page, ...c.view);
            const size = c.size ? `&size=${c.size[0]}x${c.size[1]}` : '';
            await page.goto(`${url}?${size.slice(1)}`);
            await waitForm(page);
            if (c.pick) {
                const form = JSON.parse(await page.eval(`(() => {
                    const box = (e) => { const r = e.getBoundingClientRect(); return [Math.round(r.width), Math.round(r.height)]; };
                    const list = document.querySelector('#qv-dialog select');
                    const row = list.options[0];
                    return JSON.stringify({ coarse: matchMedia('(pointer: coarse)').matches,
                        ok: box(document.getElementById('qv-control-1')), cancel: box(document.getElementById('qv-control-2')),
                        row: box(row), check: box(document.getElementById('qv-control-1003')),
                        checkLabel: box(document.getElementById('qv-control-1003').parentNode),
                        font: parseFloat(getComputedStyle(row).fontSize), labelFont: parseFloat(getComputedStyle(document.getElementById('qv-control-1003').parentNode).fontSize) }); })()`));
                check(`${name}: the form's Oki, *puss*, list rows and boxes at least 44 px high, type at least 16 px`,
                    form.coarse && form.ok[1] >= 44 && form.cancel[1] >= 44 && form.row[1] >= 44 && form.checkLabel[1] >= 44 &&
                    form.font >= 16 && form.labelFont >= 16, JSON.stringify(form));
                // Taps alone: the row (brought into the list's view first), Ljud off, Oki.
                const rowAt = JSON.parse(await page.eval(`(() => { const list = document.querySelector('#qv-dialog select');
                    const o = Array.from(list.options).find((o) => o.textContent === ${JSON.stringify(c.pick)});
                    o.scrollIntoView({ block: 'nearest' }); const r = o.getBoundingClientRect();
                    return JSON.stringify({ x: r.left + r.width / 2, y: r.top + r.height / 2 }); })()`));
                await page.tap(rowAt.x, rowAt.y);
                const sound = await centreOf(page, '#qv-control-1003');
                await page.tap(sound.x, sound.y);
                const chosen = await page.eval(`JSON.stringify({ size: document.querySelector('#qv-dialog select').selectedOptions[0].textContent,
                    sound: document.getElementById('qv-control-1003').checked })`);
                const ok = await centreOf(page, '#qv-control-1');
                await page.tap(ok.x, ok.y);
                const started = await page.waitFor(`QV.state === 'show' && QV.framesPresented > 3`, 20000, 'the show').catch(() => false);
                const s = started ? JSON.parse(await page.eval(`JSON.stringify({ w: document.getElementById('qv-canvas').qvPictureSize[0],
                    h: document.getElementById('qv-canvas').qvPictureSize[1], context: !!window.qvContext, frames: QV.audioFramesHanded })`)) : null;
                check(`${name}: by taps alone a size chosen, the sound turned off, the show started`,
                    !!s && s.w === c.picture[0] && s.h === c.picture[1] && s.frames === 0,
                    `chose ${chosen}; ${s ? `a ${s.w} x ${s.h} picture, ${s.frames} sound frames` : 'no show'}`);
                if (!s) throw new Error('no show');
            } else {
                await press(page, 'Enter');
                await page.waitFor(`QV.state === 'show' && QV.framesPresented > 3`, 20000, 'the show');
            }
            // The show follows a new buffer at its next frame: read once the viewport has.
            const followed = `(() => { const b = JSON.parse(${JSON.stringify(readBuffer)}); return b.viewport && b.viewport[2] === b.buffer[0]; })()`;
            await page.waitFor(followed, 5000, 'the viewport').catch(() => {});
            const first = JSON.parse(await page.eval(readBuffer));
            const style = JSON.parse(await page.eval(`(() => { const s = getComputedStyle(document.getElementById('qv-stage'));
                return JSON.stringify({ touchAction: s.touchAction, overscroll: s.overscrollBehaviorX + ' ' + s.overscrollBehaviorY }); })()`));
            await phoneView(page, ...c.turned);
            await page.waitFor(`QV.framesPresented > ${first.frames + 5}`, 10000, 'frames after turning');
            await sleep(300);
            await page.waitFor(followed, 5000, 'the viewport').catch(() => {});
            const turned = JSON.parse(await page.eval(readBuffer));
            check(`${name}: the drawing buffer at most the device pixels shown, and after turning the phone`,
                bufferFits(first) && bufferFits(turned), `${bufferText(first)}; turned: ${bufferText(turned)}`);
            check(`${name}: the stage takes no scrolling, zooming or swiping while the show runs`,
                style.touchAction === 'none' && style.overscroll === 'none none', JSON.stringify(style));
            const stage = await centreOf(page, '#qv-canvas');
            await page.tap(stage.x, stage.y);
            const ended = await page.waitFor(`QV.state === 'ended'`, 3000, 'the end after a tap').catch(() => false);
            check(`${name}: a tap on the stage ends the show`, !!ended, ended ? '' : 'still running 3 s after');
            if (ended) {
                const again = await againSize(page);
                check(`${name}: "Again" at least 44 px high`, again.h >= 44, `${again.w.toFixed(0)} x ${again.h.toFixed(0)} px`);
            }
        } catch (e) {
            check(`${name} run`, false, e.message);
            console.log(page.consoleMessages.slice(-10).join('\n'));
        }
        await browser.close();
    }
}

// Why a browser cannot run one of the tests.
const cannotRun = {
    chromium: {
        noSoundServer: 'headless Chromium here plays to no sound server',
    },
    firefox: {
        phone: 'a phone is emulated by Chromium\'s DevTools protocol (Emulation.*), which Firefox does not have',
        soundAfterSuspendedDevice: 'Firefox resolves resume() only once its audio process plays again ' +
            '(about a second), so the test cannot tell when the device stopped and started',
    },
};
// Tests whose checks fail in a browser for a fault of the page not yet mended, and the fault.
const knownFaults = {
    chromium: {},
    firefox: {},
};

// What is missing to run the page in the browser chosen, or null.
function browserMissing() {
    if (!firefox) return require('./cdp.js').findChromium() ? null : 'no chromium to run the page in';
    const bidi = require('./bidi.js');
    if (!bidi.findFirefox()) return 'no firefox-esr to run the page in';
    if (!bidi.loadPuppeteer()) return 'no puppeteer-core in tests/web/node_modules (npm ci there)';
    if (!process.env.DISPLAY) return 'no $DISPLAY for firefox-esr\'s window (scripts/lib/with-desktop gives one)';
    return null;
}

async function main() {
    const missing = browserMissing();
    if (missing) {
        console.log(`web (${browserName}): skipped: ${missing}`);
        return 0;
    }
    if (!fs.existsSync(path.join(webDir, 'qorvelint.wasm'))) {
        console.log(`web: no web build in ${webDir}`);
        return 1;
    }
    const wavFile = path.join(webDir, 'test-song-40s.wav');
    execFileSync(path.join(binDir, 'qorvelint-xm'), [path.join(root, 'assets', 'song.xm'), '--wav', wavFile, '--seconds', '40'],
        { stdio: 'ignore' });
    fs.mkdirSync(framesDir, { recursive: true });
    // QV_WEB_URL: the page as another server serves it (a plain static host); else our own.
    const { server, url } = process.env.QV_WEB_URL ? { server: null, url: process.env.QV_WEB_URL } : await startServer();
    try {
        // QV_WEB_TESTS=name,name runs only those (while working on one of them).
        const only = (process.env.QV_WEB_TESTS || '').split(',').filter((x) => x);
        const runs = { dialogAndShow, sound, soundThroughStalls, soundAfterSuspendedDevice, windowedSilent, cancelled, noSoundCard, noWebGL,
            insecurePage, contextLost, viewSizes, noSoundServer, showKeys, showEndsOnClickAndLeavingFullScreen,
            soundPrompt, deviceLosesTime, phone };
        for (const [name, run] of Object.entries(runs)) {
            if (only.length && !only.includes(name)) continue;
            if (cannotRun[browserName][name]) console.log(`     (${name} not run in ${browserName}: ${cannotRun[browserName][name]})`);
            else {
                knownFault = knownFaults[browserName][name];
                await run(url, wavFile);
                knownFault = undefined;
            }
        }
    } finally {
        if (server) server.kill();
    }
    console.log(`${firefox ? 'firefox' : 'web'}: ${passed} passed, ${failed} failed`);
    return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => { console.error(e); process.exit(1); });
