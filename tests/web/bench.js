// The browser build's speed against the native show, side by side in one run: the whole
// show at 640 x 480 with the show's clock at 60 frames a second (every run draws the same
// frames), the page drawing as fast as it can (?yield=fast), the native qv_show_bench on
// the same machine. Page and native take turns, several rounds, and the medians are
// printed: milliseconds a frame for the whole show and for the cube lattice's stretch,
// and page/native as a ratio of frame rates. Not a test: figures for comparison.
//
// Usage: node tests/web/bench.js [--web [LABEL=]DIR]... [--native BENCH] [--rounds N]
//                                [--seconds S] [--gl swiftshader|llvmpipe]
//                                [--browser chromium|firefox]...
//   --web       a browser build (default build-web); several compare builds in one run
//   --native    qv_show_bench (default build/bin/qv_show_bench)
//   --gl        Chromium's rasterizer: SwiftShader (default, headless) or Mesa's llvmpipe
//               through Chromium's GL back end (the native programs' rasterizer; a
//               window when $DISPLAY is set, e.g. on Xvfb)
//   --browser   the browser the page runs in (default chromium); given twice, both side by
//               side. Firefox (firefox-esr through puppeteer-core, tests/web/bidi.js) draws
//               in a window with llvmpipe: run the bench inside scripts/lib/with-desktop.
'use strict';
const { spawn, execFile } = require('child_process');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const opts = { webs: [], native: path.join(root, 'build', 'bin', 'qv_show_bench'), rounds: 3, seconds: 142,
               gl: 'swiftshader', browsers: [] };
for (let i = 2; i < process.argv.length; ++i) {
    const a = process.argv[i];
    const v = process.argv[i + 1];
    if (a === '--web') { const m = /^([^=/]+)=(.*)$/.exec(v); opts.webs.push(m ? { label: m[1], dir: m[2] } : { label: path.basename(v), dir: v }); ++i; }
    else if (a === '--native') { opts.native = v; ++i; }
    else if (a === '--rounds') { opts.rounds = parseInt(v, 10); ++i; }
    else if (a === '--seconds') { opts.seconds = parseFloat(v); ++i; }
    else if (a === '--gl') { opts.gl = v; ++i; }
    else if (a === '--browser' && ['chromium', 'firefox'].includes(v)) { opts.browsers.push(v); ++i; }
    else { console.error(`bench: unknown argument ${a}`); process.exit(2); }
}
if (!opts.webs.length) opts.webs.push({ label: 'page', dir: path.join(root, 'build-web') });
if (!opts.browsers.length) opts.browsers.push('chromium');
// Each build in each browser, labelled with the browser's name when there are several.
const sides = opts.webs.flatMap((w) => opts.browsers.map((b) => ({
    label: opts.browsers.length > 1 ? `${w.label} ${b}` : w.label, dir: w.dir, browser: b })));

// The cube lattice's stretch of the show (its own scene with the banner over it), as
// qv_show_bench names it.
const lattice = { from: 58, to: 79, name: 'cube lattice and banner' };
// The page presents this many frames (the loading screen) before the show's first.
const loadingFrames = 7;

