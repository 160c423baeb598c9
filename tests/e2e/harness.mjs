// Starts WebKitWebDriver for one test with its own config folder and opens a
// session on the real brevanta window.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Capabilities, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';

const root = resolve(import.meta.dirname, '../..');
export const binary = process.env.BREVANTA_BINARY ?? join(root, 'build/src/app/brevanta');
export const artefacts = process.env.BREVANTA_E2E_ARTEFACTS ?? join(root, 'build/e2e-artefacts');

function freePort() {
  return new Promise((ok, bad) => {
    const server = createServer();
    server.once('error', bad);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => ok(port));
    });
  });
}

async function waitForServer(url, tries = 100) {
  for (let i = 0; i < tries; i++) {
    try {
      const res = await fetch(`${url}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`WebKitWebDriver did not start at ${url}`);
}

// Returns { driver, configDir, close }; `extraArgs` follow --automation.
export async function openApp(extraEnv = {}, extraArgs = []) {
  const home = mkdtempSync(join(tmpdir(), 'brevanta-e2e-'));
  const configHome = join(home, 'config');
  mkdirSync(configHome);
  const port = await freePort();
  const server = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: configHome, ...extraEnv },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  const url = `http://127.0.0.1:${port}`;
  await waitForServer(url);
  const caps = new Capabilities();
  // Automation is off unless the flag is given.
  caps.set('webkitgtk:browserOptions', { binary, args: ['--automation', ...extraArgs] });
  // A plain W3C session: the app is no browser selenium knows by name.
  const driver = await WebDriver.createSession(new Executor(new HttpClient(url)), caps);
  const close = async () => {
    // Ending the session closes the app's only window, which the driver
    // then reports as missing; the app is gone either way.
    await driver.quit().catch(() => {});
    server.kill();
  };
  return { driver, home, configDir: join(configHome, 'com.brevanta.app'), close };
}

export async function saveScreenshot(driver, name) {
  mkdirSync(artefacts, { recursive: true });
  const png = await driver.takeScreenshot();
  const file = join(artefacts, `${name}.png`);
  writeFileSync(file, Buffer.from(png, 'base64'));
  return file;
}

export async function eventually(check, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what}: ${last}`);
}
