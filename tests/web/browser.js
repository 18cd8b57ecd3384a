'use strict';
// Test helpers for pages: a static file server on 127.0.0.1 and headless Chromium driven over its
// DevTools protocol. Needs node's WebSocket client (node --experimental-websocket on node 20).
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.json': 'application/json', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
  '.jsonl': 'text/plain; charset=utf-8',
};
// As web/serve.py serves the site: the .br or .gz copy when the browser takes it, versioned names kept for
// good, everything else looked at again on each visit.
const VERSIONED = /\.[0-9a-f]{12}\.[A-Za-z0-9]+$/;

// Serves a folder (or several, as one: the first that has a file serves it) on 127.0.0.1 at a free port;
// resolves to { url, close, requests } (requests: the paths asked for, in order).
function serve(folders) {
  const roots = [].concat(folders).map((folder) => path.resolve(folder));
  const requests = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    requests.push(name);
    const relative = name.endsWith('/') ? name + 'index.html' : name;
    const candidates = roots.map((root) => path.join(root, relative));
    if (candidates.some((file, i) => !file.startsWith(roots[i] + path.sep))) {
      response.writeHead(403).end();
      return;
    }
    const file = candidates.find((candidate) => fs.existsSync(candidate)) || candidates[0];
    const accepted = (request.headers['accept-encoding'] || '').split(',').map((part) => part.split(';')[0].trim());
    const encoding = [['br', '.br'], ['gzip', '.gz']].find(([e, suffix]) => accepted.includes(e) &&
                                                                         fs.existsSync(file + suffix));
    fs.readFile(encoding ? file + encoding[1] : file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                        'Cache-Control': VERSIONED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
                        'Vary': 'Accept-Encoding' };
      if (encoding) headers['Content-Encoding'] = encoding[0];
      response.writeHead(200, headers);
      response.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: 'http://127.0.0.1:' + server.address().port + '/',
      requests,
      close: () => new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      }),
    }));
  });
}

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error('timed out after ' + ms + ' ms: ' + what)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// One headless Chromium with its own profile folder (kept across launches when given).
class Browser {
  static async launch({ profile, extraArgs = [] } = {}) {
    const profileDir = profile || fs.mkdtempSync(path.join(os.tmpdir(), 'zorb-chromium-'));
    const args = ['--headless=new', '--enable-unsafe-swiftshader', '--remote-debugging-port=0',
                  '--user-data-dir=' + profileDir, '--no-first-run', '--no-default-browser-check',
                  '--disable-background-networking', ...extraArgs];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const child = spawn(process.env.CHROMIUM || 'chromium', [...args, 'about:blank'],
                        { stdio: ['ignore', 'ignore', 'pipe'] });
    const endpoint = await withTimeout(new Promise((resolve, reject) => {
      let text = '';
      child.stderr.on('data', (chunk) => {
        text += chunk;
        const match = /DevTools listening on (ws:\/\/\S+)/.exec(text);
        if (match) resolve(match[1]);
      });
      child.on('exit', (code) => reject(new Error('chromium exited with ' + code + ':\n' + text)));
    }), 30000, 'chromium to start');
    const browser = new Browser(child, new WebSocket(endpoint), profile ? null : profileDir);
    await withTimeout(new Promise((resolve, reject) => {
      browser.socket.onopen = resolve;
      browser.socket.onerror = () => reject(new Error('cannot connect to ' + endpoint));
    }), 10000, 'the DevTools connection');
    return browser;
  }

  constructor(child, socket, ownProfile) {
    this.child = child;
    this.socket = socket;
    this.ownProfile = ownProfile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.id && this.pending.has(message.id)) {
        const { resolve, reject } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(message.error.message));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    };
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params, sessionId }));
    return withTimeout(new Promise((resolve, reject) => this.pending.set(id, { resolve, reject })),
                       60000, method);
  }

  // A new tab; console messages and uncaught exceptions collect in page.console.
  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId);
    this.listeners.push((message) => {
      if (message.sessionId !== sessionId) return;
      if (message.method === 'Runtime.consoleAPICalled') {
        const text = message.params.args.map((a) => a.value !== undefined ? a.value : a.description).join(' ');
        page.console.push(text);
        if (message.params.type === 'error' || message.params.type === 'assert') page.errors.push(text);
      } else if (message.method === 'Runtime.exceptionThrown') {
        const text = 'uncaught: ' + message.params.exceptionDetails.text + ' ' +
                     (message.params.exceptionDetails.exception || {}).description;
        page.console.push(text);
        page.errors.push(text);
      } else if (message.method === 'Log.entryAdded' && message.params.entry.level === 'error') {
        // What the browser itself reports: a failed load, a blocked request, a WebGL error.
        const text = 'browser: ' + message.params.entry.text + (message.params.entry.url ? ' ' +
                     message.params.entry.url : '');
        page.console.push(text);
        page.errors.push(text);
      }
    });
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    await page.send('Log.enable');
    return page;
  }

  async close() {
    try {
      await this.send('Browser.close');
    } catch (error) {
      this.child.kill();
    }
    await new Promise((resolve) => this.child.exitCode !== null ? resolve() : this.child.on('exit', resolve));
    if (this.ownProfile) fs.rmSync(this.ownProfile, { recursive: true, force: true });
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = [];
    this.errors = [];  // console errors, uncaught exceptions and the browser's own errors
  }

  send(method, params) { return this.browser.send(method, params, this.sessionId); }

  async goto(url) {
    await this.send('Page.navigate', { url });
  }

  // The value of a page expression (promises awaited).
  async eval(expression) {
    const result = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (result.exceptionDetails) {
      throw new Error(expression + ': ' + (result.exceptionDetails.exception || {}).description);
    }
    return result.result.value;
  }

  // Polls until the expression is truthy; returns its value.
  async waitFor(expression, ms = 20000) {
    const until = Date.now() + ms;
    for (;;) {
      const value = await this.eval(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > until) {
        throw new Error('timed out waiting for ' + expression + '\nconsole:\n' + this.console.join('\n'));
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  // The page as shown, as PNG bytes; also written to `file` when given.
  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    const png = Buffer.from(data, 'base64');
    if (file) fs.writeFileSync(file, png);
    return png;
  }
}

module.exports = { serve, Browser };
