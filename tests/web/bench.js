// Frames a second of the browser build in headless Chromium (SwiftShader), the show
// at 640 x 480 drawn as fast as the page lets it (?yield=fast), with the show's clock
// at 60 frames a second so every run draws the same frames. Prints one line per stretch
// of show time and the mean. Not a test: a figure for comparison with qv_show_bench.
// Usage: node tests/web/bench.js [BUILD_WEB_DIR] [SECONDS_OF_SHOW]
'use strict';
const { spawn } = require('child_process');
const path = require('path');
const { launch } = require('./cdp.js');

const root = path.resolve(__dirname, '..', '..');
const webDir = path.resolve(process.argv[2] || path.join(root, 'build-web'));
const showSeconds = parseFloat(process.argv[3] || '142');

(async () => {
    const server = spawn('python3', [path.join(root, 'scripts', 'serve-web.py'), webDir, '--port', '0'],
        { stdio: ['ignore', 'pipe', 'inherit'] });
    const url = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim())));
    const browser = await launch();
    const page = browser.page;
    try {
        await page.send('Page.navigate', { url: `${url}?clock=60&size=640x480&yield=fast` });
        await page.waitFor(`typeof QV !== 'undefined' && QV.state === 'dialog'`, 30000);
        // Windowed and silent: the figure is the picture's.
        await page.eval(`document.getElementById('qv-control-1002').checked = false;
                         document.getElementById('qv-control-1003').checked = false; true`);
        await page.key('Enter', 'Enter', 13, '\r');
        await page.waitFor(`QV.framesPresented > 7`, 30000);
        const first = await page.eval(`JSON.stringify([QV.framesPresented, performance.now()])`);
        let [f0, t0] = JSON.parse(first);
        const start = [f0, t0];
        const lastFrame = 7 + Math.round(showSeconds * 60);
        for (;;) {
            await new Promise((r) => setTimeout(r, 5000));
            const [f, t] = JSON.parse(await page.eval(`JSON.stringify([QV.framesPresented, performance.now()])`));
            const done = f >= lastFrame || (await page.eval(`QV.state !== 'show'`));
            console.log(`show ${((f0 - 7) / 60).toFixed(1).padStart(6)} s to ${((f - 7) / 60).toFixed(1).padStart(6)} s: ` +
                `${((f - f0) / ((t - t0) / 1000)).toFixed(1)} frames a second`);
            [f0, t0] = [f, t];
            if (done) break;
        }
        console.log(`mean: ${((f0 - start[0]) / ((t0 - start[1]) / 1000)).toFixed(1)} frames a second at 640 x 480 ` +
            `over ${((f0 - start[0]) / 60).toFixed(1)} s of show`);
    } finally {
        await browser.close();
        server.kill();
    }
})();
