// `brevanta --demo`: the window opens on the generated library with its
// setlists, and the three views used in the README are captured. With
// BREVANTA_UPDATE_SCREENSHOTS=1 the captures also replace docs/screenshots/.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { By } from 'selenium-webdriver';
import { eventually, openApp, saveScreenshot } from './harness.mjs';
import { byText } from './pages.mjs';
import { decodePng, distinctColours } from './png.mjs';

const screenshots = resolve(import.meta.dirname, '../../docs/screenshots');

/** After two painted frames, so the capture shows what the DOM already says; checked to be no blank window. */
async function capture(driver, name) {
  await driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
  );
  const file = await saveScreenshot(driver, `demo-${name}`);
  const colours = distinctColours(decodePng(readFileSync(file)));
  assert.ok(colours > 200, `${name}: only ${colours} colours, the window looks blank`);
  if (process.env.BREVANTA_UPDATE_SCREENSHOTS === '1') {
    mkdirSync(screenshots, { recursive: true });
    copyFileSync(file, join(screenshots, `${name}.png`));
  }
}

export const tests = {
  async 'the demo library, its setlists and settings'() {
    // The demo folder goes into this runtime folder; the driver ends the app
    // without letting it clean up, so the test removes it.
    const runtime = mkdtempSync(join(tmpdir(), 'brevanta-demo-e2e-'));
    const app = await openApp({ XDG_RUNTIME_DIR: runtime }, ['--demo']);
    try {
      const { driver } = app;
      // The demo comes with its library already scanned: no rescan needed.
      const count = await eventually(() => driver.findElement(By.css('.song-count')), 'the song count');
      await eventually(async () => (await count.getText()) === '9 / 9 songs', 'nine demo songs');

      await (await byText(driver, '.song-row [role=cell]', 'Neon Highway')).click();
      const detail = await driver.findElement(By.css('.song-detail'));
      await eventually(async () => (await detail.findElement(By.css('.detail-title')).getText()) === 'Neon Highway', 'details');
      await eventually(
        () => driver.executeScript("return document.querySelector('.song-detail .art-box img')?.src.startsWith('data:image/png;base64,') && document.querySelector('.song-detail .art-box img').complete"),
        'the album art',
      );
      await capture(driver, 'library');
      const made = readdirSync(runtime).filter((name) => name.startsWith('brevanta-demo-'));
      assert.equal(made.length, 1, 'one demo folder in the runtime folder');
      // The user's own config folder is left alone.
      assert.deepEqual(readdirSync(join(app.home, 'config')), []);

      await (await byText(driver, '.setlist-name', 'Guitar Workout')).click();
      await eventually(() => driver.findElement(By.xpath("//h1[normalize-space(.)='Guitar Workout']")), 'the dynamic setlist');
      assert.match(await driver.findElement(By.css('.setlist-summary')).getText(), /Dynamic\s*4 songs/);
      // A package song: its art is the package's DXT texture, converted.
      await (await byText(driver, '.setlist-row .setlist-title', 'Rust Belt Anthem')).click();
      await eventually(
        async () => (await driver.findElement(By.css('.song-detail .detail-title')).getText()) === 'Rust Belt Anthem',
        'the package song in the detail panel',
      );
      await eventually(
        () => driver.executeScript("const img = document.querySelector('.song-detail .art-box img'); return img?.src.startsWith('data:image/png;base64,') && img.complete && img.naturalWidth === 256"),
        'the package album art',
      );
      await capture(driver, 'setlists');

      await (await eventually(() => driver.findElement(By.xpath("//nav//button[contains(., 'Settings')]")), 'Settings')).click();
      const folders = await eventually(
        () => driver.executeScript("return document.body.textContent.includes('Demo Songs') ? true : null"),
        'the demo library folder in the settings',
      );
      assert.ok(folders);
      await capture(driver, 'settings');
    } finally {
      await app.close();
      rmSync(runtime, { recursive: true, force: true });
    }
  },
};
