// A setlist pack of the built-in catalog, downloaded from the catalog view:
// its Google Drive link goes to the fake Drive host, which first answers the
// confirmation page large files get, and the pack's songs reach the library.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { By } from 'selenium-webdriver';
import { chartText, songIni, startFakeServices, zipStored } from './fake_services.mjs';
import { eventually, openApp } from './harness.mjs';
import { byText, chooseSource, downloadItems, emptyLibrary, libraryTitles, navigate, shoot } from './pages.mjs';

/** The first official pack whose link names a Drive file, as the app ships it. */
function drivePack() {
  const catalog = JSON.parse(readFileSync(resolve(import.meta.dirname, '../../data/setlist-catalog.json'), 'utf8'));
  for (const entry of catalog.official) {
    const id = /drive\.google\.com\/file\/d\/([A-Za-z0-9_-]+)/.exec(entry.url)?.[1];
    if (id) return { name: entry.name, id };
  }
  throw new Error('no Drive file pack in the catalog');
}

const packSong = (folder, name) => [
  { name: `${folder}/song.ini`, data: songIni({ name, artist: 'Pack Artist', charter: 'Pack Charter' }) },
  { name: `${folder}/notes.chart`, data: chartText(name) },
];

export const tests = {
  async 'a catalog pack on Google Drive is downloaded and its songs join the library'() {
    const pack = drivePack();
    const fake = await startFakeServices();
    fake.driveFile(pack.id, zipStored([...packSong('First Song', 'Pack Song One'), ...packSong('Second Song', 'Pack Song Two')]));
    const lib = emptyLibrary('catalog');
    const app = await openApp({ XDG_CONFIG_HOME: lib.configHome, ...fake.env });
    try {
      const { driver } = app;
      await navigate(driver, 'Download');
      await chooseSource(driver, 'Official Setlists');
      await driver.findElement(By.css('.catalog input.search')).sendKeys(pack.name);
      const name = await byText(driver, '.pack-row .pack-name', pack.name);
      await shoot(driver, 'catalog');
      const row = await driver.executeScript("return arguments[0].closest('.pack-row')", name);
      const button = await row.findElement(By.css('.action-cell button'));
      assert.equal(await button.getText(), 'Download');
      await button.click();

      await eventually(
        async () => (await downloadItems(driver)).join() === `${pack.name}: Done`,
        'the pack download to finish',
        20000,
      );
      await eventually(async () => (await row.findElement(By.css('.action-cell')).getText()) === '✓ Done', 'the row marked done');
      await byText(driver, '.notice', `Added 2 song(s) from "${pack.name}"`);
      await shoot(driver, 'catalog-pack-downloaded');

      // The page first, then its form sent back with the cookie it set.
      const drive = fake.seen('/drive/');
      assert.deepEqual(
        drive.map((r) => [r.query.get('id'), r.query.get('confirm')]),
        [
          [pack.id, null],
          [pack.id, 't'],
        ],
      );
      assert.match(drive[1].headers.cookie ?? '', /drive_warn=yes/);
      assert.ok(drive.every((r) => r.headers['user-agent'] === 'Mozilla/5.0'));

      await navigate(driver, 'Library');
      await eventually(
        async () => (await libraryTitles(driver)).join() === 'Pack Song One,Pack Song Two',
        'the pack songs in the library',
      );
      const cached = JSON.parse(readFileSync(join(lib.configDir, 'library.json'), 'utf8'));
      assert.deepEqual(
        cached.map((song) => song.path).sort(),
        [join(lib.songs, pack.name, 'First Song'), join(lib.songs, pack.name, 'Second Song')],
      );
    } finally {
      await app.close();
      await fake.close();
    }
  },
};
