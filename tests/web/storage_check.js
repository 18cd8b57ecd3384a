'use strict';
// The preferences store in a page: kept across visits in one browser profile, changes made together go
// back in one write, and hiding the page writes back at once.
//   node --experimental-websocket storage_check.js <folder with the page's index.html>
const assert = require('assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, Browser } = require('./browser');

const idle = 'storageState.ready && storageState.started > 0 && storageState.started === storageState.finished' +
             ' && storageState';

async function visit(server, profile, check) {
  const browser = await Browser.launch({ profile });
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    const state = await page.waitFor(idle);
    await check(page, state);
  } finally {
    await browser.close();
  }
}

async function main() {
  const server = await serve(process.argv[2]);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zorb-storage-profile-'));
  let failed = false;
  try {
    await visit(server, profile, async (page, state) => {
      assert.equal(state.persistent, true, 'the browser gave the page persistent storage');
      assert.equal(state.visits, 1);

      // Three changes in one go cost one write.
      const before = state.started;
      await page.eval('Module._storage_page_change(), Module._storage_page_change(), ' +
                      'Module._storage_page_change()');
      const after = await page.waitFor(idle + ' && storageState.changes === 3 && storageState.started > ' +
                                       before + ' && storageState');
      assert.equal(after.started, before + 1, 'one write for three changes');

      // Hidden: the page saves and its write begins in the same turn, without waiting for a timer.
      const hidden = await page.eval(`(() => {
        const before = Module._storage_page_writes_started();
        Module._storage_page_change();
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
        return { before, after: Module._storage_page_writes_started() };
      })()`);
      assert.equal(hidden.after, hidden.before + 1, 'the write began before the event handler returned');
      const written = await page.waitFor(idle + ' && storageState.hidden === 1 && storageState');
      assert.equal(written.started, hidden.before + 1, 'the change and the save went in that one write');
    });

    await visit(server, profile, async (page, state) => {
      assert.deepEqual({ visits: state.visits, changes: state.changes }, { visits: 2, changes: 4 },
                       'a new visit finds everything kept');
      // Closing the browser hides the page once more; whether that save made it out first is up to the
      // browser, the one before it must have.
      assert.ok(state.hidden >= 1, 'the save made when the page was hidden was kept');
    });
  } catch (error) {
    failed = true;
    console.error(error.stack || error);
  } finally {
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(failed ? '0 passed, 1 failed' : '1 passed, 0 failed');
  process.exit(failed ? 1 : 0);
}

main();
