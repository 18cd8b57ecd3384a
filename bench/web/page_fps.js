'use strict';
// Frames per second of the game's page on a phone-sized screen, two builds side by side in one run.
//   node --experimental-websocket page_fps.js [options] <old site> <new site>
//     --rounds N      samples of each build, taken in turns A B A B ... (default 4)
//     --settle S      seconds from the first frame before counting (default 8): loading, the service
//                     worker's precache and the dynamic resolution settle
//     --window S      seconds over which frames are counted (default 15)
//     --ratio R       device pixel ratio (default 3)
//     --trace FILE    also record Chromium's trace of the last new-build window (chrome://tracing format)
//     --pictures DIR  keep each build's last screenshot there (old.png, new.png)
//     --passes        then, in one more page of each build, the median time of each pass of a frame: the
//                     framebuffer it draws to, its size and draw calls (fenced, so slower than unfenced)
// Each sample is a fresh Chromium with a fresh profile (so a first start, no saved game), software WebGL
// as the web tests run it, at 390x844 CSS pixels with touch, the game started with the same seed and no
// sound. A frame counts when the game's animation-frame callback issued GL drawing; the sample is refused
// when the page shows an error, the console has one, the canvas is not the phone's or the picture on it is
// not a scene. Prints each sample, the medians and the ratio new / old.
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { serve, Browser } = require('../../tests/web/browser');
const { decodePng } = require('../../tests/web/picture');

const SEED = 7;

function parseArgs(argv) {
  const options = { rounds: 4, settle: 8, window: 15, ratio: 3, trace: null, pictures: null, passes: false, sites: [] };
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(arg + ' needs a value');
      return argv[++i];
    };
    if (arg === '--trace') options.trace = value();
    else if (arg === '--pictures') options.pictures = value();
    else if (arg === '--passes') options.passes = true;
    else if (['--rounds', '--settle', '--window', '--ratio'].includes(arg)) {
      const n = Number(value());
      if (!(n > 0)) throw new Error(arg + ' must be a positive number');
      options[arg.slice(2)] = n;
    } else if (arg.startsWith('--')) throw new Error('unknown option ' + arg);
    else options.sites.push(arg);
  }
  if (options.sites.length !== 2) throw new Error('usage: page_fps.js [options] <old site> <new site>');
  for (const site of options.sites) {
    if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error('no index.html in ' + site);
  }
  options.rounds = Math.round(options.rounds);
  return options;
}

// Runs in the page before its own scripts. Every animation-frame callback other than ours is the game's
// main loop (emscripten looks requestAnimationFrame up on each frame); it is timed on the main thread, and
// it counts as a drawn frame when it made GL drawing calls.
// With probe.passes set, each frame is cut where the drawing moves to another framebuffer (and after a
// blit to the canvas), each piece fenced by reading one pixel of the canvas: Chromium's WebGL finish()
// does not wait for the GPU process, a read does. The fences cost time, so those frames are not counted.
const PROBE = `(function () {
  const probe = window.zorbProbe = { frames: 0, drawn: 0, busyMs: 0, calls: 0, passes: false, cuts: [] };
  const raf = window.requestAnimationFrame.bind(window);
  probe.raf = raf;
  const GL = WebGL2RenderingContext.prototype;
  const bindFramebuffer = GL.bindFramebuffer;
  const pixel = new Uint8Array(4);
  let gl = null, piece = null, frame = null;
  function fence() {
    const read = gl.getParameter(gl.READ_FRAMEBUFFER_BINDING);
    bindFramebuffer.call(gl, gl.READ_FRAMEBUFFER, null);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    bindFramebuffer.call(gl, gl.READ_FRAMEBUFFER, read);
  }
  function cut(target) {
    if (!frame || !gl) return;
    fence();
    const now = performance.now();
    if (piece.draws > 0) frame.push([piece.target + ' ' + piece.size, piece.draws, now - piece.start]);
    piece = { target, size: '', draws: 0, start: performance.now() };
  }
  window.requestAnimationFrame = function (callback) {
    return raf(function (time) {
      const calls = probe.calls;
      const start = performance.now();
      if (probe.passes && gl) {
        fence();
        frame = [];
        piece = { target: 'canvas', size: '', draws: 0, start: performance.now() };
      }
      try {
        callback(time);
      } finally {
        if (frame) {
          cut('canvas');
          probe.cuts.push(frame);
          frame = null;
        }
        probe.busyMs += performance.now() - start;
        probe.frames += 1;
        if (probe.calls > calls) probe.drawn += 1;
      }
    });
  };
  GL.bindFramebuffer = function (target, framebuffer) {
    gl = this;
    if (frame && target !== this.READ_FRAMEBUFFER) cut(framebuffer ? 'target' : 'canvas');
    return bindFramebuffer.apply(this, arguments);
  };
  for (const name of ['clear', 'drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced',
                      'drawRangeElements', 'blitFramebuffer']) {
    const original = GL[name];
    GL[name] = function () {
      gl = this;
      probe.calls += 1;
      if (frame) {
        if (!piece.size) piece.size = this.getParameter(this.VIEWPORT).slice(2).join('x');
        if (name === 'blitFramebuffer') piece.size = arguments[6] + 'x' + arguments[7] + ' blit from ' + arguments[2] + 'x' +
                                                     arguments[3];
        piece.draws += 1;
      }
      const result = original.apply(this, arguments);
      if (frame && name === 'blitFramebuffer' && this.getParameter(this.DRAW_FRAMEBUFFER_BINDING) === null) {
        cut('canvas');
      }
      return result;
    };
  }
})();`;

