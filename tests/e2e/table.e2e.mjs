// The virtualised table in the real window: wherever it is scrolled, grouped
// or searched, the page holds only the rows in view plus the overscan.
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { eventually, openApp, saveScreenshot } from './harness.mjs';
import { writeLibrary } from './song_library.mjs';

const overscan = 14;
const smallestRow = 26;

/** Scrolls the table body, waits two frames, and returns the rows built and the most allowed. */
const rowsAt = (driver, fraction) =>
  driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const body = document.querySelector('.table-body');
     body.scrollTop = (body.scrollHeight - body.clientHeight) * arguments[0];
     requestAnimationFrame(() => requestAnimationFrame(() => done({
       built: body.querySelectorAll('.table-rows > [role=row]').length,
       allowed: Math.ceil(body.clientHeight / arguments[1]) + 1 + 2 * arguments[2],
       total: body.scrollHeight,
     })));`,
    fraction,
    smallestRow,
    overscan,
  );

async function checkScrolling(driver, what) {
  for (const fraction of [0, 0.37, 0.5, 0.93, 1]) {
    const { built, allowed } = await rowsAt(driver, fraction);
    assert.ok(built > 0, `${what}: rows at ${fraction}`);
    assert.ok(built <= allowed, `${what}: ${built} rows built at ${fraction}, at most ${allowed} allowed`);
  }
}

export const tests = {
  async 'scrolling 20,000 songs builds only the rows in view plus overscan'() {
    const configHome = join(mkdtempSync(join(tmpdir(), 'brevanta-table-')), 'config');
    writeLibrary(join(configHome, 'com.brevanta.app'), 20000);
    const app = await openApp({ XDG_CONFIG_HOME: configHome });
    try {
      const { driver } = app;
      await eventually(() => driver.findElements(By.css('.song-row')).then((r) => r.length > 0), 'the first rows');
      await checkScrolling(driver, 'plain');

      const groupBy = await driver.findElement(By.xpath("//label[contains(., 'Group by')]/select"));
      await groupBy.sendKeys('Artist');
      await eventually(() => driver.findElements(By.css('.group-row')).then((r) => r.length > 0), 'group rows');
      await checkScrolling(driver, 'grouped by artist');
      await saveScreenshot(driver, 'table-grouped');

      await driver.findElement(By.css('input[aria-label="Search"]')).sendKeys('storm');
      await eventually(
        () => driver.executeScript("return document.querySelector('.table-body').scrollHeight < arguments[0]", 20000 * 26),
        'the search to narrow the table',
      );
      await checkScrolling(driver, 'searched and grouped');
    } finally {
      await app.close();
    }
  },
};
