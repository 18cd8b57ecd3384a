'use strict';
// Lighthouse's mobile audit of the site as web/serve.py serves it (compressed copies, cache headers):
// installable app (PWA), accessibility and best practices must score 100. Performance and the first paint
// are printed for reading only: here the GPU is software, so they say little about a phone.
//   LIGHTHOUSE=<lighthouse program> CHROMIUM=<chromium> node lighthouse_check.js <site> <serve.py>
const assert = require('assert/strict');
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

function startServer(serveScript, site) {
  const child = spawn('/usr/bin/python3', [serveScript, site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const match = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (match) resolve({ url: match[1], close: () => child.kill() });
    });
    child.on('exit', (code) => reject(new Error('serve.py exited with ' + code + ': ' + text)));
  });
}

async function main() {
  const [site, serveScript] = process.argv.slice(2);
  let failed = false;
  const server = await startServer(serveScript, site);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zorb-lighthouse-'));
  try {
    const flags = ['--headless=new', '--enable-unsafe-swiftshader', '--disable-background-networking',
                   '--disable-component-update', '--disable-sync', '--no-first-run'];
    if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
    const report = path.join(dir, 'report.json');
    const run = spawnSync(process.env.LIGHTHOUSE, [
      server.url + '?mute=1', '--quiet', '--output=json', '--output-path=' + report,
      '--only-categories=pwa,accessibility,best-practices,performance', '--chrome-flags=' + flags.join(' '),
      '--max-wait-for-load=90000',
    ], { encoding: 'utf8', env: { ...process.env, CHROME_PATH: process.env.CHROMIUM }, timeout: 600000 });
    if (run.status !== 0) throw new Error('lighthouse exited with ' + run.status + ':\n' + run.stderr);
    const result = JSON.parse(fs.readFileSync(report, 'utf8'));
    const score = (id) => Math.round(100 * result.categories[id].score);
    const failing = (id) => result.categories[id].auditRefs
      .map((ref) => result.audits[ref.id])
      .filter((audit) => audit.score !== null && audit.score < 1 && audit.scoreDisplayMode !== 'informative' &&
                         audit.scoreDisplayMode !== 'manual' && audit.scoreDisplayMode !== 'notApplicable')
      .map((audit) => audit.id + ': ' + audit.title);
    const figures = 'lighthouse ' + result.lighthouseVersion + ' mobile: performance ' + score('performance') +
                    ', pwa ' + score('pwa') + ', accessibility ' + score('accessibility') + ', best practices ' +
                    score('best-practices') + '; first contentful paint ' +
                    result.audits['first-contentful-paint'].displayValue;
    console.log('web: ' + figures);
    if (process.env.ZORB_WEB_FIGURES) fs.appendFileSync(process.env.ZORB_WEB_FIGURES, figures + '\n');
    for (const id of ['pwa', 'accessibility', 'best-practices']) {
      assert.equal(score(id), 100, id + ' scores ' + score(id) + '; failing: ' + failing(id).join('; '));
    }
  } catch (error) {
    failed = true;
    console.error(error.stack || error);
  } finally {
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(failed ? '0 passed, 1 failed' : '1 passed, 0 failed');
  process.exit(failed ? 1 : 0);
}

main();