// Counts over a window of the given milliseconds, from the page's side: drawn game frames, all of the
// game's callbacks, their main-thread time, and the gaps between animation frames.
function countExpression(ms) {
  return `new Promise((resolve) => {
    const p = window.zorbProbe;
    const start = { frames: p.frames, drawn: p.drawn, busyMs: p.busyMs, ticks: Module.ticks };
    const t0 = performance.now();
    const gaps = [];
    let last = t0;
    (function step(now) {
      if (now > last) gaps.push(now - last);
      last = now;
      if (performance.now() - t0 < ${ms}) { p.raf(step); return; }
      const ms = performance.now() - t0;
      gaps.sort((a, b) => a - b);
      resolve({ ms, frames: p.frames - start.frames, drawn: p.drawn - start.drawn, busyMs: p.busyMs - start.busyMs,
                ticks: typeof Module.ticks === 'number' ? Module.ticks - start.ticks : null,
                medianGapMs: gaps.length ? gaps[gaps.length >> 1] : null });
    })(t0);
  })`;
}

// The picture is a scene: many colours, sky above and ground below, not a flat or an error page.
function checkScene(png, width, height) {
  const picture = decodePng(png);
  assert.deepEqual([picture.width, picture.height], [width, height], 'the screenshot is the canvas');
  const luma = (r, g, b) => 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const sky = (r, g, b) => b > r + 20 && b >= g && luma(r, g, b) > 150;
  const ground = (r, g, b) => g > b + 40;
  const half = width * height / 2;
  const colours = picture.colours(picture.all);
  assert.ok(colours > 300, 'a scene, not a flat colour: ' + colours + ' colours');
  assert.ok(picture.count({ x: 0, y: 0, width, height: height / 2 }, sky) > half * 0.05, 'sky in the upper half');
  assert.ok(picture.count({ x: 0, y: height / 2, width, height: height / 2 }, ground) > half * 0.3,
            'ground in the lower half');
  return colours;
}

const CSS = { width: 390, height: 844 };
const wait = (seconds) => new Promise((resolve) => setTimeout(resolve, seconds * 1000));

// A fresh browser with the page at the phone's size, once it has drawn its first frame and settled.
async function openPage(site, options) {
  const server = await serve(site);
  const browser = await Browser.launch({ extraArgs: ['--window-size=' + CSS.width + ',' + CSS.height] });
  const close = async () => {
    await browser.close();
    await server.close();
  };
  try {
    const page = await browser.newPage();
    await page.send('Emulation.setDeviceMetricsOverride', { ...CSS, deviceScaleFactor: options.ratio, mobile: true });
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: PROBE });
    await page.goto(server.url + '?seed=' + SEED + '&mute=1');
    const firstFrame = await page.waitFor('window.zorblingsFirstFrame', 120000);
    await wait(options.settle);
    return { browser, page, firstFrame, close };
  } catch (error) {
    await close();
    throw error;
  }
}

async function sample(site, label, options, traceFile) {
  const css = CSS;
  const { browser, page, firstFrame, close } = await openPage(site, options);
  try {
    let tracing = null;
    if (traceFile) tracing = await startTrace(browser);
    const counted = await page.eval(countExpression(options.window * 1000));
    if (tracing) await tracing.stop(traceFile);

    const size = await page.eval('[canvas.width, canvas.height]');
    assert.deepEqual(size, [css.width * options.ratio, css.height * options.ratio], label + ': the phone\'s canvas');
    assert.equal(await page.eval('!document.getElementById("message") || document.getElementById("message").hidden'),
                 true, label + ': the page shows a message: ' +
                 await page.eval('(document.getElementById("message") || {}).textContent'));
    assert.deepEqual(page.errors, [], label + ': errors on the page');
    assert.ok(counted.drawn > 0, label + ': no frame drawn');
    assert.ok(counted.drawn >= counted.frames - 1, label + ': ' + (counted.frames - counted.drawn) + ' of ' +
              counted.frames + ' game frames drew nothing');
    if (counted.ticks !== null) {
      assert.ok(Math.abs(counted.ticks - counted.frames) <= 1, label + ': the game counted ' + counted.ticks +
                ' frames, the page ' + counted.frames);
    }
    const png = await page.screenshot();
    if (options.pictures) {
      fs.mkdirSync(options.pictures, { recursive: true });
      fs.writeFileSync(path.join(options.pictures, label + '.png'), png);
    }
    const colours = checkScene(png, size[0], size[1]);
    const fps = counted.drawn * 1000 / counted.ms;
    return { label, fps, firstFrame, colours, busyPerFrame: counted.busyMs / Math.max(1, counted.frames),
             frameMs: counted.ms / Math.max(1, counted.drawn), medianGapMs: counted.medianGapMs };
  } finally {
    await close();
  }
}

