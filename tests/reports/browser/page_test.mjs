// The HTML report's page in Debian's headless Chromium: the enlarged picture, the sidebar's
// drag handle and the menu links. The page comes from the report itself (report_page_fixture).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (error) {
  throw new Error(`playwright-core is missing: run "npm ci" in ${import.meta.dirname ?? 'tests/reports/browser'} ` +
                  `(scripts/test.sh does): ${error.message}`);
}

const fixture = process.env.REPORT_PAGE_FIXTURE;
let work;
let context;
let pageUrl;

before(async () => {
  assert.ok(fixture, 'REPORT_PAGE_FIXTURE names the page fixture program');
  work = mkdtempSync(path.join(tmpdir(), 'report-page-'));
  const site = path.join(work, 'site');
  execFileSync(fixture, [site], { stdio: ['ignore', 'ignore', 'inherit'] });
  pageUrl = pathToFileURL(path.join(site, 'index.html')).href;
  // A fresh profile, and no traffic to anywhere.
  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1200, height: 800 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run',
           '--host-resolver-rules=MAP * ~NOTFOUND'],
  });
});

after(async () => {
  await context?.close();
  if (work)
    rmSync(work, { recursive: true, force: true });
});

async function openPage() {
  const page = await context.newPage();
  await page.goto(pageUrl);
  return page;
}

const overlayDisplay = (page) =>
  page.evaluate(() => getComputedStyle(document.getElementById('modal-overlay')).display);
const scrollY = (page) => page.evaluate(() => window.scrollY);

async function wheelAndSettle(page, dy) {
  await page.mouse.move(900, 400);
  await page.mouse.wheel(0, dy);
  await page.waitForTimeout(400);
}

test('clicking a picture enlarges it over the page and locks scrolling until the overlay is clicked', async () => {
  const page = await openPage();
  const picture = page.locator('#no-004 .image-container img');
  await picture.scrollIntoViewIfNeeded();
  const src = await picture.getAttribute('src');
  assert.equal(src, './history/004_20250314093005.png');
  assert.equal(await overlayDisplay(page), 'none');

  await picture.click();
  assert.equal(await overlayDisplay(page), 'flex');
  assert.equal(await page.locator('#modal-image').getAttribute('src'), src);
  await page.waitForFunction(() => document.getElementById('modal-image').naturalWidth > 0);
  assert.equal(await page.evaluate(() => document.body.style.overflow), 'hidden');
  const locked = await scrollY(page);
  await wheelAndSettle(page, 800);
  assert.equal(await scrollY(page), locked, 'the page does not scroll under the overlay');

  // The enlarged picture itself does not close the overlay.
  await page.locator('#modal-image').click();
  assert.equal(await overlayDisplay(page), 'flex');

  // Anywhere else on the overlay does.
  await page.mouse.click(5, 5);
  assert.equal(await overlayDisplay(page), 'none');
  assert.equal(await page.evaluate(() => document.body.style.overflow), '');
  assert.equal(await page.locator('#modal-image').getAttribute('src'), '');
  await wheelAndSettle(page, 800);
  assert.ok((await scrollY(page)) > locked, 'the page scrolls again');
  await page.close();
});

test('dragging the sidebar edge resizes the sidebar between 120 and 500 px', async () => {
  const page = await openPage();
  const width = () => page.evaluate(() => document.getElementById('sideWrap').getBoundingClientRect().width);
  const wrap = await page.locator('#sideWrap').boundingBox();
  const handle = await page.locator('#resizer').boundingBox();
  assert.equal(wrap.width, 200);

  const y = handle.y + 200;
  await page.mouse.move(handle.x + handle.width / 2, y);
  await page.mouse.down();
  await page.mouse.move(wrap.x + 350, y, { steps: 5 });
  assert.equal(await width(), 350);
  await page.mouse.move(wrap.x + 40, y, { steps: 5 });
  assert.equal(await width(), 120);
  await page.mouse.move(wrap.x + 900, y, { steps: 5 });
  assert.equal(await width(), 500);
  await page.mouse.move(wrap.x + 260, y, { steps: 5 });
  assert.equal(await width(), 260);
  await page.mouse.up();

  // After the release moving the pointer changes nothing.
  await page.mouse.move(wrap.x + 420, y, { steps: 5 });
  assert.equal(await width(), 260);
  await page.close();
});

test('a menu link scrolls its row to the top of the window', async () => {
  const page = await openPage();
  assert.equal(await scrollY(page), 0);
  await page.locator('.sidebar a[href="#no-020"]').click();
  // Smooth scrolling: wait until the row has arrived at its scroll margin.
  await page.waitForFunction(
    () => Math.abs(document.getElementById('no-020').getBoundingClientRect().top - 20) < 1.5,
    null, { timeout: 5000 });
  assert.equal(await page.evaluate(() => location.hash), '#no-020');
  assert.ok((await scrollY(page)) > 0);
  await page.close();
});
