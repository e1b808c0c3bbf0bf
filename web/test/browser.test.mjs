// The playground in headless Chromium, driven by the accessible names and
// keys a person uses:  node web/test/browser.test.mjs SITE-DIR [SCREENSHOT]
// A program typed into the editor runs and prints; F9 and F5 stop in a
// called routine with its registers; F10 steps and steps over a call; an
// invalid line shows in "Diagnostics"; "Stop" ends an endless program; the
// listing and the TASM text are one click away; the Forth kernel answers;
// the page works offline once loaded; and it asks nothing of any origin
// but its own.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';
import { serveSite } from '../serve.mjs';

const [siteDir = 'build-web', screenshotPath] = process.argv.slice(2);

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* not this one */ }
  }
  throw new Error('chromium is not on PATH (scripts/install-deps.sh installs it)');
}

const byName = (name, role) => `::-p-aria([name="${name}"]${role ? `[role="${role}"]` : ''})`;

const server = await serveSite(siteDir, 0);
const origin = `http://127.0.0.1:${server.address().port}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qel-playground-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-dev-shm-usage',  // containers often have a small /dev/shm
  `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: findChromium(), args, headless: true, defaultViewport: { width: 1400, height: 1000 } });

const failures = [];
async function check(name, body) {
  try {
    await body();
    console.log(`ok   ${name}`);
  } catch (err) {
    failures.push(name);
    console.log(`FAIL ${name}\n     ${String(err.stack || err).split('\n').slice(0, 4).join('\n     ')}`);
  }
}

