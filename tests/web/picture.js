'use strict';
// Reads the PNG files Chromium's screenshots are (8 bits a channel, not interlaced) into RGB pixels, and
// the counts a picture check needs. Coordinates have their origin at the top-left, as on the page.
const zlib = require('zlib');

const CHANNELS = { 0: 1, 2: 3, 4: 2, 6: 4 };  // grey, RGB, grey and alpha, RGBA

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function decodePng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = CHANNELS[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) {
        throw new Error('unsupported PNG: depth ' + body[8] + ', colour type ' + body[9] + ', interlace ' + body[12]);
      }
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = y * stride;
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[out + x - channels] : 0;
      const b = y > 0 ? pixels[out - stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[out - stride + x - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      if (predictor === undefined) throw new Error('bad PNG filter ' + filter);
      pixels[out + x] = (line[x] + predictor) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) {
    for (let k = 0; k < 3; ++k) rgb[i * 3 + k] = pixels[i * channels + (channels < 3 ? 0 : k)];
  }
  return new Picture(width, height, rgb);
}

class Picture {
  constructor(width, height, rgb) {
    this.width = width;
    this.height = height;
    this.rgb = rgb;
  }

  // Pixels in the rectangle { x, y, width, height } (clipped to the picture) for which pass(r, g, b) holds.
  count(rect, pass) {
    let n = 0;
    const x0 = Math.max(0, Math.floor(rect.x)), y0 = Math.max(0, Math.floor(rect.y));
    const x1 = Math.min(this.width, Math.floor(rect.x + rect.width));
    const y1 = Math.min(this.height, Math.floor(rect.y + rect.height));
    for (let y = y0; y < y1; ++y) {
      for (let x = x0; x < x1; ++x) {
        const i = (y * this.width + x) * 3;
        if (pass(this.rgb[i], this.rgb[i + 1], this.rgb[i + 2])) ++n;
      }
    }
    return n;
  }

  // Distinct colours in the rectangle, each channel cut to 5 bits (so noise does not count).
  colours(rect) {
    const seen = new Set();
    this.count(rect, (r, g, b) => seen.add(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)));
    return seen.size;
  }

  get all() { return { x: 0, y: 0, width: this.width, height: this.height }; }
}

module.exports = { decodePng };