// The passes of the frames drawn over a few seconds: the sequence of framebuffers most frames have (sizes
// and draw calls may vary, with the dynamic resolution and the levels of detail), each pass's median;
// the sizes and calls shown are the last frame's.
async function passes(site, label, options) {
  const { page, close } = await openPage(site, options);
  try {
    await page.eval('zorbProbe.passes = true');
    await wait(Math.min(options.window, 6));
    const frames = await page.eval('zorbProbe.passes = false, zorbProbe.cuts');
    assert.deepEqual(page.errors, [], label + ': errors on the page');
    const shapes = new Map();
    for (const frame of frames.slice(1)) {
      const key = frame.map((piece) => piece[0].split(' ')[0] + (piece[0].includes('blit') ? ' blit' : '')).join('|');
      shapes.set(key, (shapes.get(key) || []).concat([frame]));
    }
    const common = [...shapes.values()].sort((a, b) => b.length - a.length)[0] || [];
    if (!common.length) throw new Error(label + ': no frame drawn while its passes were timed');
    console.log('passes of the ' + label + ' page (' + common.length + ' of ' + frames.length + ' fenced frames):');
    let total = 0;
    common[common.length - 1].forEach((piece, i) => {
      const ms = median(common.map((frame) => frame[i][2]));
      total += ms;
      console.log('  ' + piece[0].padEnd(44) + String(piece[1]).padStart(4) + ' calls ' + ms.toFixed(1).padStart(7) + ' ms');
    });
    console.log('  ' + 'together'.padEnd(54) + total.toFixed(1).padStart(7) + ' ms');
  } finally {
    await close();
  }
}

// Chromium's trace over the counting window: where a frame's time goes between the page's main thread
// and the GPU process (software GL runs there).
async function startTrace(browser) {
  const events = [];
  let done;
  const finished = new Promise((resolve) => { done = resolve; });
  browser.listeners.push((message) => {
    if (message.method === 'Tracing.dataCollected') events.push(...message.params.value);
    else if (message.method === 'Tracing.tracingComplete') done();
  });
  await browser.send('Tracing.start', {
    transferMode: 'ReportEvents',
    traceConfig: { includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'gpu',
                                        'viz', 'cc', 'blink', 'toplevel', 'disabled-by-default-gpu.service', 'disabled-by-default-gpu.decoder', 'gpu.angle', 'gpu.service'] },
  });
  return {
    stop: async (file) => {
      await browser.send('Tracing.end');
      await finished;
      fs.writeFileSync(file, JSON.stringify({ traceEvents: events }));
    },
  };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function main() {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (error) {
    console.error('page_fps: ' + error.message);
    process.exit(2);
  }
  const [oldSite, newSite] = options.sites;
  console.log('page at 390x844, device ratio ' + options.ratio + ', seed ' + SEED + ': ' + options.rounds +
              ' rounds of old then new, ' + options.settle + ' s to settle, ' + options.window + ' s counted');
  const results = { old: [], new: [] };
  for (let round = 1; round <= options.rounds; ++round) {
    for (const [label, site] of [['old', oldSite], ['new', newSite]]) {
      const trace = label === 'new' && round === options.rounds ? options.trace : null;
      const r = await sample(site, label, options, trace);
      results[label].push(r);
      console.log('round ' + round + ' ' + label + ': ' + r.fps.toFixed(2) + ' fps (' + r.frameMs.toFixed(1) +
                  ' ms a frame, median gap ' + (r.medianGapMs || 0).toFixed(1) + ' ms, main thread ' +
                  r.busyPerFrame.toFixed(1) + ' ms of it; first frame ' + Math.round(r.firstFrame) + ' ms; ' +
                  r.colours + ' colours on screen)');
    }
  }
  const oldFps = median(results.old.map((r) => r.fps));
  const newFps = median(results.new.map((r) => r.fps));
  const busy = (label) => median(results[label].map((r) => r.busyPerFrame));
  const spread = (label) => {
    const fps = results[label].map((r) => r.fps);
    return Math.min(...fps).toFixed(2) + '-' + Math.max(...fps).toFixed(2);
  };
  // Each new sample against the old one just before it: how far the machine's load moved the figure.
  const turns = results.new.map((r, i) => (r.fps / results.old[i].fps).toFixed(2));
  console.log('old ' + spread('old') + ' fps, new ' + spread('new') + ' fps; round by round ' + turns.join(' '));
  console.log('median old ' + oldFps.toFixed(2) + ' fps (main thread ' + busy('old').toFixed(1) + ' ms a frame), ' +
              'new ' + newFps.toFixed(2) + ' fps (main thread ' + busy('new').toFixed(1) + ' ms a frame)');
  console.log('ratio new/old ' + (newFps / oldFps).toFixed(2) + ' (target >= 2.5)');
  if (options.trace) console.log('trace of the last new window: ' + options.trace);
  if (options.passes) {
    await passes(oldSite, 'old', options);
    await passes(newSite, 'new', options);
  }
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