function median(xs) {
    const s = [...xs].sort((a, b) => a - b);
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

// Where each of the show's stretches starts, as the native bench names them (its first run).
let stretchStarts = [];
let stretchNames = [];

function runNative() {
    return new Promise((resolve, reject) => {
        execFile(opts.native, ['640', '480'], { maxBuffer: 1 << 20 }, (err, stdout) => {
            if (err) return reject(err);
            const whole = /frames: ([\d.]+) ms a frame/.exec(stdout);
            const stretch = new RegExp(`${lattice.from.toFixed(1)} s  ${lattice.name}\\s+([\\d.]+)`).exec(stdout);
            if (!whole || !stretch) return reject(new Error('qv_show_bench printed no figures:\n' + stdout));
            const stretches = [];
            for (const m of stdout.matchAll(/^\s+([\d.]+) s {2}(.+?)\s+([\d.]+)$/gm))
                stretches.push({ from: parseFloat(m[1]), name: m[2], ms: parseFloat(m[3]) });
            resolve({ ms: parseFloat(whole[1]), latticeMs: parseFloat(stretch[1]), stretches });
        });
    });
}

async function runPage(dir, browserName) {
    const server = spawn('python3', [path.join(root, 'scripts', 'serve-web.py'), dir, '--port', '0'],
        { stdio: ['ignore', 'pipe', 'inherit'] });
    const url = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim())));
    const { launch } = require(browserName === 'firefox' ? './bidi.js' : './cdp.js');
    const browser = await launch({ gl: opts.gl });
    const page = browser.page;
    try {
        await page.goto(`${url}?clock=60&size=640x480&yield=fast`);
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000);
        const renderer = await page.eval(`(() => { const gl = document.createElement('canvas').getContext('webgl');
            const e = gl && gl.getExtension('WEBGL_debug_renderer_info');
            return e ? gl.getParameter(e.UNMASKED_RENDERER_WEBGL) : 'unknown'; })()`);
        // Every frame's present time, taken where the page hands the frame over.
        await page.eval(`(() => { const times = []; window.qvBenchTimes = times; const yieldFrame = QV.yieldFrame;
            QV.yieldFrame = function (frame, wakeUp) { times[frame] = performance.now(); return yieldFrame(frame, wakeUp); };
            return true; })()`);
        // Windowed and silent: the figure is the picture's.
        await page.eval(`document.getElementById('qv-control-1002').checked = false;
                         document.getElementById('qv-control-1003').checked = false; true`);
        await page.key('Enter', 'Enter', 13, '\r');
        const lastFrame = loadingFrames + Math.round(opts.seconds * 60);
        await page.waitFor(`QV.framesPresented >= ${lastFrame} || QV.state !== 'show'`, (opts.seconds + 60) * 1000 * 20);
        const times = await page.eval(`window.qvBenchTimes.slice(0, ${lastFrame + 1})`);
        let sum = 0, n = 0, latticeSum = 0, latticeN = 0;
        const bounds = stretchStarts.length ? stretchStarts : [0];
        const stretchSum = bounds.map(() => 0), stretchN = bounds.map(() => 0);
        // A frame's time: from the previous frame's hand-over to its own, at its show time.
        for (let f = loadingFrames + 1; f < times.length; ++f) {
            if (times[f] == null || times[f - 1] == null) continue;
            const ms = times[f] - times[f - 1];
            const t = (f - loadingFrames) / 60;
            sum += ms; ++n;
            if (t >= lattice.from && t < lattice.to) { latticeSum += ms; ++latticeN; }
            let k = bounds.length - 1;
            while (k > 0 && t < bounds[k]) --k;
            stretchSum[k] += ms; ++stretchN[k];
        }
        return { ms: sum / n, latticeMs: latticeN ? latticeSum / latticeN : NaN, frames: n, renderer,
                 stretches: stretchSum.map((v, k) => (stretchN[k] ? v / stretchN[k] : NaN)) };
    } finally {
        await browser.close();
        server.kill();
    }
}

(async () => {
    const results = { native: [] };
    for (const w of sides) results[w.label] = [];
    const fmt = (r) => `${r.ms.toFixed(2)} ms a frame, lattice ${r.latticeMs.toFixed(2)} ms`;
    for (let round = 1; round <= opts.rounds; ++round) {
        const nat = await runNative();
        results.native.push(nat);
        if (!stretchStarts.length) { stretchStarts = nat.stretches.map((x) => x.from); stretchNames = nat.stretches.map((x) => x.name); }
        console.log(`round ${round}: native        ${fmt(nat)}`);
        for (const w of sides) {
            const r = await runPage(path.resolve(w.dir), w.browser);
            results[w.label].push(r);
            console.log(`round ${round}: ${w.label.padEnd(13)} ${fmt(r)} (${r.frames} frames; ${r.renderer})`);
        }
    }
    const nat = { ms: median(results.native.map((r) => r.ms)), latticeMs: median(results.native.map((r) => r.latticeMs)) };
    console.log(`medians of ${opts.rounds} rounds, ${opts.seconds} s of show at 640 x 480` +
        (opts.browsers.includes('chromium') ? `, Chromium on ${opts.gl}` : '') +
        (opts.browsers.includes('firefox') ? ', Firefox on llvmpipe' : '') + ':');
    console.log(`  native        ${fmt(nat)} (${(1000 / nat.ms).toFixed(1)} frames a second)`);
    for (const w of sides) {
        const rs = results[w.label];
        const m = { ms: median(rs.map((r) => r.ms)), latticeMs: median(rs.map((r) => r.latticeMs)) };
        console.log(`  ${w.label.padEnd(13)} ${fmt(m)} (${(1000 / m.ms).toFixed(1)} frames a second): ` +
            `page/native ${(nat.ms / m.ms).toFixed(2)}, lattice ${(nat.latticeMs / m.latticeMs).toFixed(2)}`);
    }
    console.log('by stretch, ms a frame (medians):');
    console.log(`  ${''.padEnd(56)} ${'native'.padStart(8)}` + sides.map((w) => ` ${w.label.padStart(14)}`).join(''));
    stretchStarts.forEach((from, k) => {
        const n = median(results.native.map((r) => r.stretches[k].ms));
        let line = `  ${(from.toFixed(1) + ' s  ' + stretchNames[k]).padEnd(56)} ${n.toFixed(2).padStart(8)}`;
        for (const w of sides) {
            const p = median(results[w.label].map((r) => r.stretches[k]));
            line += ` ${(p.toFixed(2) + ' (' + (n / p).toFixed(2) + ')').padStart(14)}`;
        }
        console.log(line);
    });
})().catch((e) => { console.error(`bench: ${e.message}`); process.exit(1); });
