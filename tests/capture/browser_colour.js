// A capture's video as Chromium's <video> shows it, against the PNG frame the capture wrote
// for the same moment: the tags the file carries must make the browser undo exactly the
// conversion to YUV that the capture did (matrix, range, primaries, transfer).
// Usage: node browser_colour.js VIDEO PNG_DIR FPS FRAME...
// Prints one line per frame and exits 1 when a frame is off by more than 2 levels on average
// or has too few coloured pixels in flat areas to tell the matrix by; 3 when Chromium is
// missing (the caller skips).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { launch, findChromium } = require('../web/cdp.js');
const { decodePng } = require('../web/png.js');

const [video, pngDir, fpsText, ...frameTexts] = process.argv.slice(2);
const fps = Number(fpsText);
const frames = frameTexts.map(Number);
if (!video || !pngDir || !(fps > 0) || frames.length === 0 || frames.some((f) => !Number.isInteger(f) || f < 0)) {
    console.error('usage: node browser_colour.js VIDEO PNG_DIR FPS FRAME...');
    process.exit(2);
}
if (!findChromium()) {
    console.log('no chromium');
    process.exit(3);
}

// The page and the video from one origin, so the canvas may be read; ranges, as a <video> asks.
function serve() {
    const page = `<!doctype html><body style="margin:0"><video id="v" muted preload="auto" src="/video"></video>
<canvas id="c"></canvas></body>`;
    const server = http.createServer((req, res) => {
        if (req.url === '/') {
            res.writeHead(200, { 'Content-Type': 'text/html' });
            res.end(page);
            return;
        }
        if (req.url !== '/video') {
            res.writeHead(404);
            res.end();
            return;
        }
        const size = fs.statSync(video).size;
        const type = video.endsWith('.mkv') ? 'video/x-matroska' : 'video/mp4';
        const m = /^bytes=(\d*)-(\d*)$/.exec(req.headers.range || '');
        if (!m) {
            res.writeHead(200, { 'Content-Type': type, 'Content-Length': size, 'Accept-Ranges': 'bytes' });
            fs.createReadStream(video).pipe(res);
            return;
        }
        const start = m[1] === '' ? size - Number(m[2]) : Number(m[1]);
        const end = m[1] !== '' && m[2] !== '' ? Math.min(Number(m[2]), size - 1) : size - 1;
        res.writeHead(206, {
            'Content-Type': type, 'Content-Length': end - start + 1, 'Accept-Ranges': 'bytes',
            'Content-Range': `bytes ${start}-${end}/${size}`,
        });
        fs.createReadStream(video, { start, end }).pipe(res);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The frame at the middle of its time, drawn at the video's own size; RGBA, base64.
const grab = (frame) => `(async () => {
    const v = document.getElementById('v');
    if (v.readyState < 1) await new Promise((r, e) => { v.onloadedmetadata = r; v.onerror = () => e(new Error('the video does not load: ' + (v.error && v.error.message))); });
    await new Promise((r) => { v.onseeked = r; v.currentTime = ${(frame + 0.5) / fps}; });
    const c = document.getElementById('c');
    c.width = v.videoWidth;
    c.height = v.videoHeight;
    const g = c.getContext('2d', { willReadFrequently: true });
    g.drawImage(v, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return JSON.stringify({ width: c.width, height: c.height, rgba: btoa(s) });
})()`;

// Mean absolute difference per channel over the pixels whose 3 x 3 neighbourhood is one colour
// in the PNG: there the halved chroma of 4:2:0 and the encoder's losses cannot stand in for a
// wrong conversion. Also over the coloured ones alone (red well above green and blue), which
// only a wrong matrix or primaries move.
function compare(png, shown) {
    const w = png.width, h = png.height, a = png.rgba, b = shown.rgba;
    const flat = (x, y) => {
        const i = (y * w + x) * 4;
        for (let dy = -1; dy <= 1; ++dy)
            for (let dx = -1; dx <= 1; ++dx) {
                const j = ((y + dy) * w + x + dx) * 4;
                if (a[j] !== a[i] || a[j + 1] !== a[i + 1] || a[j + 2] !== a[i + 2]) return false;
            }
        return true;
    };
    const all = { sum: 0, n: 0 }, coloured = { sum: 0, n: 0 };
    for (let y = 1; y < h - 1; ++y)
        for (let x = 1; x < w - 1; ++x) {
            if (!flat(x, y)) continue;
            const i = (y * w + x) * 4;
            const d = Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]);
            all.sum += d;
            all.n += 3;
            if (a[i] - Math.max(a[i + 1], a[i + 2]) >= 40) {
                coloured.sum += d;
                coloured.n += 3;
            }
        }
    return { all: all.sum / all.n, coloured: coloured.n ? coloured.sum / coloured.n : NaN, pixels: all.n / 3, colouredPixels: coloured.n / 3 };
}

async function main() {
    const server = await serve();
    const browser = await launch({ width: 800, height: 600 });
    let bad = 0;
    try {
        await browser.page.send('Page.navigate', { url: `http://127.0.0.1:${server.address().port}/` });
        await browser.page.waitFor('document.readyState === "complete" && !!document.getElementById("v")', 10000, 'the page');
        for (const frame of frames) {
            const png = decodePng(fs.readFileSync(path.join(pngDir, String(frame).padStart(6, '0') + '.png')));
            const got = JSON.parse(await browser.page.eval(grab(frame)));
            if (got.width !== png.width || got.height !== png.height)
                throw new Error(`frame ${frame}: the video is ${got.width} x ${got.height}, the PNG ${png.width} x ${png.height}`);
            const r = compare(png, { rgba: Buffer.from(got.rgba, 'base64') });
            const ok = r.all <= 2 && r.colouredPixels >= 100 && r.coloured <= 2;
            console.log(`frame ${frame}: ${r.all.toFixed(2)} levels off on average over ${r.pixels} pixels in flat areas, ` +
                `${r.coloured.toFixed(2)} over the ${r.colouredPixels} coloured ones${ok ? '' : ' (more than 2, or too few coloured)'}`);
            if (!ok) ++bad;
        }
    } finally {
        await browser.close();
        server.close();
    }
    process.exit(bad ? 1 : 0);
}

main().catch((e) => {
    console.error(e.stack || String(e));
    process.exit(1);
});
