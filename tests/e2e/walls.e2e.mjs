// The web view's walls, seen from a page that a hostile search result and
// hostile script try to get out of: markup from the service stays text, and
// navigation, new windows, inline and outside scripts, outside requests and
// outside images are all refused. Every refused request would have gone to
// the fake server, which records everything it receives.
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { chorusChart, startFakeServices } from './fake_services.mjs';
import { eventually, openApp } from './harness.mjs';
import { byText, emptyLibrary, navigate, texts } from './pages.mjs';

const appPage = 'brevanta://app/index.html';

/** Runs `body` in the page and answers what its promise settles to, as text. */
const settle = (driver, body, ...args) =>
  driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     Promise.resolve().then(() => (${body})(...[...arguments].slice(0, -1))).then((v) => done('ok ' + v), (e) => done('refused ' + e));`,
    ...args,
  );

/** A real pointer click on the text's first character. */
async function clickText(driver, element) {
  const { x, y } = await driver.executeScript(
    'const r = arguments[0].getClientRects()[0]; return { x: Math.round(r.left + 4), y: Math.round(r.top + r.height / 2) };',
    element,
  );
  await driver.actions().move({ x, y, origin: 'viewport' }).click().perform();
}

export const tests = {
  async 'hostile text and script cannot run, navigate, open windows or reach out'() {
    const fake = await startFakeServices();
    const evil = (path) => `${fake.origin}/evil/${path}`;
    const hostile = {
      name: `<img src=x onerror="window.__brevantaPwned=1"><a href="${evil('name-link')}">link</a>`,
      artist: `<script>window.__brevantaPwned=2</script><img src="${evil('artist-img')}">`,
      charter: `<a href="${evil('charter-link')}" target="_blank">charter</a><iframe src="${evil('frame')}"></iframe>`,
    };
    fake.chorus([chorusChart({ md5: 'e'.repeat(32), chartId: 66, ...hostile, diff_guitar: 1 })]);
    const lib = emptyLibrary('walls');
    const app = await openApp({ XDG_CONFIG_HOME: lib.configHome, ...fake.env });
    try {
      const { driver } = app;
      await navigate(driver, 'Download');
      const field = await eventually(() => driver.findElement(By.css('input.search')), 'the search field');
      await field.sendKeys('evil', Key.ENTER);
      const title = await byText(driver, '.chart-title', hostile.name);
      assert.equal(await driver.executeScript("return document.querySelector('.chart-artist').textContent"), `${hostile.artist}, charted by ${hostile.charter}`);

      // Markup is text: no element was made from it, and clicking it only selects the row.
      const made = "return document.querySelectorAll('main img, main a, main iframe, main script, aside img, aside a, aside iframe').length";
      assert.equal(await driver.executeScript(made), 0);
      await clickText(driver, title);
      await byText(driver, '.chart-row.selected .chart-title', hostile.name);
      await clickText(driver, await driver.findElement(By.css('.chart-row.selected .chart-artist .dim')));
      await clickText(driver, await byText(driver, 'aside .detail-title', hostile.name));
      assert.equal(await driver.executeScript(made), 0);
      assert.equal(await driver.executeScript('return window.__brevantaPwned ?? null'), null);

      // Script run in the page cannot leave it either.
      const handles = await driver.getAllWindowHandles();
      await driver.executeScript('location.href = arguments[0]', evil('navigate'));
      await driver.executeScript('window.open(arguments[0], "_blank")', evil('window-open'));
      await driver.executeScript(
        "const a = document.createElement('a'); a.href = arguments[0]; a.target = '_blank'; document.body.append(a); a.click(); a.remove();",
        evil('blank-link'),
      );
      const inline = await driver.executeScript(
        "const s = document.createElement('script'); s.textContent = 'window.__inlineRan = 1'; document.body.append(s); return window.__inlineRan ?? null;",
      );
      assert.equal(inline, null, 'an inline script ran');
      await driver.executeScript(
        "const s = document.createElement('script'); s.src = arguments[0]; document.body.append(s);" +
          "const i = document.createElement('img'); i.src = arguments[1]; document.body.append(i);" +
          "const f = document.createElement('iframe'); f.src = arguments[2]; document.body.append(f);",
        evil('script.js'),
        evil('image.png'),
        evil('iframe'),
      );
      assert.match(await settle(driver, '(url) => fetch(url)', evil('fetch')), /^refused /);
      assert.match(await settle(driver, '(url) => new Promise((ok, bad) => { const x = new XMLHttpRequest(); x.onload = ok; x.onerror = () => bad("blocked"); x.open("GET", url); x.send(); })', evil('xhr')), /^refused /);

      // Still the application page in its only window, and the bridge still answers it.
      assert.equal(await driver.getCurrentUrl(), appPage);
      assert.deepEqual(await driver.getAllWindowHandles(), handles);
      const reply = await settle(
        driver,
        "() => window.webkit.messageHandlers.brevanta.postMessage(JSON.stringify({ cmd: 'get_settings', args: {} }))",
      );
      assert.equal(JSON.parse(reply.slice(3)).result.libraryPaths[0], lib.songs);
      assert.deepEqual(await texts(driver, '.chart-row.selected .chart-title'), [hostile.name]);
      assert.equal(await driver.executeScript('return window.__brevantaPwned ?? null'), null);

      // Nothing reached the server; a refused request would have been there by
      // the time the bridge answered, but give late loads a moment as well.
      await new Promise((r) => setTimeout(r, 1000));
      assert.deepEqual(fake.seen('/evil/').map((r) => r.path), []);
      assert.equal(await driver.getCurrentUrl(), appPage);
    } finally {
      await app.close();
      await fake.close();
    }
  },
};
