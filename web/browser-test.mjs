// The browser test: headless chromium plays the built page (build/web) served on 127.0.0.1.
//   1. a first visit lets the built-in player earn coins in a battle;
//   2. the page is opened again at a phone's size and played by touch: sound waits for the first
//      tap and starts with it; menu, shop and settings are drawn, one setting is changed, Play,
//      a drag on the battlefield that aims and releases, and the page's log must show the
//      launched ball and the battle running;
//   3. a reload, and then a browser restart on the same profile at a desktop size, must still
//      show the coins and the setting.
// Any console error (or uncaught page error) fails the run. Screenshots go to QM_WEB_SHOTS.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const site = path.resolve(process.env.QM_WEB_OUT || 'build/web');
const shots = path.resolve(process.env.QM_WEB_SHOTS || path.join(site, '..', 'web-test'));
const browserPath = process.env.QM_CHROMIUM || '/usr/bin/chromium';
fs.mkdirSync(shots, { recursive: true });

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.json': 'application/json' };
const server = http.createServer((req, res) => {
  const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
  const file = path.resolve(site, rel);
  if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                       'Cache-Control': 'no-store' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const base = `http://127.0.0.1:${server.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-browser-'));
const errors = [];
const results = {};
let log = [];
const say = (...a) => console.log('browser-test:', ...a);
function fail(why) { throw new Error(why); }

// A phone held sideways, and a desktop window.
const phone = { width: 844, height: 390 };
const desktop = { width: 1280, height: 720 };

async function launch(viewport) {
  const ctx = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath, headless: true, viewport, hasTouch: true,
    // A desktop browser's own rule: no sound before the page is tapped (headless would allow it).
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
           '--autoplay-policy=document-user-activation-required'],
  });
  const page = ctx.pages()[0] || await ctx.newPage();
  page.cdp = await ctx.newCDPSession(page);
  page.on('console', (m) => {
    const line = { text: m.text(), at: Date.now() };
    log.push(line);
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push('page error: ' + e.message));
  page.on('requestfailed', (r) => errors.push('request failed: ' + r.url()));
  return { ctx, page };
}

// Reads from the page go through the debugging protocol without a user gesture: playwright's own
// evaluate counts as one, which would let sound start before any tap.
async function js(page, expression) {
  const r = await page.cdp.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false });
  if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description || r.exceptionDetails.text);
  return r.result.value;
}
// The game's own answers (exported by app/main.cpp); null until the module runs.
const status = (page) => js(page, `(window.Module && Module._qm_status)
  ? JSON.parse(Module.UTF8ToString(Module._qm_status())) : null`);
const where = (page, name) => js(page, `JSON.parse(Module.ccall('qm_where', 'string', ['string'], [${JSON.stringify(name)}]))`);
// The state of SDL's AudioContext: "suspended" until the browser lets the page play sound.
const audio = (page) => js(page, `(window.Module && Module.SDL2 && Module.SDL2.audioContext)
  ? Module.SDL2.audioContext.state : null`);
async function stored(page) {
  const dump = JSON.parse(await js(page, `Module.ccall('qm_dump', 'string', [], [])`));
  const save = dump.SaveData ? JSON.parse(dump.SaveData) : { i: '' };
  const ints = {};
  for (const piece of (save.i || '').split('|').filter(Boolean)) {
    const [k, v] = piece.split('&');
    ints[k] = Number(v);
  }
  return ints;
}
async function until(what, fn, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const v = await fn().catch(() => null);
    if (v) return v;
    if (errors.length) fail(`console error while waiting for ${what}: ${errors[0]}`);
    if (Date.now() > end) fail(`timed out after ${seconds} s waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
const statusLines = () => log.filter((l) => l.text.startsWith('[I] Status '))
  .map((l) => ({ ...JSON.parse(l.text.slice('[I] Status '.length)), at: l.at }));
const inScene = (page, name) => until(`scene ${name}`, async () => (await status(page))?.scene === name, 60);
// A finger on the phone's page, the mouse on the desktop's.
async function tap(page, name, finger) {
  const p = await until(`button ${name}`, () => where(page, name), 20);
  if (finger) await page.touchscreen.tap(p.x, p.y);
  else await page.mouse.click(p.x, p.y);
}
async function touch(page, type, p) {
  await page.cdp.send('Input.dispatchTouchEvent',
    { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] : [] });
}
async function shot(page, name) {
  const file = path.join(shots, name);
  await page.screenshot({ path: file });
  say('screenshot', file);
}
// Every committed save has reached IndexedDB.
const synced = (page) => until('the save copied to the browser storage', () => js(page,
  `!!(Module.qmDataMounted && (!Module.qmSync || (!Module.qmSync.busy && !Module.qmSync.again)))`), 30);

let browser;
try {
  // 1. A battle of the built-in player earns coins (kept as "BattleCoins" until the next start).
  browser = await launch(desktop);
  let page = browser.page;
  const t0 = Date.now();
  await page.goto(base + '?offline&status=1&autoplay&seed=3');
  await until('the first drawn frame', async () => statusLines().length > 0, 60);
  results.first_frame_ms = statusLines()[0].at - t0;
  await until('the menu', async () => statusLines().find((s) => s.scene === 'MainScene'), 60);
  results.first_menu_frame_ms = statusLines().find((s) => s.scene === 'MainScene').at - t0;
  say(`first frame ${results.first_frame_ms} ms, first menu frame ${results.first_menu_frame_ms} ms after load`);
  const earned = await until('coins from the autoplay battle', async () => (await stored(page)).BattleCoins > 0, 180);
  await synced(page);

  // 2. The player's own visit, on a phone.
  log = [];
  await page.setViewportSize(phone);
  await page.goto(base + '?offline&status=1');
  await inScene(page, 'MainScene');
  await page.waitForTimeout(1500);  // the menu's fade-in
  const coins = (await stored(page)).Money;
  if (!(coins > 0)) fail(`the battle's coins were not credited at the next start (Money ${coins})`);
  await shot(page, 'menu.png');
  results.audio_before_tap = await until('the page\'s AudioContext', () => audio(page), 10);
  if (results.audio_before_tap !== 'suspended')
    fail(`sound started before any tap (AudioContext ${results.audio_before_tap})`);

  await tap(page, 'ShopButton', true);
  results.audio_after_tap = await until('sound after the first tap', async () =>
    (await audio(page)) === 'running' ? 'running' : null, 5).catch(async () => fail(
    `sound did not start with the first tap (AudioContext ${await audio(page)})`));
  say(`sound: ${results.audio_before_tap} before the first tap, ${results.audio_after_tap} after it`);
  await page.waitForTimeout(1500);
  await shot(page, 'shop.png');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(1000);

  await tap(page, 'SettingsButton', true);
  await page.waitForTimeout(800);
  const before = (await stored(page)).SettingsTrajectory ?? 0;
  await tap(page, String(before) === '2' ? 'TrajectoryPoints' : 'TrajectoryLine', true);
  const aid = await until('the aiming aid setting stored', async () => {
    const v = (await stored(page)).SettingsTrajectory ?? 0;
    return v !== before ? String(v) : null;
  }, 10);
  await shot(page, 'settings.png');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(800);

  await tap(page, 'PlayButton', true);
  await inScene(page, 'GameScene');
  await page.waitForTimeout(2500);
  const shotsBefore = (await status(page)).shots;
  // A finger on the battlefield: right of the mage, pulled back and down, held to charge, lifted.
  const vp = page.viewportSize();
  const from = { x: vp.width * 0.45, y: vp.height * 0.45 };
  await touch(page, 'touchStart', from);
  for (let i = 1; i <= 20; ++i)
    await touch(page, 'touchMove', { x: from.x - i * 9, y: from.y + i * 4 });
  await page.waitForTimeout(700);
  await shot(page, 'battle-aim.png');
  await touch(page, 'touchEnd');
  await until('the launched ball', async () => (await status(page)).shots > shotsBefore, 10);
  await shot(page, 'battle-ball.png');
  await until('the launched ball in the page log', async () =>
    statusLines().some((s) => s.scene === 'GameScene' && s.shots > shotsBefore), 10);
  await page.waitForTimeout(2500);
  await shot(page, 'battle.png');
  const battle = statusLines().filter((s) => s.scene === 'GameScene');
  const a = battle[0], b = battle[battle.length - 1];
  if (!(b.frames - a.frames > 60 && b.t - a.t > 2)) fail(`the battle did not run (${JSON.stringify([a, b])})`);
  results.battle = { shots: b.shots, frames: b.frames - a.frames, seconds: +(b.t - a.t).toFixed(2),
                     fps: +((b.frames - a.frames) / (b.t - a.t)).toFixed(1) };
  say('battle', JSON.stringify(results.battle));
  await synced(page);

  // 3. A reload, then a browser restart: what was committed is still there.
  const expect = async (when, picture) => {
    await inScene(page, 'MainScene');
    await page.waitForTimeout(1500);
    await shot(page, picture);
    const s = await stored(page);
    if (!(s.Money >= coins)) fail(`${when}: the coins are gone (Money ${s.Money}, was ${coins})`);
    if (String(s.SettingsTrajectory ?? 0) !== aid) fail(`${when}: the aiming aid setting is gone`);
    say(`${when}: coins ${s.Money}, aiming aid ${aid}`);
  };
  await page.reload();
  await expect('after a reload', 'after-reload.png');
  await browser.ctx.close();
  browser = await launch(desktop);
  page = browser.page;
  await page.goto(base + '?offline&status=1');
  await expect('after a browser restart', 'after-restart.png');
  await browser.ctx.close();
  browser = null;

  if (errors.length) fail('console errors:\n  ' + errors.join('\n  '));
  results.coins_earned = earned;
  fs.writeFileSync(path.join(shots, 'results.json'), JSON.stringify(results, null, 1) + '\n');
  say('passed', JSON.stringify(results));
} catch (e) {
  console.error('browser-test: FAILED:', e.message);
  const lines = log.map((l) => l.text);
  console.error('browser-test: the page log began with:\n  ' + lines.slice(0, 15).join('\n  '));
  console.error('browser-test: and ended with:\n  ' + lines.slice(-15).join('\n  '));
  process.exitCode = 1;
} finally {
  if (browser) await browser.ctx.close().catch(() => {});
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
