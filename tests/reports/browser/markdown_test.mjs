// The Markdown report rendered by Debian's cmark-gfm (CommonMark, raw HTML let through, as the
// most permissive wiki would) and shown in Debian's headless Chromium: every caption reads
// exactly as written, none becomes markup or script, and every picture loads. The document comes
// from the report itself (report_files_fixture); one browser serves every case.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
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

const fixture = process.env.REPORT_FILES_FIXTURE;
let work;
let site;
let context;

before(async () => {
  assert.ok(fixture, 'REPORT_FILES_FIXTURE names the fixture program');
  work = mkdtempSync(path.join(tmpdir(), 'report-markdown-'));
  site = path.join(work, 'site');
  mkdirSync(path.join(site, 'history'), { recursive: true });
  const lines = CAPTIONS.map((caption, i) => `${seq(i + 1)}\tL-Click\t${caption}\n`);
  writeFileSync(path.join(site, 'history', 'history.txt'), lines.join(''));
  // Pictures first; then record 2's is renamed to a name that needs percent-encoding.
  execFileSync(fixture, [site, 'markdown'], { stdio: ['ignore', 'ignore', 'inherit'] });
  const second = readdirSync(path.join(site, 'history')).find((name) => name.startsWith('002_'));
  renameSync(path.join(site, 'history', second), path.join(site, 'history', '002_画像 (コピー) #1%.png'));
  execFileSync(fixture, [site, 'markdown'], { stdio: ['ignore', 'ignore', 'inherit'] });

  const body = execFileSync('cmark-gfm', ['--unsafe', '-e', 'table', '-e', 'strikethrough',
                                          path.join(site, 'history_report.md')], { encoding: 'utf8' });
  writeFileSync(path.join(site, 'rendered.html'),
                `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>${body}</body></html>`);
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
    assert.deepEqual([image.width, image.height], [80 * (n % 5 + 1), 30 * (n % 4 + 1)], image.src);
  });
  assert.equal(images[1].src, 'history/002_%E7%94%BB%E5%83%8F%20%28%E3%82%B3%E3%83%94%E3%83%BC%29%20%231%25.png');
  await page.close();
});
