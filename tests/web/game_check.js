'use strict';
// The game itself in a page, in headless Chromium.
//   ZORB_NATIVE_GAME=<native zorblings> node --experimental-websocket game_check.js replay|phone <site> <replay>...
//     The page loads and draws; the first replay that buys the starter natively plays in the page to the
//     same report as the native headless run, many game frames to each drawn one; a screenshot shows the
//     scene and the coin label. `replay` runs in a 960x600 window, then a second visit in the same profile
//     finds the unit on its place and the balance kept. `phone` runs at 390x844 CSS pixels, 3 device pixels
//     each, with touch; the page is installable (Chromium finds no fault with its manifest and worker), and
//     with the server gone a second visit loads from the service worker, finds what was saved, and a third
//     plays the replay afresh to the native report again.
//   node --experimental-websocket game_check.js hidden <site> <replay>
//     A page hidden while a replay plays stays paused until it is shown again.
//   ZORB_NATIVE_GAME=<native zorblings> node --experimental-websocket game_check.js reload <site> <replay>...
//     On the phone, the buying replay collects and the game goes on; as soon as its store holds the collected
//     balance the page is hidden and loaded again at once, and the new visit has that balance.
//   ZORB_NATIVE_GAME=<native zorblings> node --experimental-websocket game_check.js firefox <site> <replay>...
//     The same replay in Firefox (FIREFOX, default firefox-esr), in a 960x600 page, to the native report.
//   node --experimental-websocket game_check.js restore <site>
//     A lost WebGL context is restored without a reload, and the scene is drawn again.
//   node --experimental-websocket game_check.js touch <site>
//     Two fingers at once, one on the stick and one dragging the camera surface, move and turn the player.
const assert = require('assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, Browser } = require('./browser');
const { Firefox } = require('./firefox');
const { decodePng } = require('./picture');
const { screenRect, layoutFaults } = require('./layout');

const SCENE = path.join(__dirname, '..', '..', 'content', 'scenes', 'Game.json');
const WINDOW = [960, 600];
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true };
// A notch and a home bar, in CSS pixels, as env(safe-area-inset-*) gives them.
const PHONE_INSETS = { top: 47, bottom: 34, left: 0, right: 0 };
// Seeds tried for a replay, the house's usual one first.
const SEEDS = [7, 1];

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mb = (bytes) => (bytes / 1e6).toFixed(2) + ' MB';

function launch(profile) {
  return Browser.launch({ profile, extraArgs: ['--window-size=' + WINDOW.join(',')] });
}

// Opens the game with the given address parameters and waits for its first frame; returns the page and the
// milliseconds from the start of the load to that frame. On a phone the page is 390x844 at 3x, with touch.
async function openGame(browser, server, query, { phone = false, beforeLoad } = {}) {
  const page = await browser.newPage();
  if (phone) {
    await page.send('Emulation.setDeviceMetricsOverride', PHONE);
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.send('Emulation.setSafeAreaInsetsOverride', { insets: PHONE_INSETS });
  }
  if (beforeLoad) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: beforeLoad });
  await page.goto(server.url + '?' + query);
  const firstFrame = await page.waitFor('window.zorblingsFirstFrame', 120000);
  return { page, firstFrame };
}

// The report the page publishes when the run ends (?report=1).
async function reportOf(page, ms) {
  const text = await page.waitFor('document.getElementById("report").textContent', ms);
  return JSON.parse(text);
}

function expectNoErrors(page, report, when) {
  assert.deepEqual(page.errors, [], when + ': errors on the page');
  assert.deepEqual(report.errors, [], when + ': errors in the game\'s log');
}

