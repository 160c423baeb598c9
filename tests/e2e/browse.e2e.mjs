// Downloading from the two chart services in the real window, against fake
// services on 127.0.0.1: search, download through the queue, watch the
// downloads panel finish, and find the songs in the library.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { chartText, chorusChart, packSng, songIni, startFakeServices, zipStored } from './fake_services.mjs';
import { eventually, openApp } from './harness.mjs';
import { byText, chooseSource, downloadItems, emptyLibrary, libraryTitles, navigate, shoot, texts } from './pages.mjs';

const md5 = '0123456789abcdef0123456789abcdef';

/** The row of a search result by its title, and the button in its action cell. */
async function downloadButtonOf(driver, title) {
  const row = await eventually(
    () =>
      driver.executeScript(
        "return [...document.querySelectorAll('.chart-row')].find((r) => r.querySelector('.chart-title').textContent === arguments[0]) ?? null",
        title,
      ),
    `the result ${title}`,
  );
  return row.findElement(By.css('.action-cell button'));
}

async function search(driver, text) {
  const field = await eventually(() => driver.findElement(By.css('input.search')), 'the search field');
  await field.sendKeys(text, Key.ENTER);
}

export const tests = {
  async 'a Chorus Encore chart and a RhythmVerse file are downloaded into the library'() {
    const fake = await startFakeServices();
    fake.chorus(
      [
        chorusChart({ md5, chartId: 7, name: 'Encore Song', artist: 'Loopback Band', charter: 'Tester', song_length: 123000, diff_guitar: 3 }),
        chorusChart({ md5: 'f'.repeat(32), chartId: 8, name: 'Other Song', artist: 'Someone', diff_drums: 2, hasVideoBackground: true }),
      ],
      {
        [md5]: packSng({ name: 'Encore Song', artist: 'Loopback Band', charter: 'Tester', diff_guitar: 3 }, [
          { name: 'notes.chart', data: chartText('encore') },
        ]),
      },
    );
    fake.rhythmverse(
      [
        {
          data: { title: 'Verse Song', artist: 'Verse Artist', genre: 'Rock', year: '1999', song_length: 185 },
          file: { file_id: 'rv-1', file_name: 'verse.zip', download_url: '/download_file/rv-1', diff_guitar: 2, size: 4096, author: { name: 'Rv Charter' } },
        },
      ],
      {
        '/download_file/rv-1': zipStored([
          { name: 'Verse Song/', data: '' },
          { name: 'Verse Song/song.ini', data: songIni({ name: 'Verse Song', artist: 'Verse Artist', charter: 'Rv Charter' }) },
          { name: 'Verse Song/notes.chart', data: chartText('verse') },
        ]),
      },
    );
    const lib = emptyLibrary('browse');
    const app = await openApp({ XDG_CONFIG_HOME: lib.configHome, ...fake.env });
    try {
      const { driver } = app;
      await navigate(driver, 'Download');
      await search(driver, '  loopback ');
      await eventually(async () => (await texts(driver, '.chart-title')).length === 2, 'two search results');
      const sent = JSON.parse(fake.seen('/chorus-api/search')[0].body);
      assert.equal(sent.search, 'loopback');
      assert.equal(sent.page, 1);
      assert.deepEqual(await texts(driver, '.chart-title'), ['Encore Song', 'Other Song']);
      await shoot(driver, 'browse-chorus');

      await (await downloadButtonOf(driver, 'Encore Song')).click();
      await eventually(
        async () => (await downloadItems(driver)).join() === 'Loopback Band - Encore Song: Done',
        'the finished download in the panel',
        20000,
      );
      await byText(driver, '.chart-row .action-cell .accent', '✓ In library');
      await shoot(driver, 'downloads-panel');
      assert.deepEqual(
        fake.seen('/chorus-files/').map((r) => r.path),
        [`/chorus-files/${md5}.sng`],
      );
      assert.ok(existsSync(join(lib.songs, 'Loopback Band - Encore Song (Tester).sng')));
      const records = JSON.parse(readFileSync(join(lib.configDir, 'downloads.json'), 'utf8'));
      assert.deepEqual(records.map((r) => [r.md5, r.source]), [[md5, 'chorus']]);

      // RhythmVerse: a file on the site itself, unpacked into the library.
      await chooseSource(driver, 'RhythmVerse');
      await search(driver, 'verse');
      await eventually(async () => (await texts(driver, '.chart-title')).join() === 'Verse Song', 'the RhythmVerse result');
      const [form] = fake.seen('/rhythmverse/api/yarg/songfiles/search/live');
      assert.equal(new URLSearchParams(form.body.toString()).get('text'), 'verse');
      await shoot(driver, 'browse-rhythmverse');
      await (await downloadButtonOf(driver, 'Verse Song')).click();
      await eventually(
        async () => (await downloadItems(driver)).includes('Verse Artist - Verse Song: Done'),
        'the RhythmVerse download to finish',
        20000,
      );
      assert.ok(existsSync(join(lib.songs, 'verse', 'Verse Song', 'notes.chart')));

      await navigate(driver, 'Library');
      await eventually(
        async () => (await libraryTitles(driver)).join() === 'Encore Song,Verse Song',
        'both downloaded songs in the library',
      );
      const badge = await driver.findElement(By.xpath("//nav//button[contains(., 'Library')]//span[@class='badge']"));
      assert.equal(await badge.getText(), '2');
      await shoot(driver, 'library-downloaded');
    } finally {
      await app.close();
      await fake.close();
    }
  },
};
