// What the flow tests share: a private config folder naming empty library
// folders, and finding things on the page.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { eventually, saveScreenshot } from './harness.mjs';

/** A temporary root with config/com.brevanta.app/settings.json naming root/Songs. */
export function emptyLibrary(prefix) {
  const root = mkdtempSync(join(tmpdir(), `brevanta-${prefix}-`));
  const songs = join(root, 'Songs');
  const configHome = join(root, 'config');
  const configDir = join(configHome, 'com.brevanta.app');
  mkdirSync(songs);
  mkdirSync(configDir, { recursive: true });
  writeFileSync(
    join(configDir, 'settings.json'),
    JSON.stringify({ libraryPaths: [songs], downloadPath: null, previewVolume: 1 }, null, 2),
  );
  return { root, songs, configHome, configDir };
}

/** The first element matching `css` whose trimmed text is `text`, once there is one. */
export const byText = (driver, css, text, timeoutMs) =>
  eventually(
    () =>
      driver.executeScript(
        'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null',
        css,
        text,
      ),
    `${css} reading ${text}`,
    timeoutMs,
  );

export const texts = (driver, css) =>
  driver.executeScript('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())', css);

/** Clicks a sidebar entry by its label. */
export async function navigate(driver, label) {
  // A closing dialog or a notice may still cover the entry for a moment.
  await eventually(async () => {
    const item = await driver.findElement(By.xpath(`//nav//button[.//span[@class='nav-label' and normalize-space(.)='${label}']]`));
    await item.click();
    return true;
  }, `the ${label} entry`);
}

/** Picks a browse source from the selector at the top of the download view. */
export async function chooseSource(driver, label) {
  await (await eventually(() => driver.findElement(By.css('.source-button')), 'the source selector')).click();
  // Items start with an icon whose letter is text too, so only their own text counts.
  const item = await eventually(
    () => driver.findElement(By.xpath(`//div[@class='source-menu']/button[normalize-space(text())='${label}']`)),
    `the ${label} item`,
  );
  await item.click();
  await eventually(
    async () => (await driver.findElement(By.css('.source-button strong')).getText()) === label,
    `the ${label} source`,
  );
}

/** Waits for two painted frames, so the picture shows what the DOM already says. */
export async function shoot(driver, name) {
  await driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
  );
  return saveScreenshot(driver, name);
}

/** The downloads panel's items as "label: status". */
export const downloadItems = (driver) =>
  driver.executeScript(
    "return [...document.querySelectorAll('.download-item')].map((i) => i.querySelector('.download-label').textContent + ': ' + i.querySelector('.download-status').textContent)",
  );

/** The titles of the library table's rows, sorted. */
export const libraryTitles = (driver) =>
  driver.executeScript(
    "return [...document.querySelectorAll('.song-row')].map((r) => r.querySelector('[role=cell]').textContent).sort()",
  );
