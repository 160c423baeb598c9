// The window's settings screen reaches the native side and the file on disk.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { eventually, openApp, saveScreenshot } from './harness.mjs';
import { decodePng, distinctColours } from './png.mjs';

export const tests = {
  async 'changing the preview volume in the window writes settings.json'() {
    const app = await openApp();
    try {
      const { driver, configDir } = app;
      assert.equal(await driver.getTitle(), 'Brevanta');
      const settingsButton = await eventually(
        () => driver.findElement(By.xpath("//button[normalize-space(.)='Settings' or contains(., 'Settings')]")),
        'the Settings button',
      );
      await settingsButton.click();
      const slider = await eventually(
        () => driver.findElement(By.css("input[type='range'][aria-label='Preview volume']")),
        'the volume slider',
      );
      assert.equal(await slider.getAttribute('value'), '100');
      await slider.sendKeys(Key.ARROW_LEFT, Key.ARROW_LEFT, Key.ARROW_LEFT);
      const file = join(configDir, 'settings.json');
      const text = await eventually(() => {
        if (!existsSync(file)) return null;
        const t = readFileSync(file, 'utf8');
        return t.includes('"previewVolume": 0.97') ? t : null;
      }, 'settings.json with the new volume');
      assert.equal(
        text,
        '{\n  "libraryPaths": [],\n  "downloadPath": null,\n  "previewVolume": 0.97\n}',
      );
      const shot = await saveScreenshot(driver, 'settings');
      const png = decodePng(readFileSync(shot));
      assert.ok(png.width >= 940 && png.height >= 600, `window of ${png.width}x${png.height}`);
      assert.ok(distinctColours(png) > 50, 'the screenshot shows a drawn window, not a blank one');
    } finally {
      await app.close();
    }
  },
};