function distance(a, b) {
  return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

function nativeRun(game, replay, seed) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zorb-native-'));
  try {
    const report = path.join(dir, 'report.json');
    const run = spawnSync(game, ['--headless', '--replay', replay, '--seed', String(seed), '--report', report,
                                 '--data-dir', path.join(dir, 'data'), '--mute'], { encoding: 'utf8' });
    if (run.status !== 0) throw new Error(game + ' exited with ' + run.status + ':\n' + run.stderr);
    return JSON.parse(fs.readFileSync(report, 'utf8'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// What is left of the first balance once the starter is bought.
function leftAfterBuying() {
  const scene = JSON.parse(fs.readFileSync(SCENE, 'utf8'));
  const find = (objects) => {
    for (const o of objects || []) {
      const c = (o.components || []).find((c) => c.type === 'Zorblings');
      const found = c || find(o.children);
      if (found) return found;
    }
    return null;
  };
  return 100 - find(scene.objects || scene).buyCost[0];
}

// The first of the replays, with a seed, that buys the starter and collects in the native game.
function chooseReplay(game, replays) {
  const left = leftAfterBuying();
  for (const replay of replays) {
    if (!fs.existsSync(replay)) continue;
    for (const seed of SEEDS) {
      const report = nativeRun(game, replay, seed);
      if (report.places[0] === 0 && report.coins > left) return { replay, seed, native: report };
    }
    console.log('skipped ' + replay + ': natively it buys and collects with none of the seeds ' + SEEDS);
  }
  throw new Error('none of the replays buys the starter and collects: ' + replays.join(', '));
}

// The scene and the coin label in a screenshot of the running game. Where the label sits at a phone's size
// is for the layout's own check (the touch-first layout): there only the scene is looked at.
function checkPicture(png, width, height, { label = true } = {}) {
  const picture = decodePng(png);
  assert.deepEqual([picture.width, picture.height], [width, height], 'the screenshot is the canvas');
  const luma = (r, g, b) => 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const sky = (r, g, b) => b > r + 20 && b >= g && luma(r, g, b) > 150;
  const ground = (r, g, b) => g > b + 40;  // sand and grass
  const upper = { x: 0, y: 0, width, height: height / 2 };
  const lower = { x: 0, y: height / 2, width, height: height / 2 };
  const area = width * height / 2;
  assert.ok(picture.colours(picture.all) > 300, 'a scene, not a flat colour: ' + picture.colours(picture.all));
  assert.ok(picture.count(upper, sky) > area * 0.05, 'sky in the upper half: ' + picture.count(upper, sky));
  assert.ok(picture.count(lower, ground) > area * 0.3, 'ground in the lower half: ' +
            picture.count(lower, ground));

  if (!label) return;
  // The label: black digits on a cream pill, where the layout puts it.
  const pill = screenRect(SCENE, 'MainCanvas/System/Coins', width, height);
  const count = screenRect(SCENE, 'MainCanvas/System/Coins/Count', width, height);
  const cream = (r, g, b) => r > 240 && g > 235 && b > 210 && b < r - 8;
  const ink = (r, g, b) => r < 70 && g < 70 && b < 70;
  assert.ok(picture.count(pill, cream) > pill.width * pill.height * 0.4, 'the label\'s pill: ' +
            picture.count(pill, cream));
  assert.ok(picture.count(count, ink) > 100, 'text-coloured pixels on the label: ' + picture.count(count, ink));
  const beside = { x: pill.x, y: pill.y + pill.height + 0.5 * pill.height, width: pill.width, height: pill.height };
  assert.ok(picture.count(beside, cream) < picture.count(pill, cream) / 4, 'the pill ends where the layout says');
}

// The touch layout as the game laid it out in the page, on the phone's screen with its notch and home bar:
// the size, the scale and the insets the page passed on, and the layout's rules for what shows.
function checkPhoneLayout(screen) {
  const ratio = PHONE.deviceScaleFactor;
  assert.deepEqual([screen.width, screen.height, screen.pixelsPerPoint], [PHONE.width * ratio, PHONE.height * ratio,
                   ratio], 'the game\'s screen is the phone\'s, at its scale');
  assert.equal(screen.minTouchPixels, 44 * ratio, 'a thumb at the phone\'s scale');
  const { top, bottom } = PHONE_INSETS;
  assert.deepEqual(screen.safeArea, [0, bottom * ratio, PHONE.width * ratio, (PHONE.height - top - bottom) * ratio],
                   'the safe area leaves out the notch and the home bar');
  const paths = screen.controls.map((c) => c.path);
  for (const needed of ['MainCanvas/Controls/Joystick', 'MainCanvas/Controls/JumpButton']) {
    assert.ok(paths.includes(needed), needed + ' shows: ' + paths.join(', '));
  }
  assert.deepEqual(layoutFaults(screen), [], 'the touch layout in the page');
  console.log('the phone\'s layout: ' + screen.controls.length + ' controls, each in the safe area, a thumb wide ' +
              'or more, none over another or within the stick\'s reach');
}

// The site's file of that plain name, under its versioned name.
function siteFile(site, name) {
  const [stem, suffix] = [name.slice(0, name.indexOf('.')), name.slice(name.indexOf('.'))];
  const pattern = new RegExp('^' + stem + '\\.[0-9a-f]{12}' + suffix.replace('.', '\\.') + '$');
  const found = fs.readdirSync(site).find((file) => pattern.test(file));
  if (!found) throw new Error('no versioned ' + name + ' in ' + site);
  return path.join(site, found);
}

// What a browser downloads to start the game, gzipped as served.
function gzippedPage(site) {
  return [path.join(site, 'index.html'), siteFile(site, 'index.js'), siteFile(site, 'index.wasm'),
          siteFile(site, 'index.data')].reduce((sum, file) => sum + fs.statSync(file + '.gz').size, 0);
}

function expectNativeReport(played, native) {
  assert.equal(played.frames, native.frames, 'as many game frames as natively');
  assert.equal(played.coins, native.coins, 'coins');
  assert.deepEqual(played.places, native.places, 'places');
  const apart = distance(played.playerPosition, native.playerPosition);
  assert.ok(apart <= 0.5, 'the player ends ' + apart.toFixed(3) + ' m from where it does natively');
  return apart;
}

// The last save must be in the browser's storage before the profile is closed.
function storageSettled(page) {
  return page.waitFor('Module.storageWrites && Module.storageWrites.started > 0 && ' +
                      'Module.storageWrites.started === Module.storageWrites.finished', 30000);
}

// Chromium's own judgement: the manifest parses without a complaint and nothing stops an install (it
// needs the manifest's name, icons, start address and display, and a worker controlling the page).
async function checkInstallable(page) {
  await page.waitFor('navigator.serviceWorker.controller !== null', 60000);
  const manifest = await page.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, [], 'the manifest parses cleanly');
  const data = JSON.parse(manifest.data);
  for (const field of ['name', 'short_name', 'theme_color', 'background_color', 'start_url']) {
    assert.ok(data[field], 'the manifest has ' + field);
  }
  assert.ok(['fullscreen', 'standalone'].includes(data.display), 'display: ' + data.display);
  assert.equal(data.orientation, 'any');
  for (const [size, purpose] of [[192, 'any'], [512, 'any'], [192, 'maskable'], [512, 'maskable']]) {
    const icon = data.icons.find((i) => i.sizes === size + 'x' + size && i.purpose === purpose);
    assert.ok(icon, 'a ' + purpose + ' icon of ' + size + ' pixels');
    const png = Buffer.from(await page.eval('fetch(' + JSON.stringify(icon.src) + ').then((r) => r.arrayBuffer())' +
                                            '.then((b) => Array.from(new Uint8Array(b)))'));
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], icon.src + ' is that size');
  }
  const { installabilityErrors } = await page.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, [], 'nothing keeps the page from being installed');
}

