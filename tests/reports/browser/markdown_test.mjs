// The Markdown report rendered by Debian's cmark-gfm (CommonMark, raw HTML let through, as the
// most permissive wiki would) and shown in Debian's headless Chromium: every caption reads
// exactly as written, none becomes markup or script, and every picture loads. The document comes
// from the report itself (report_files_fixture); one browser serves every case.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (error) {
  throw new Error(`playwright-core is missing: run "npm ci" in tests/reports/browser ` +
                  `(scripts/test.sh does): ${error.message}`);
}

// Captions that Markdown or HTML would take as markup, and plain ones beside them.
const CAPTIONS = [
  'OK',
  '**bold** and *em*',
  '<img src=x onerror=alert(1)>',
  '<script>window.pwned = 1</script>',
  '<a href="javascript:alert(1)">click</a>',
  '<!-- comment --> after',
  '[link](http://example.com/)',
  '![image](x.png)',
  '__under__ _score_',
  '`code` ``more``',
  '# hash #',
  '> quote',
  '1. item',
  '2) item',
  '- item',
  '+ item',
  '* star',
  'back\\slash\\',
  '&amp; &lt; &#65; &copy;',
  '~~strike~~ | a | b |',
  '$x^2$',
  'ファイル (F)  保存 (S)',
  '=',
  '***',
  '\\*already\\* escaped',
  'end with #',
  'end with \\',
];
const seq = (n) => String(n).padStart(3, '0');

const ENCODED_FOLDER = '画像 (コピー) #1%';

const fixture = process.env.REPORT_FILES_FIXTURE;
let work;
let site;
let encoded_site;
let context;

// The folder's history_report.md as cmark-gfm renders it, into rendered.html beside it.
function render(folder) {
  const body = execFileSync('cmark-gfm', ['--unsafe', '-e', 'table', '-e', 'strikethrough',
                                          path.join(folder, 'history_report.md')], { encoding: 'utf8' });
  writeFileSync(path.join(folder, 'rendered.html'),
                `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>${body}</body></html>`);
}

before(async () => {
  assert.ok(fixture, 'REPORT_FILES_FIXTURE names the fixture program');
  work = mkdtempSync(path.join(tmpdir(), 'report-markdown-'));
  site = path.join(work, 'site');
  mkdirSync(path.join(site, 'history'), { recursive: true });
  const lines = CAPTIONS.map((caption, i) => `${seq(i + 1)}\tL-Click\t${caption}\n`);
  writeFileSync(path.join(site, 'history', 'history.txt'), lines.join(''));
  execFileSync(fixture, [site, 'markdown'], { stdio: ['ignore', 'ignore', 'inherit'] });
  render(site);
  // Record images are named by digits alone, but a history folder's name can need
  // percent-encoding in a link: one record in such a folder.
  encoded_site = path.join(work, 'encoded');
  mkdirSync(path.join(encoded_site, ENCODED_FOLDER), { recursive: true });
  writeFileSync(path.join(encoded_site, ENCODED_FOLDER, 'history.txt'), '001\tL-Click\tOK\n');
  execFileSync(fixture, [encoded_site, `--history=${ENCODED_FOLDER}`, 'markdown'],
               { stdio: ['ignore', 'ignore', 'inherit'] });
  render(encoded_site);
  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath: '/usr/bin/chromium',
    headless: true,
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

test('every caption reads exactly, no markup and no script come of it, every picture loads', async () => {
  const page = await context.newPage();
  const dialogs = [];
  page.on('dialog', async (dialog) => {
    dialogs.push(dialog.message());
    await dialog.dismiss();
  });
  await page.goto(pathToFileURL(path.join(site, 'rendered.html')).href);
  await page.waitForFunction(() => [...document.images].every((img) => img.complete));

  const headings = await page.locator('h2').allTextContents();
  // A heading's trailing blanks and closing hashes are not its text; the captions have neither.
  assert.deepEqual(headings, CAPTIONS.map((caption, i) => `${seq(i + 1)}  L-Click  ${caption}`));
  assert.equal(await page.locator('h1').textContent(), '履歴表示');

  const tags = await page.evaluate(() => [...new Set([...document.body.querySelectorAll('*')]
    .map((element) => element.tagName))].sort());
  assert.deepEqual(tags, ['H1', 'H2', 'IMG', 'P']);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  assert.deepEqual(dialogs, []);

  const images = await page.evaluate(() => [...document.images].map((img) => ({
    src: img.getAttribute('src'), alt: img.alt, width: img.naturalWidth, height: img.naturalHeight,
  })));
  assert.equal(images.length, CAPTIONS.length);
  images.forEach((image, i) => {
    const n = i + 1;
    assert.equal(image.alt, `履歴画像 ${seq(n)}`);
    assert.equal(image.src, `history/${seq(n)}_20250314093005.png`);
    assert.deepEqual([image.width, image.height], [80 * (n % 5 + 1), 30 * (n % 4 + 1)], image.src);
  });
  await page.close();
});

test('a picture in a folder whose name needs percent-encoding loads', async () => {
  const page = await context.newPage();
  await page.goto(pathToFileURL(path.join(encoded_site, 'rendered.html')).href);
  await page.waitForFunction(() => [...document.images].every((img) => img.complete));
  const images = await page.evaluate(() => [...document.images].map((img) => ({
    src: img.getAttribute('src'), width: img.naturalWidth, height: img.naturalHeight,
  })));
  assert.deepEqual(images, [{
    src: '%E7%94%BB%E5%83%8F%20%28%E3%82%B3%E3%83%94%E3%83%BC%29%20%231%25/001_20250314093005.png',
    width: 160,
    height: 60,
  }]);
  await page.close();
});
