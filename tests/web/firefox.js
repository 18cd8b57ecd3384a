'use strict';
// Firefox driven over WebDriver BiDi, the remote protocol Firefox carries itself (no driver program to
// install), with the page interface browser.js gives for Chromium: goto, eval, waitFor and the console and
// errors collected. Headless Firefox finds no GL driver for WebGL here, so it runs in a window on an X
// server of its own (Xvfb), where Mesa's software rasteriser draws. Needs node's WebSocket client
// (node --experimental-websocket on node 20).
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// The profile's settings: no first-run pages, and nothing reaching beyond this machine. Every request to
// another host goes to a proxy that is not there (loopback addresses never use the proxy), so a service the
// browser would call home to fails here at once instead of going out.
const PREFS = {
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'browser.aboutwelcome.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false,
  'app.update.auto': false,
  'app.update.disabledForTesting': true,
  'extensions.update.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.proxy.type': 1,
  'network.proxy.http': '127.0.0.1',
  'network.proxy.http_port': 9,
  'network.proxy.ssl': '127.0.0.1',
  'network.proxy.ssl_port': 9,
  'network.proxy.share_proxy_settings': true,
  'network.proxy.no_proxies_on': '127.0.0.1,localhost',
  // WebGL on the software rasteriser, as Chromium's swiftshader: there is no GPU here.
  'webgl.force-enabled': true,
  'media.autoplay.default': 0,
};

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error('timed out after ' + ms + ' ms: ' + what)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// The page value of a BiDi remote value (as much as a test reads: plain data).
function plain(value) {
  switch (value.type) {
    case 'undefined': return undefined;
    case 'null': return null;
    case 'string': case 'number': case 'boolean': return value.value;
    case 'array': return value.value.map(plain);
    case 'object': return Object.fromEntries(value.value.map(([k, v]) => [typeof k === 'string' ? k : plain(k),
                                                                          plain(v)]));
    default: return value.value !== undefined ? value.value : '[' + value.type + ']';
  }
}

// An X server for one browser: Xvfb picks a free display and says which.
async function startDisplay() {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  const display = await withTimeout(new Promise((resolve, reject) => {
    let text = '';
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(':' + text.trim());
    });
    child.on('error', (error) => reject(new Error('cannot start Xvfb: ' + error.message)));
    child.on('exit', (code) => reject(new Error('Xvfb exited with ' + code)));
  }), 30000, 'Xvfb to start');
  return { display, close: () => new Promise((resolve) => {
    if (child.exitCode !== null) return resolve();
    child.on('exit', resolve);
    child.kill();
  }) };
}

class Firefox {
  // width x height: the page's size in CSS pixels.
  static async launch({ width = 960, height = 600 } = {}) {
    const x = await startDisplay();
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zorb-firefox-'));
    fs.writeFileSync(path.join(profile, 'user.js'), Object.entries(PREFS).map(([k, v]) =>
      'user_pref(' + JSON.stringify(k) + ', ' + JSON.stringify(v) + ');').join('\n') + '\n');
    const program = process.env.FIREFOX || 'firefox-esr';
    const child = spawn(program, ['--no-remote', '--profile', profile, '--remote-debugging-port=0', 'about:blank'],
                        { stdio: ['ignore', 'ignore', 'pipe'],
                          env: { ...process.env, DISPLAY: x.display, MOZ_CRASHREPORTER_DISABLE: '1' } });
    child.on('exit', () => x.close());
    let socket;
    try {
      const endpoint = await withTimeout(new Promise((resolve, reject) => {
        let text = '';
        child.stderr.on('data', (chunk) => {
          text += chunk;
          const match = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(text);
          if (match) resolve(match[1]);
        });
        child.on('error', (error) => reject(new Error('cannot start ' + program + ': ' + error.message)));
        child.on('exit', (code) => reject(new Error(program + ' exited with ' + code + ':\n' + text)));
      }), 60000, 'firefox to start');
      socket = new WebSocket(endpoint.replace(/\/?$/, '') + '/session');
      await withTimeout(new Promise((resolve, reject) => {
        socket.onopen = resolve;
        socket.onerror = () => reject(new Error('cannot connect to ' + endpoint));
      }), 10000, 'the BiDi connection');
    } catch (error) {
      child.kill();
      await x.close();
      fs.rmSync(profile, { recursive: true, force: true });
      throw error;
    }
    const browser = new Firefox(child, socket, profile);
    browser.size = { width, height };
    const { capabilities } = await browser.send('session.new', { capabilities: {} });
    browser.version = capabilities.browserName + ' ' + capabilities.browserVersion;
    await browser.send('session.subscribe', { events: ['log.entryAdded'] });
    return browser;
  }

  constructor(child, socket, profile) {
    this.child = child;
    this.socket = socket;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.pages = [];
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.id && this.pending.has(message.id)) {
        const { resolve, reject } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.type === 'error') reject(new Error(message.error + ': ' + message.message));
        else resolve(message.result);
      } else if (message.method === 'log.entryAdded') {
        const entry = message.params;
        const page = this.pages.find((p) => p.context === entry.source.context);
        if (!page) return;
        const text = (entry.args ? entry.args.map(plain).join(' ') : entry.text) || '';
        page.console.push(text);
        // Uncaught exceptions are javascript entries; console.error and the browser's own errors, level error.
        if (entry.level === 'error') page.errors.push((entry.type === 'javascript' ? 'uncaught: ' : '') + text);
      }
    };
  }

  send(method, params = {}) {
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return withTimeout(new Promise((resolve, reject) => this.pending.set(id, { resolve, reject })), 60000, method);
  }

  // The window Firefox opened with, as a page.
  async newPage() {
    const { contexts } = await this.send('browsingContext.getTree', {});
    const page = new FirefoxPage(this, contexts[0].context);
    this.pages.push(page);
    await this.send('browsingContext.setViewport', { context: page.context, viewport: this.size });
    return page;
  }

  async close() {
    try {
      await this.send('browser.close', {});
    } catch (error) {
      this.child.kill();
    }
    await new Promise((resolve) => this.child.exitCode !== null ? resolve() : this.child.on('exit', resolve));
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class FirefoxPage {
  constructor(browser, context) {
    this.browser = browser;
    this.context = context;
    this.console = [];
    this.errors = [];
  }

  async goto(url) {
    await this.browser.send('browsingContext.navigate', { context: this.context, url, wait: 'none' });
  }

  // The value of a page expression (promises awaited), as plain data.
  async eval(expression) {
    const result = await this.browser.send('script.evaluate', {
      expression, target: { context: this.context }, awaitPromise: true, resultOwnership: 'none',
      serializationOptions: { maxObjectDepth: 8 },
    });
    if (result.type === 'exception') throw new Error(expression + ': ' + result.exceptionDetails.text);
    return plain(result.result);
  }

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
}

module.exports = { Firefox };
