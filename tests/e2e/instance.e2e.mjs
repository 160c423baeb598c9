// One window per config folder: a second launch on the same folder hands over
// to the open window and ends, so two copies never overwrite each other's state.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { binary, eventually, openApp } from './harness.mjs';
import { navigate } from './pages.mjs';

function launch(env) {
  return new Promise((done) => {
    const child = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      done({ code, signal, stderr });
    });
  });
}

export const tests = {
  async 'a second launch on the same config folder raises the open window and ends'() {
    const app = await openApp();
    try {
      const { driver, home } = app;
      await eventually(async () => (await driver.getTitle()) === 'Brevanta', 'the first window');
      const second = await launch({ ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'config') });
      assert.equal(second.signal, null, `the second launch kept running: ${second.stderr}`);
      assert.equal(second.code, 0, second.stderr);
      assert.match(second.stderr, /already open for .*com\.brevanta\.app; brought its window to the front/);
      // The first window goes on answering.
      await navigate(driver, 'Settings');
      await eventually(() => driver.findElement({ css: "input[aria-label='Preview volume']" }), 'the settings view');
    } finally {
      await app.close();
    }
  },
};