try {
  const page = await browser.newPage();
  const foreign = [];
  page.on('request', (req) => {
    const url = req.url();
    if (!url.startsWith(origin + '/') && !url.startsWith('data:')) foreign.push(url);
  });
  const errors = [];
  page.on('pageerror', (err) => errors.push(String(err)));

  const text = async (name, role) => (await page.waitForSelector(byName(name, role))).evaluate((e) => e.textContent);
  // Waits until the text of the element of that accessible name holds
  // `wanted` (a string, or a RegExp).
  async function waitFor(name, role, wanted, timeout = 10000) {
    const handle = await page.waitForSelector(byName(name, role));
    const source = wanted instanceof RegExp ? wanted.source : null;
    try {
      await page.waitForFunction((el, text, re) => (re ? new RegExp(re).test(el.textContent) : el.textContent.includes(text)),
        { timeout }, handle, String(wanted), source);
    } catch (err) {
      throw new Error(`"${name}" never showed ${wanted}; it shows: ${await handle.evaluate((e) => e.textContent)}`);
    }
  }
  const status = () => text('Status', 'status');
  async function typeProgram(source) {
    const editor = await page.waitForSelector(byName('Source', 'textbox'));
    await editor.click({ offset: { x: 20, y: 8 } });
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Control');
    await page.keyboard.press('Delete');
    await page.keyboard.type(source);
    const typed = await editor.evaluate((e) => e.cmView?.view.state.doc.toString() ?? e.innerText);
    assert.equal(typed.trim(), source.trim(), 'the editor holds the program typed');
  }
  async function goToLine(n) {
    await (await page.waitForSelector(byName('Source', 'textbox'))).click({ offset: { x: 20, y: 8 } });
    await page.keyboard.down('Control');
    await page.keyboard.press('Home');
    await page.keyboard.up('Control');
    for (let i = 1; i < n; i++) await page.keyboard.press('ArrowDown');
  }
  async function registers() {
    const table = await page.waitForSelector(byName('Registers', 'table'));
    return table.evaluate((t) => Object.fromEntries([...t.tBodies[0].rows].map((r) => [r.cells[0].textContent, r.cells[1].textContent])));
  }

  const began = Date.now();
  await page.goto(origin + '/', { waitUntil: 'load' });
  await waitFor('Status', 'status', 'ready');
  console.log(`the page was ready in ${Date.now() - began} ms`);

  // A routine called from line 3 adds r1 to r0; the program prints the sum
  // and exits with it.
  const program = 'r0=7\nr1=5\ncall @add\nprintdec\nexit\n:add\nr0=r0+r1\nret\n';

  await check('the kernel answers ": TWICE DUP + ; 21 TWICE ." with " 42 "', async () => {
    const input = await page.waitForSelector(byName('Forth input', 'textbox'));
    await page.waitForFunction(() => document.getElementById('forth-state').textContent.includes('waiting for input'));
    await input.type(': TWICE DUP + ; 21 TWICE .');
    await input.press('Enter');
    await waitFor('Forth output', 'log', ' 42 ');
    await input.type('5 TWICE TWICE .');
    await input.press('Enter');
    await waitFor('Forth output', 'log', ' 20 ');
  });

  await check('a program typed into the editor runs and prints', async () => {
    await typeProgram(program);
    await (await page.waitForSelector(byName('Run', 'button'))).click();
    await waitFor('Status', 'status', 'exited with status 12');
    assert.match(await text('Output', 'log'), / 12 /);
  });

  await check('F9 and F5 stop at a line in the called routine, with its registers and call stack', async () => {
    await goToLine(7);
    await page.keyboard.press('F9');
    await page.keyboard.press('F5');
    await waitFor('Status', 'status', 'stopped at line 7 (breakpoint)');
    const regs = await registers();
    assert.match(regs.r0, /^00000007/);
    assert.match(regs.r1, /^00000005/);
    assert.match(await text('Call stack', 'list'), /line 7 in add .*line 3 in the program \(the call\)/);
    if (screenshotPath) await page.screenshot({ path: screenshotPath });
  });

  await check('F10 steps a line, marking the register it changed', async () => {
    await page.keyboard.press('F10');
    await waitFor('Status', 'status', 'stopped at line 8 (step)');
    const regs = await registers();
    assert.equal(regs.r0, '0000000C (changed)');
    assert.equal(regs.r1, '00000005');
    await page.keyboard.press('F10');
    await waitFor('Status', 'status', 'stopped at line 4 (step)');
    await page.keyboard.press('F5');
    await waitFor('Status', 'status', 'exited with status 12');
  });

  await check('F10 steps over a call, F11 into one', async () => {
    await goToLine(7);
    await page.keyboard.press('F9');  // the breakpoint is gone again
    for (const [key, line] of [['F10', 1], ['F10', 2], ['F10', 3], ['F10', 4]]) {
      await page.keyboard.press(key);
      await waitFor('Status', 'status', `stopped at line ${line} `);
    }
    assert.match((await registers()).r0, /^0000000C/);
    await (await page.waitForSelector(byName('Stop', 'button'))).click();
    await waitFor('Status', 'status', 'stopped');
    for (const [key, line] of [['F11', 1], ['F11', 2], ['F11', 3], ['F11', 7]]) {
      await page.keyboard.press(key);
      await waitFor('Status', 'status', `stopped at line ${line} `);
    }
    await (await page.waitForSelector(byName('Continue', 'button'))).click();
    await waitFor('Status', 'status', 'exited with status 12');
  });

  await check('the listing and the TASM text are one click away', async () => {
    await (await page.waitForSelector(byName('Listing', 'DisclosureTriangle'))).click();
    assert.match(await text('Listing', 'region'), /110000 {2}0021000F 00000007 +r0=7/);
    await (await page.waitForSelector(byName('TASM', 'DisclosureTriangle'))).click();
    assert.match(await text('TASM', 'region'), /mov\s+ax,/i);
  });

  await check('an invalid line shows in "Diagnostics" with its line number, and the program is not run', async () => {
    await typeProgram('r0=1\nmvoe r0\nexit\n');
    await (await page.waitForSelector(byName('Run', 'button'))).click();
    await waitFor('Diagnostics', 'list', 'program.qel:2: error: invalid instruction');
    assert.match(await status(), /not run/);
    const diagnostics = await page.waitForSelector(byName('Diagnostics', 'list'));
    await (await diagnostics.$('button')).click();
    // The cursor is on the line the diagnostic names.
    assert.equal(await page.$eval('.cm-activeLine', (line) => line.textContent), 'mvoe r0');
  });

  await check('"Stop" ends an endless program, and the page stays responsive meanwhile', async () => {
    await typeProgram(':loop\nr0=0\nbz @loop\n');
    await (await page.waitForSelector(byName('Run', 'button'))).click();
    await waitFor('Status', 'status', 'running');
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await page.evaluate(() => 6 * 7), 42);  // the page answers while the VM runs
    await (await page.waitForSelector(byName('Stop', 'button'))).click();
    await waitFor('Status', 'status', /^stopped$/);
  });

  await check('every example of "Examples" runs and prints all it prints', async () => {
    const cases = [
      ['fib', /^exited with status 0$/, /^Fibonacci numbers below 1000: 1 {2}1 {2}2 {2}3 .* 987 \n$/],
      // The count-down ends with the bytes 01, 00 and FF (not UTF-8); the
      // message after them shows too.
      ['sample', /^exited with status 0 \(stack underflow\)$/, /^DCBA@.*\x01\x00\uFFFD\nstack underflow\n$/s],
      ['sum', /^exited with status 0$/, /^ 13B {2}315 \n$/],
      ['kernel', /^exited with status 0 \(end of input\)$/, /^ 42 $/],
    ];
    for (const [example, ending, output] of cases) {
      await page.select('select[aria-label="Examples"]', example);
      await (await page.waitForSelector(byName('Run', 'button'))).click();
      await waitFor('Status', 'status', ending);
      assert.match(await text('Output', 'log'), output, example);
    }
  });

  await check('the page opens and runs again with its server gone (offline)', async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    const closed = new Promise((resolve) => server.close(resolve));
    server.closeAllConnections();
    await closed;
    await page.reload({ waitUntil: 'load' });
    await waitFor('Status', 'status', 'ready');
    await typeProgram('r0=2A\nexit\n');
    await (await page.waitForSelector(byName('Run', 'button'))).click();
    await waitFor('Status', 'status', 'exited with status 42');
  });

  await check('the page asks nothing of any other origin and raises no error', async () => {
    assert.deepEqual(foreign, []);
    assert.deepEqual(errors, []);
  });
} finally {
  await browser.close();
  if (server.listening) server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`${failures.length} check(s) failed`);
  process.exit(1);
}
console.log('every check passed');
