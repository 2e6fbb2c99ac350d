// PNG files as the tests need them: 8-bit RGB or RGBA, not interlaced (what Chromium and
// libpng's simplified API write), decoded with Node's zlib; and the PSNR of two pictures.
'use strict';
const zlib = require('zlib');

function decodePng(buf) {
    const sig = [137, 80, 78, 71, 13, 10, 26, 10];
    for (let i = 0; i < 8; ++i) if (buf[i] !== sig[i]) throw new Error('not a PNG file');
    let at = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0;
    const idat = [];
    while (at < buf.length) {
        const len = buf.readUInt32BE(at);
        const kind = buf.toString('latin1', at + 4, at + 8);
        const data = buf.subarray(at + 8, at + 8 + len);
        if (kind === 'IHDR') {
            width = data.readUInt32BE(0);
            height = data.readUInt32BE(4);
            depth = data[8];
            type = data[9];
            interlace = data[12];
        } else if (kind === 'IDAT') {
            idat.push(data);
        } else if (kind === 'IEND') {
            break;
        }
        at += 12 + len;
    }
    if (depth !== 8 || (type !== 2 && type !== 6) || interlace !== 0)
        throw new Error(`unsupported PNG (depth ${depth}, colour type ${type}, interlace ${interlace})`);
    const bpp = type === 6 ? 4 : 3;
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const stride = width * bpp;
    const pixels = Buffer.alloc(stride * height);
    const paeth = (a, b, c) => {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const src = y * (stride + 1) + 1, dst = y * stride;
        for (let x = 0; x < stride; ++x) {
            const a = x >= bpp ? pixels[dst + x - bpp] : 0;
            const b = y > 0 ? pixels[dst - stride + x] : 0;
            const c = x >= bpp && y > 0 ? pixels[dst - stride + x - bpp] : 0;
            const v = raw[src + x];
            pixels[dst + x] = (filter === 0 ? v : filter === 1 ? v + a : filter === 2 ? v + b
                : filter === 3 ? v + ((a + b) >> 1) : v + paeth(a, b, c)) & 255;
        }
    }
    // Always RGBA out.
    const rgba = Buffer.alloc(width * height * 4);
    for (let i = 0, j = 0; i < width * height; ++i, j += bpp) {
        rgba[i * 4] = pixels[j];
        rgba[i * 4 + 1] = pixels[j + 1];
        rgba[i * 4 + 2] = pixels[j + 2];
        rgba[i * 4 + 3] = bpp === 4 ? pixels[j + 3] : 255;
    }
    return { width, height, rgba };
}

// Over the colour channels; identical pictures give Infinity.
function psnr(a, b) {
    if (a.width !== b.width || a.height !== b.height) return -Infinity;
    let sum = 0;
    for (let i = 0; i < a.rgba.length; i += 4)
        for (let c = 0; c < 3; ++c) {
            const d = a.rgba[i + c] - b.rgba[i + c];
            sum += d * d;
        }
    const mse = sum / (a.width * a.height * 3);
    return mse === 0 ? Infinity : 10 * Math.log10(255 * 255 / mse);
}

module.exports = { decodePng, psnr };