async function replayCheck(site, game, replays, phone) {
  const wasm = fs.statSync(siteFile(site, 'index.wasm')).size;
  const { replay, seed, native } = chooseReplay(game, replays);
  console.log('replay ' + replay + ' with seed ' + seed + ': natively ' + native.frames + ' frames, ' +
              native.coins + ' coins');
  let server = await serve([site, path.dirname(replay)]);
  const port = new URL(server.url).port;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zorb-game-profile-'));
  const options = { phone };
  try {
    const query = 'seed=' + seed + '&mute=1&report=1';
    const replayQuery = query + '&replay=' + path.basename(replay);
    let played;
    const browser = await launch(profile);
    try {
      const { page, firstFrame } = await openGame(browser, server, replayQuery, options);
      const figures = (phone ? 'phone: ' : '') + 'index.wasm ' + mb(wasm) + ', the page gzipped ' +
                      mb(gzippedPage(site)) + ', first frame ' + Math.round(firstFrame) +
                      ' ms after the page began to load';
      console.log('web: ' + figures);
      if (process.env.ZORB_WEB_FIGURES) fs.appendFileSync(process.env.ZORB_WEB_FIGURES, figures + '\n');
      const size = await page.eval('[canvas.width, canvas.height]');
      assert.deepEqual(size, await page.eval('[innerWidth, innerHeight].map((n) => n * devicePixelRatio)'),
                       'the canvas fills the window');
      if (phone) assert.deepEqual(size, [PHONE.width * 3, PHONE.height * 3], 'the phone\'s canvas');

      played = await reportOf(page, 1200000);
      const apart = expectNativeReport(played, native);
      const ticks = await page.eval('Module.ticks');
      assert.ok(ticks * 4 < played.frames, 'many game frames to a drawn one: ' + played.frames + ' game frames in ' +
                ticks + ' animation frames');
      console.log('the page\'s report agrees: ' + played.coins + ' coins, places ' + JSON.stringify(played.places) +
                  ', ' + apart.toFixed(4) + ' m apart; ' + played.frames + ' game frames in ' + ticks + ' drawn');
      expectNoErrors(page, played, 'the replay');
      assert.equal(await page.eval('document.getElementById("message").hidden'), true, 'no message shown');
      await storageSettled(page);
      if (phone) {
        checkPhoneLayout(played.screen);
        await checkInstallable(page);
        // The replay was fetched before the worker took the page over; fetched again under it, it is kept
        // for the offline visit, as anything the page fetches while the worker controls it.
        assert.ok(await page.eval('fetch(' + JSON.stringify(path.basename(replay)) + ').then((r) => r.ok)'),
                  'the replay is served');
      }
    } finally {
      await browser.close();
    }

    // On the phone the later visits are offline: no server at all, so whatever loads comes from the
    // service worker, under the same address.
    if (phone) {
      await server.close();
      server = { url: 'http://127.0.0.1:' + port + '/', close: async () => {} };
    }
    const again = await launch(profile);
    try {
      // A run of wall-clock seconds, long enough to look at: the replay is over too soon for that.
      const { page } = await openGame(again, server, query + '&seconds=6', options);
      await wait(1500);
      const size = await page.eval('[canvas.width, canvas.height]');
      checkPicture(await page.screenshot(phone ? path.join(os.tmpdir(), 'zorb-phone.png') : undefined), size[0],
                   size[1], { label: !phone });
      const kept = await reportOf(page, 300000);
      expectNoErrors(page, kept, 'the second visit');
      assert.equal(kept.places[0], 0, 'the starter is on place 0 after a reload');
      assert.deepEqual(kept.places, played.places, 'the places after a reload');
      assert.equal(kept.coins, played.coins, 'the balance after a reload');
      if (phone) {
        assert.ok(await page.eval('navigator.serviceWorker.controller !== null'), 'the worker serves the page');
        await storageSettled(page);
        await page.goto(server.url + '?' + replayQuery + '&reset=1');
        await page.waitFor('window.zorblingsFirstFrame', 120000);
        const offline = await reportOf(page, 1200000);
        expectNativeReport(offline, native);
        expectNoErrors(page, offline, 'the replay offline');
        console.log('offline: the second visit kept ' + kept.coins + ' coins, and the replay gave the native ' +
                    'report again');
      }
    } finally {
      await again.close();
    }
  } finally {
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The buying replay in a second browser: Firefox plays it to the native report too.
async function firefoxCheck(site, game, replays) {
  const { replay, seed, native } = chooseReplay(game, replays);
  const server = await serve([site, path.dirname(replay)]);
  const browser = await Firefox.launch({ width: WINDOW[0], height: WINDOW[1] });
  try {
    const page = await browser.newPage();
    await page.goto(server.url + '?seed=' + seed + '&mute=1&report=1&replay=' + path.basename(replay));
    const firstFrame = await page.waitFor('window.zorblingsFirstFrame', 120000);
    assert.deepEqual(await page.eval('[innerWidth, innerHeight]'), WINDOW, 'the page\'s size');
    assert.deepEqual(await page.eval('[canvas.width, canvas.height]'),
                     await page.eval('[innerWidth, innerHeight].map((n) => Math.round(n * devicePixelRatio))'),
                     'the canvas fills the window');
    const played = await reportOf(page, 1200000);
    const apart = expectNativeReport(played, native);
    expectNoErrors(page, played, 'the replay in Firefox');
    assert.equal(await page.eval('document.getElementById("message").hidden'), true, 'no message shown');
    const ticks = await page.eval('Module.ticks');
    console.log(browser.version + ': first frame ' + Math.round(firstFrame) + ' ms after the page began to load; ' +
                'the report agrees: ' + played.coins + ' coins, places ' + JSON.stringify(played.places) + ', ' +
                apart.toFixed(4) + ' m apart; ' + played.frames + ' game frames in ' + ticks + ' drawn');
  } finally {
    await browser.close();
    await server.close();
  }
}

// The balance in the running page's preferences store, as the game last committed it (before any of it
// has gone back to the browser's storage): the store's files read out of the page's file system and asked
// with SQLite on this side. null before the store has a balance.
async function storedBalance(page, dir) {
  const files = await page.eval(`(() => {
    const found = [];
    (function walk(folder) {
      for (const name of FS.readdir(folder)) {
        const file = (folder === '/' ? '' : folder) + '/' + name;
        if (name === '.' || name === '..' || ['/dev', '/proc', '/content', '/tmp'].includes(file)) continue;
        if (FS.isDir(FS.stat(file).mode)) walk(file);
        else if (name === 'prefs.db' || name === 'prefs.db-wal') found.push([name, Array.from(FS.readFile(file))]);
      }
    })('/');
    return found;
  })()`);
  if (!files.some(([name]) => name === 'prefs.db')) return null;
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  for (const [name, bytes] of files) fs.writeFileSync(path.join(dir, name), Buffer.from(bytes));
  const query = spawnSync('python3', ['-c', 'import sqlite3, sys\n' +
                                      'row = sqlite3.connect(sys.argv[1]).execute(' +
                                      '"SELECT value FROM prefs WHERE key = \'CoinsExact\'").fetchone()\n' +
                                      'print(row[0] if row else "")', path.join(dir, 'prefs.db')],
                          { encoding: 'utf8' });
  if (query.status !== 0) throw new Error('cannot read the page\'s store: ' + query.stderr);
  return query.stdout.trim() === '' ? null : Number(query.stdout.trim());
}

// A reload right after the page is hidden keeps the last collected coins: the save made on hide must be in
// the browser's storage before the page is gone, with no time to spare. The buying replay, its quit left
// out and an idle stretch after it, collects and then keeps the game running; the moment the game has
// committed the collected balance, the page is hidden and a new visit loaded in the same tab.
async function reloadCheck(site, game, replays) {
  const { replay, seed } = chooseReplay(game, replays);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zorb-reload-'));
  const staying = path.join(dir, 'collect-and-stay.jsonl');
  const lines = fs.readFileSync(replay, 'utf8').split('\n').filter((line) => line.trim() &&
                                                                 !('quit' in JSON.parse(line)));
  const last = Math.max(...lines.map((line) => JSON.parse(line).t));
  fs.writeFileSync(staying, lines.concat([JSON.stringify({ t: last + 3600, joystick: [0, 0] })]).join('\n') + '\n');
  // Natively, a while after its last input, the staying run has collected what the buying run ends with and
  // no more: that is the balance to keep.
  const shortStay = path.join(dir, 'short-stay.jsonl');
  fs.writeFileSync(shortStay, lines.concat([JSON.stringify({ t: last + 15, quit: true })]).join('\n') + '\n');
  const collected = nativeRun(game, replay, seed).coins;
  assert.equal(nativeRun(game, shortStay, seed).coins, collected, 'natively the balance stays once collected');
  assert.ok(collected > leftAfterBuying(), 'the replay collects: ' + collected);

  const server = await serve([site, dir]);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zorb-game-profile-'));
  const browser = await launch(profile);
  try {
    const { page } = await openGame(browser, server, 'seed=' + seed + '&mute=1&report=1&replay=' +
                                    path.basename(staying), { phone: true });
    const until = Date.now() + 600000;
    let balance = null;
    while ((balance = await storedBalance(page, path.join(dir, 'store'))) !== collected) {
      assert.ok(balance === null || balance < collected, 'the store went past the collected balance: ' + balance);
      assert.ok(Date.now() < until, 'the store never held the collected balance; last ' + balance);
      assert.equal(await page.eval('document.getElementById("report").textContent'), '', 'the run went on');
      await wait(100);
    }
    // Hidden as the browser hides a page it is about to drop, then loaded again in the same tab straight
    // after: no waiting for the write to end.
    const left = await page.eval(`(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false }));
      return { ...Module.storageWrites };
    })()`);
    await page.goto(server.url + '?seed=' + seed + '&mute=1&report=1&seconds=2');
    assert.ok(left.started > left.finished, 'the write-back made on hide had begun: ' + JSON.stringify(left));
    await page.waitFor('location.search.includes("seconds=2") && window.zorblingsFirstFrame', 120000);
    const kept = await reportOf(page, 300000);
    expectNoErrors(page, kept, 'the visit after the reload');
    assert.equal(kept.coins, collected, 'the balance after hiding and reloading at once');
    assert.equal(kept.places[0], 0, 'the starter is on its place');
    console.log('reload: hidden with ' + collected + ' coins just collected, the write-back ' +
                JSON.stringify(left) + ' still going; the next visit has ' + kept.coins);
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Hidden (another tab, the home screen), the game holds its pause: a replay's clock goes on, its game
// frames do not. The page is hidden from its first frame and shown again after a few seconds.
async function hiddenCheck(site, replay) {
  const server = await serve([site, path.dirname(replay)]);
  const browser = await launch();
  try {
    const hide = `(function () {
      let hidden = false;
      Object.defineProperty(document, 'visibilityState', { get: () => hidden ? 'hidden' : 'visible' });
      Object.defineProperty(document, 'hidden', { get: () => hidden });
      window.zorbSetHidden = function (value) {
        hidden = value;
        document.dispatchEvent(new Event('visibilitychange'));
      };
      (function watch() {
        if (window.zorblingsFirstFrame) window.zorbSetHidden(true);
        else requestAnimationFrame(watch);
      })();
    })();`;
    const seconds = 120;
    const { page } = await openGame(browser, server, 'seed=7&mute=1&report=1&seconds=' + seconds + '&replay=' +
                                    path.basename(replay), { phone: true, beforeLoad: hide });
    await wait(3000);
    await page.eval('zorbSetHidden(false)');
    const report = await reportOf(page, 600000);
    expectNoErrors(page, report, 'hidden');
    // Unpaused at once, every one of the run's frames would count.
    assert.ok(report.frames < seconds * 60 / 2, 'paused while hidden: ' + report.frames + ' of ' + seconds * 60 +
              ' game frames ran');
    assert.ok(report.frames > 0, 'the game ran before it was hidden');
    console.log('hidden: ' + report.frames + ' of ' + seconds * 60 + ' frames ran');
  } finally {
    await browser.close();
    await server.close();
  }
}

// A lost WebGL context comes back without a reload: the game makes its GPU objects again and draws the
// scene and the coin label as before.
async function restoreCheck(site) {
  const server = await serve(site);
  const browser = await launch();
  try {
    const { page } = await openGame(browser, server, 'seed=7&mute=1&report=1&seconds=40');
    const [width, height] = await page.eval('[canvas.width, canvas.height]');
    await page.eval('window.zorbLoseContext = canvas.getContext("webgl2").getExtension("WEBGL_lose_context"); ' +
                    'zorbLoseContext.loseContext(); true');
    await page.waitFor('canvas.getContext("webgl2").isContextLost()');
    await wait(500);
    await page.eval('zorbLoseContext.restoreContext(); true');
    await page.waitFor('!canvas.getContext("webgl2").isContextLost()');
    await page.waitFor('document.getElementById("loading").hidden');
    await wait(3000);
    checkPicture(await page.screenshot(), width, height);
    assert.ok(page.console.some((line) => line.includes('Graphics restored')), 'the game made its graphics again');
    assert.deepEqual(page.errors, [], 'errors on the page');
    assert.equal(await page.eval('document.getElementById("message").hidden'), true, 'no message shown');
    console.log('the lost context came back and the scene is drawn again');
  } finally {
    await browser.close();
    await server.close();
  }
}

async function touchCheck(site) {
  const scene = JSON.parse(fs.readFileSync(SCENE, 'utf8'));
  const spawn = (scene.objects || scene).find((o) => o.tag === 'Player').transform.position;
  const server = await serve(site);
  const browser = await launch();
  try {
    // A run of wall-clock seconds: long enough for the page to load and the fingers to do their part.
    const { page } = await openGame(browser, server, 'seed=7&mute=1&report=1&seconds=15');
    const [width, height] = await page.eval('[canvas.width, canvas.height]');
    const ratio = await page.eval('window.devicePixelRatio');
    const stick = screenRect(SCENE, 'MainCanvas/Controls/Joystick', width, height);
    // Page coordinates (CSS pixels) of the stick's centre and of open ground on the camera surface.
    const s = { x: (stick.x + stick.width / 2) / ratio, y: (stick.y + stick.height / 2) / ratio, id: 1 };
    const pushed = { ...s, y: s.y - 0.3 * stick.height / ratio };
    const look = { x: 0.6 * width / ratio, y: 0.45 * height / ratio, id: 2 };
    const touch = (type, touchPoints) => page.send('Input.dispatchTouchEvent', { type, touchPoints });

    await touch('touchStart', [s]);
    await touch('touchMove', [pushed]);
    await touch('touchStart', [pushed, look]);
    // The camera finger drags sideways while the stick finger stays pushed forward.
    for (let step = 1; step <= 10; ++step) {
      await touch('touchMove', [pushed, { ...look, x: look.x + step * 0.02 * width / ratio }]);
      await wait(100);
    }
    await wait(2500);
    await touch('touchEnd', []);

    const report = await reportOf(page, 300000);
    expectNoErrors(page, report, 'the touches');
    const moved = distance(report.playerPosition, spawn);
    assert.ok(moved > 2.5, 'the stick moved the player ' + moved.toFixed(2) + ' m');
    assert.ok(Math.abs(report.cameraYaw) > 5, 'the drag turned the camera to ' + report.cameraYaw + '°');
    console.log('two fingers: the player moved ' + moved.toFixed(2) + ' m, the camera turned to ' +
                report.cameraYaw.toFixed(1) + '°');
  } finally {
    await browser.close();
    await server.close();
  }
}

async function main() {
  const [mode, site, ...rest] = process.argv.slice(2);
  let failed = false;
  try {
    if (mode === 'replay' || mode === 'phone') {
      const game = process.env.ZORB_NATIVE_GAME;
      if (!game) throw new Error('no native zorblings to compare with: configure with -DZORB_NATIVE_GAME=...');
      await replayCheck(site, game, rest, mode === 'phone');
    } else if (mode === 'firefox') {
      const game = process.env.ZORB_NATIVE_GAME;
      if (!game) throw new Error('no native zorblings to compare with: configure with -DZORB_NATIVE_GAME=...');
      await firefoxCheck(site, game, rest);
    } else if (mode === 'reload') {
      const game = process.env.ZORB_NATIVE_GAME;
      if (!game) throw new Error('no native zorblings to compare with: configure with -DZORB_NATIVE_GAME=...');
      await reloadCheck(site, game, rest);
    } else if (mode === 'hidden') {
      await hiddenCheck(site, rest[0]);
    } else if (mode === 'restore') {
      await restoreCheck(site);
    } else if (mode === 'touch') {
      await touchCheck(site);
    } else {
      throw new Error('usage: game_check.js replay|phone|reload|firefox|hidden|restore|touch <site> ...');
    }
  } catch (error) {
    failed = true;
    console.error(error.stack || error);
  }
  console.log(failed ? '0 passed, 1 failed' : '1 passed, 0 failed');
  process.exit(failed ? 1 : 0);
}

main();
