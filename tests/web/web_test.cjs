#!/usr/bin/env node
// The browser build played as on a phone, in a 360x640 window at a pixel ratio of 2, in each
// of the three engines (tests/web/engines.cjs): Chromium, Firefox ESR and WebKitGTK. The same
// flow runs in each where the browser can give it (WebKit's driver has no touches: it plays
// with the mouse, and has no second finger to pinch with). Each step saves a screenshot; each
// engine ends with its own "N passed, N failed" line.
//   node tests/web/web_test.cjs SITE_DIR OUT_DIR [--engines=chromium,firefox,webkit]  (make web-test)
//   node tests/web/web_test.cjs SITE_DIR OUT_DIR --figures [--base=BASE_SITE_DIR]    (make web-figures)
// The second form measures instead: transfer of a cold and a warm start, IndexedDB bytes per
// minute of farming, and frames per second at 360x640 at ratios 1, 2 and 3, with and without
// 1,000 more bees, beside the same figures of another build when --base is given.
// playwright-core and puppeteer-core are found through NODE_PATH (the Makefile installs them
// under build/).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { serve } = require('../../scripts/web-serve.cjs');
const { ENGINES, Display, sleep } = require('./engines.cjs');

const argv = process.argv.slice(2);
const positional = argv.filter((a) => !a.startsWith('--'));
const option = (name) => {
  const a = argv.find((x) => x.startsWith(`--${name}=`));
  return a ? a.slice(name.length + 3) : null;
};
const site = path.resolve(positional[0] || path.join(__dirname, '..', '..', 'build', 'web'));
const out = path.resolve(positional[1] || path.join(__dirname, '..', '..', 'build', 'web-test', 'screenshots'));
const figures = argv.includes('--figures');
const engines = (option('engines') || 'chromium,firefox,webkit').split(',').filter(Boolean);

async function waitFor(what, check, timeoutMs, pollMs = 100) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const last = await check();
    if (last) return last;
    if (Date.now() > end) throw new Error(`${what}: not within ${(timeoutMs / 1000).toFixed(0)} s`);
    await sleep(pollMs);
  }
}

// Counts what the page hands IndexedDB to keep: the save folder's files, whole, each flush.
function countIndexedDbWrites() {
  if (window.hiveIdbWrites) return;
  const count = { bytes: 0, puts: 0 };
  window.hiveIdbWrites = count;
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (value, key) {
    count.puts += 1;
    count.bytes += (value && value.contents && value.contents.byteLength) || 0;
    count.bytes += typeof key === 'string' ? key.length : 0;
    return put.apply(this, arguments);
  };
}

// The page as the phone's home button leaves it: hidden, which pauses the game and writes
// the save out at once.
function hidePage() {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
  document.dispatchEvent(new Event('visibilitychange'));
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  if (figures) return measureAll();
  const server = await serve(site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  let display = null;
  let failedAny = false;
  const lines = [];
  try {
    for (const name of engines) {
      if (!ENGINES[name]) throw new Error(`no engine "${name}" (${Object.keys(ENGINES).join(', ')})`);
      if (name !== 'chromium' && !display) display = await Display.start();
      let result = await playIn(name, { url, server, display });
      if (result.froze && name === 'webkit') {
        // WebKitGTK's compositor under Xvfb's software GL has crashed and hung on this rig with
        // no fault of the page's; a page that stops drawing altogether is played once more, in
        // a fresh browser, and must then pass every step. Chromium and Firefox are never retried.
        console.log(`${name}: the page stopped drawing frames; the flow runs once more in a fresh browser`);
        result = await playIn(name, { url, server, display, again: true });
      }
      lines.push(`${name}: ${result.passed} passed, ${result.failed} failed`);
      console.log(lines[lines.length - 1]);
      failedAny = failedAny || result.failed > 0;
    }
  } finally {
    server.close();
    if (display) await display.stop();
  }
  return failedAny ? 1 : 0;
}

// Whether the page has stopped drawing: its frame count stands still for two seconds, or it
// cannot even say.
async function pageFroze(phone) {
  const frame = () => Promise.race([phone.state().then((s) => s.frame), sleep(5000).then(() => null)]);
  try {
    const a = await frame();
    await sleep(2000);
    const b = await frame();
    return a === null || b === null || a === b;
  } catch (e) {
    return true;
  }
}

async function playIn(name, { url, server, display, again = false }) {
  const shots = path.join(out, again ? `${name}-again` : name);
  fs.mkdirSync(shots, { recursive: true });
  const log = [];
  const phone = new ENGINES[name]({ ratio: 2, display, log });
  let passed = 0, failed = 0, n = 0, froze = false;
  const step = async (title, body) => {
    const shot = path.join(shots, `${String(++n).padStart(2, '0')}-${title.replace(/[^a-z0-9]+/gi, '-').toLowerCase()}.png`);
    try {
      const note = await body();
      ++passed;
      console.log(`${name}: ok   ${title}${note ? ` (${note})` : ''}`);
    } catch (e) {
      ++failed;
      console.log(`${name}: FAIL ${title}: ${e.message}`);
      if (!froze && n > 1 && await pageFroze(phone)) froze = true;
    }
    await phone.screenshot(shot).catch(() => {});
  };
  try {
    await step('the browser starts', async () => { await phone.start(); });
    if (!failed) await steps(phone, url, step, server);
  } finally {
    await phone.quit().catch((e) => log.push(`[quit] ${e.message}`));
    fs.writeFileSync(path.join(shots, 'console.log'), log.join('\n') + '\n');
  }
  if (failed) console.log(`${name}: the page's console is in ${path.join(shots, 'console.log')}`);
  return { passed, failed, froze };
}

// The first island's tutorial as a new player plays it: two hives joined, then a hive
// upgraded from its popup; the flower zone shows after that.
async function playTutorial(phone) {
  const start = await phone.state();
  if (!start.tutorial || start.tutorial.connection) return 'no tutorial on this island';
  await phone.drag(await phone.point('Beehive_1'), await phone.point('Beehive_2'));
  const joined = await waitFor('the hives joined', async () => {
    const s = await phone.state();
    return s.tutorial.connection ? s : null;
  }, 8000);
  await sleep(500);
  await phone.tap(await phone.point('Beehive_1'));
  await waitFor('the upgrade popup', async () => (await phone.state()).popup === 'UpgradePopup', 5000);
  // The popup eases in: its button is tapped once it stands still.
  const accept = await waitFor('the popup at rest', async () => {
    const a = await phone.uiPoint('/Hud/UpgradePopup/Panel/Accept');
    await sleep(250);
    const b = await phone.uiPoint('/Hud/UpgradePopup/Panel/Accept');
    return Math.abs(a.x - b.x) + Math.abs(a.y - b.y) < 0.5 ? b : null;
  }, 8000, 0);
  await phone.tap(accept);
  const upgraded = await waitFor('the upgrade', async () => {
    const s = await phone.state();
    return s.tutorial.upgrade ? s : null;
  }, 8000);
  await sleep(1000);  // the farm stage's screen comes up with the flower zone
  return `honey ${start.honey} -> ${joined.honey} -> ${upgraded.honey}`;
}

// The page records its session from the first frame (for a problem report): the touches of the
// steps so far, replayed by the native program, end on the state report the page has now. With
// RECORD_REPLAY=1 in the environment the recording is kept in tests/data/replays/browser-touches.
async function replaySession(phone) {
  const program = path.join(__dirname, '..', '..', 'build', 'release', 'hive-isles');
  if (!fs.existsSync(program)) return `no ${program} to replay with`;
  const session = JSON.parse(await phone.evaluate(() => Module.ccall('hive_session', 'string', [], [])));
  if (!session.recording) throw new Error('the page recorded nothing');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hive-web-replay-'));
  const rec = path.join(dir, 'browser.hirec');
  fs.writeFileSync(rec, Buffer.from(session.recording, 'hex'));
  fs.writeFileSync(path.join(dir, 'page.json'), session.state);
  const { execFileSync } = require('child_process');
  const said = execFileSync(program, ['--replay', rec, '--headless', '--force', '--state-json',
                                      path.join(dir, 'replayed.json')], { encoding: 'utf8' });
  const replayed = fs.readFileSync(path.join(dir, 'replayed.json'), 'utf8');
  if (process.env.RECORD_REPLAY) {
    const kept = path.join(__dirname, '..', 'data', 'replays', 'browser-touches');
    fs.copyFileSync(rec, `${kept}.hirec`);
    fs.writeFileSync(`${kept}.state.json`, session.state);
  }
  fs.rmSync(dir, { recursive: true, force: true });
  if (replayed !== session.state) {
    throw new Error(`the replay ended elsewhere: page ${session.state.slice(0, 200)}, replay ${replayed.slice(0, 200)}`);
  }
  return `${(session.recording.length / 2 / 1024).toFixed(1)} KB, ${said.trim()}`;
}

// A connection bought by a drag from `from` to `to`; checks the price paid, returns the state
// the moment the link shows (polled every 10 ms) and when that was.
async function buyConnection(phone, from, to) {
  const before = await phone.state();
  const during = await phone.drag(await phone.point(from), await phone.point(to));
  const cost = during.cost;
  if (!(cost > 0)) throw new Error(`no price showed while the finger rested on ${to} (popup "${during.popup}")`);
  const after = await waitFor('the connection', async () => {
    const s = await phone.state();
    return s.links > before.links ? s : null;
  }, 5000, 10);
  const at = Date.now();
  // Bees bring honey in while the finger travels: what they brought is counted apart.
  const brought = after.delivered - before.delivered;
  const spent = before.honey + brought - after.honey;
  if (spent !== cost) {
    throw new Error(`honey went from ${before.honey} to ${after.honey} with ${brought} brought in: ` +
                    `${spent} spent, the price was ${cost}`);
  }
  return { before, after, cost, brought, at };
}

async function steps(phone, url, step, server) {
  let paid;
  const chromium = phone.name === 'chromium';

  await step('the first frame appears', async () => {
    const sentBefore = server.sent.bytes;
    const ms = await phone.load(url);
    const s0 = await phone.state();
    if (s0.width !== 720 || s0.height !== 1280) throw new Error(`the screen is ${s0.width}x${s0.height}, not 720x1280`);
    await sleep(1500);  // the curtain and the covers settle
    return `${Math.round(ms)} ms after navigation, ${s0.width}x${s0.height} pixels, ` +
           `${((server.sent.bytes - sentBefore) / 1024).toFixed(0)} KB sent`;
  });

  await step('a tap on a hive opens its popup', async () => {
    // The island's cover may still be lifting on a slow machine: a tap it swallowed is given again.
    const popup = async () => { const s = await phone.state(); return s.popup ? s : null; };
    await phone.tap(await phone.point('Beehive_1'));
    const s = await waitFor('a popup', popup, 3000).catch(async () => {
      await phone.tap(await phone.point('Beehive_1'));
      return waitFor('a popup', popup, 5000);
    });
    await phone.screenshot(path.join(out, phone.name, '02a-popup-open.png')).catch(() => {});
    // A tap beside the popup closes it again.
    await phone.tap({ x: 40, y: 600 });
    await waitFor('the popup to close', async () => (await phone.state()).popup === '', 5000);
    return `"${s.popup}"`;
  });

  await step('the tutorial: two hives joined, then a hive upgraded from its popup', () => playTutorial(phone));

  await step('a drag from a starting hive to the bought zone buys the connection', async () => {
    const b = await buyConnection(phone, 'Beehive_1', 'FlowerZone_1');
    paid = b.after.honey;
    return `price ${b.cost}, honey ${b.before.honey} -> ${b.after.honey}` +
           (b.brought ? ` (${b.brought} brought in meanwhile)` : '');
  });

  await step('honey rises once bees deliver', async () => {
    if (paid === undefined) throw new Error('no connection was bought');
    const s = await waitFor('more honey', async () => { const s = await phone.state(); return s.honey > paid ? s : null; },
      120000, 250);
    return `honey ${paid} -> ${s.honey}`;
  });

  if (chromium) {
    await step('the session the page recorded replays natively to the same state', () => replaySession(phone));
  }

  await step('taps land on a phone at a few frames a second', () => slowFrameTaps(phone));

  await step('the line between two joined hives shows at a pixel ratio of 3', () =>
    lineAtPixelRatio(phone, url, 3));

  if (phone.pinch) {
    await step('a two-finger pinch zooms', async () => {
      const before = (await phone.state()).zoom;
      await phone.pinchBy({ x: 180, y: 380 }, 60, 260);
      const after = await waitFor('a zoom', async () => {
        const z = (await phone.state()).zoom;
        return Math.abs(z - before) > 1e-3 ? z : null;
      }, 3000);
      // Fingers spreading apart bring the map closer: the view's half-height shrinks.
      return `view half-height ${before.toFixed(2)} -> ${after.toFixed(2)}`;
    });
  }

  if (!phone.pinch && phone.wheel) {
    await step('the mouse wheel zooms', async () => {
      const before = (await phone.state()).zoom;
      await phone.wheel({ x: 180, y: 380 }, -300);
      const after = await waitFor('a zoom', async () => {
        const z = (await phone.state()).zoom;
        return Math.abs(z - before) > 1e-3 ? z : null;
      }, 3000);
      return `view half-height ${before.toFixed(2)} -> ${after.toFixed(2)}`;
    });
  }

  // The save flushes at most about once a second while something changes, and writes the
  // store's file alone (no log that grows with play): well under a megabyte a minute.
  await step('farming writes under 1 MB a minute to IndexedDB', async () => {
    await phone.evaluate(countIndexedDbWrites);
    const a = await phone.evaluate(() => ({ ...window.hiveIdbWrites, t: performance.now() }));
    await sleep(chromium ? 12000 : 8000);
    const b = await phone.evaluate(() => ({ ...window.hiveIdbWrites, t: performance.now() }));
    const minutes = (b.t - a.t) / 60000;
    const perMinute = (b.bytes - a.bytes) / minutes;
    const flushes = (b.puts - a.puts) / minutes;
    if (!(b.puts > a.puts)) throw new Error('nothing was written while the bees farmed');
    if (perMinute >= 1024 * 1024) throw new Error(`${(perMinute / 1024).toFixed(0)} KB a minute`);
    return `${(perMinute / 1024).toFixed(0)} KB a minute in ${flushes.toFixed(0)} writes`;
  });

  await step('a page reload keeps the connection and the balances', async () => {
    const start = await phone.state();
    await phone.evaluate(hidePage);
    const saved = await waitFor('the save written', async () => {
      const s = await phone.state();
      return s.flushes > start.flushes ? s : null;
    }, 10000);
    const sentBefore = server.sent.bytes;
    await phone.load(url);
    const back = await phone.state();
    const lost = [];
    for (const key of ['links', 'honey', 'keys', 'level', 'priceFactor']) {
      if (back[key] !== saved[key]) lost.push(`${key} ${saved[key]} -> ${back[key]}`);
    }
    if (lost.length) throw new Error(lost.join(', '));
    // Validators make a returning start cost a handful of 304s.
    const warm = server.sent.bytes - sentBefore;
    if (chromium && warm > 64 * 1024) throw new Error(`the warm start downloaded ${(warm / 1024).toFixed(0)} KB`);
    return `links ${back.links}, honey ${back.honey}, keys ${back.keys}; ${(warm / 1024).toFixed(1)} KB sent`;
  });

  // A purchase made just before the browser closes: the purchase flushes at once, so the link
  // is there when the player comes back.
  await step('a connection bought 150 ms before the browser closes is there after it reopens', async () => {
    await sleep(3000);  // the island's cover opens after the reload; honey for the price comes in
    // A press that lands while the camera still eases pans the map instead: once more then.
    const b = await buyConnection(phone, 'Beehive_3', 'FlowerZone_1')
      .catch(async () => { await sleep(1000); return buyConnection(phone, 'Beehive_3', 'FlowerZone_1'); });
    const waited = Date.now() - b.at;
    await phone.close();
    const closedIn = Date.now() - b.at;
    await phone.reopen();
    await phone.load(url);
    const back = await phone.state();
    if (waited > 150) throw new Error(`the close began ${waited} ms after the purchase, not within 150 ms`);
    if (back.links !== b.after.links) throw new Error(`links ${b.after.links} -> ${back.links} after reopening`);
    return `links ${back.links}; the close began ${waited} ms after the link showed and took ${closedIn} ms`;
  });

  if (!chromium) return;

  // The settings switch draws every device pixel, and the choice outlives a reload.
  await step('the settings switch draws at full resolution, also after a reload', async () => {
    const full = async () => { const s = await phone.state(); return s.fullResolution ? s : null; };
    const turnOn = async () => {
      await phone.tap(await phone.uiPoint('/Hud/SettingsPanel/Open'));
      await sleep(500);
      await phone.tap(await phone.uiPoint('/Hud/SettingsPanel/Panel/Box/Resolution'));
      return waitFor('full resolution', full, 3000);
    };
    await sleep(1500);  // the island's cover lifts after the reopening
    // A tap the cover swallowed is given again, once nothing came of it.
    const on = await turnOn().catch(async () => (await full()) || turnOn());
    const ratio = await phone.evaluate(() => window.devicePixelRatio);
    if (on.pixelRatio !== ratio) throw new Error(`drawn at ${on.pixelRatio} device pixels per CSS pixel, not ${ratio}`);
    await phone.evaluate(hidePage);
    await waitFor('the save written', async () => (await phone.state()).flushes > on.flushes, 10000);
    await phone.load(url);
    if (!(await phone.state()).fullResolution) throw new Error('the choice was lost with the reload');
  });

  await step('without WebGL2 the page says so and loads nothing', async () => {
    const bare = await phone.context.newPage();
    try {
      await bare.addInitScript(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
        };
      });
      const wasm = [];
      bare.on('request', (r) => { if (/hive-isles\.(wasm|data|js)$/.test(r.url())) wasm.push(r.url()); });
      await bare.goto(url);
      const text = await bare.locator('#message-text').textContent();
      if (!(await bare.locator('#message').isVisible()) || !/WebGL2/.test(text)) throw new Error(`the page showed "${text}"`);
      await bare.screenshot({ path: path.join(out, phone.name, 'no-webgl2.png') });
      if (wasm.length) throw new Error(`it still downloaded ${wasm.join(', ')}`);
    } finally {
      await bare.close();
    }
  });

  await step('once loaded, the game starts offline', async () => {
    await phone.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await phone.context.setOffline(true);
    try {
      await phone.load(url, 60000);
    } finally {
      await phone.context.setOffline(false);
    }
  });

  // Behind a bare static server (no Cache-Control, no ETag, as python3 -m http.server serves)
  // the browser would answer from its HTTP cache by its own guess; the service worker asks
  // the server every time, so a new build plays on the first visit after it is put up.
  await step('a new build arrives on the next visit behind a plain server', async () => {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'hive-site-'));
    const plain = await serve(copy, 0, { plain: true });
    try {
      for (const f of fs.readdirSync(site)) {
        if (!/\.(br|gz)$/.test(f)) fs.copyFileSync(path.join(site, f), path.join(copy, f));
      }
      const at = `http://127.0.0.1:${plain.address().port}/`;
      await phone.load(at);
      await phone.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      await phone.load(at);  // a visit under the worker, so the old build is in every cache
      // The new build: a script that marks itself, with a later date, as a build puts it up.
      const js = path.join(copy, 'hive-isles.js');
      fs.appendFileSync(js, '\nwindow.hiveBuildMark = "next";\n');
      const later = new Date(Date.now() + 5000);
      fs.utimesSync(js, later, later);
      await phone.load(at);
      const mark = await phone.evaluate(() => window.hiveBuildMark || null);
      if (mark !== 'next') throw new Error('the old build still plays');
      const s = await phone.state();
      if (!(s.links >= 0)) throw new Error('the new build does not play');
    } finally {
      plain.close();
      fs.rmSync(copy, { recursive: true, force: true });
    }
  });
}

// CPU seconds the browser's processes (this script's descendants) have used so far: on a
// machine shared with other work the frame rate follows the load, the CPU a frame costs less so.
function browserCpuSeconds() {
  const tick = 100;  // USER_HZ on Linux
  const parents = new Map(), cpu = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^[0-9]+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(pid, f[1]);
      cpu.set(pid, (Number(f[11]) + Number(f[12])) / tick);
    } catch (e) { /* gone meanwhile */ }
  }
  const mine = (pid) => {
    for (let p = parents.get(pid), n = 0; p && n < 64; p = parents.get(p), ++n) if (p === String(process.pid)) return true;
    return false;
  };
  let total = 0;
  for (const [pid, seconds] of cpu) if (mine(pid)) total += seconds;
  return total;
}

// --------------------------------------------------------------------------------------------
// Figures: one fresh browser per build and ratio, Chromium with its software renderer.

// A busy or small phone: where the browser lets the test slow the page's CPU (Chromium's
// DevTools), it is slowed until frames come a few a second; then taps of 90 and 200 ms on a
// joined hive, each of which must open its popup.
async function slowFrameTaps(phone) {
  const rate = async (ms) => {
    const a = await phone.state();
    const t0 = Date.now();
    await sleep(ms);
    const b = await phone.state();
    return (b.frame - a.frame) / ((Date.now() - t0) / 1000);
  };
  let slowed = 1;
  if (phone.cdp) {
    for (slowed = 4; slowed <= 32; slowed *= 2) {
      await phone.cdp.send('Emulation.setCPUThrottlingRate', { rate: slowed });
      if (await rate(1500) <= 12) break;
    }
  }
  const measured = await rate(2000);
  const holds = [90, 90, 90, 90, 90, 200, 200, 200, 200, 200];
  let landed = 0;
  try {
    for (const hold of holds) {
      const hive = await phone.point('Beehive_1');
      if (phone.press) await phone.press(hive, hold);
      else await phone.tap(hive);
      const opened = await waitFor('the popup', async () => (await phone.state()).popup === 'UpgradePopup', 4000)
        .then(() => true, () => false);
      if (opened) ++landed;
      await phone.tap({ x: 40, y: 600 });  // beside the popup: it closes
      await waitFor('the popup to close', async () => (await phone.state()).popup === '', 8000).catch(() => {});
      await sleep(300);
    }
  } finally {
    if (phone.cdp) await phone.cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  }
  const note = `${landed} of ${holds.length} taps landed at ${measured.toFixed(1)} frames a second` +
    (slowed > 1 ? ` (CPU slowed ${slowed}x)` : '');
  if (landed !== holds.length) throw new Error(note);
  return note;
}

// A screenshot's pixels (8-bit RGB or RGBA PNG, not interlaced): pixel(x, y) gives [r, g, b].
function decodePng(buffer) {
  let width = 0, height = 0, type = 0;
  const data = [];
  for (let at = 8; at < buffer.length;) {
    const length = buffer.readUInt32BE(at), kind = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') { width = body.readUInt32BE(0); height = body.readUInt32BE(4); type = body[9]; }
    if (kind === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const channels = type === 6 ? 4 : 3, stride = width * channels, raw = zlib.inflateSync(Buffer.concat(data));
  const rows = [];
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0, b = prev[x], c = x >= channels ? prev[x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const add = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[x] = (line[x] + add) & 255;
    }
    rows.push(line);
    prev = line;
  }
  return { width, height, pixel: (x, y) => [0, 1, 2].map((k) => rows[y][x * channels + k]) };
}

// A new player's phone of the same engine at the given pixel ratio joins Beehive_1 and
// Beehive_2: the line between them (a warm brown, redder than the grass is) shows along its
// whole length.
async function lineAtPixelRatio(phone, url, ratio) {
  const other = new ENGINES[phone.name]({ ...phone.options, ratio });
  try {
    await other.start();
    await other.load(url);
    await sleep(1500);
    const a = await other.point('Beehive_1'), b = await other.point('Beehive_2');
    await other.drag(a, b);
    await waitFor('the hives joined', async () => (await other.state()).links >= 2, 8000);
    // The line grows a point a frame at most, 49 segments in all.
    await waitFor('the line grown', async () => (await other.state()).ribbonSegments >= 49, 20000);
    await sleep(500);
    const file = path.join(out, phone.name, `line-at-ratio-${ratio}.png`);
    await other.screenshot(file);
    const shot = decodePng(fs.readFileSync(file));
    const scale = shot.width / 360;
    let seen = 0, looked = 0;
    // The middle of the line, clear of both hives' roofs.
    for (let t = 0.3; t <= 0.7001; t += 0.02, ++looked) {
      const x = Math.round((a.x + (b.x - a.x) * t) * scale), y = Math.round((a.y + (b.y - a.y) * t) * scale);
      const [r, g] = shot.pixel(x, y);
      if (r > g + 10) ++seen;
    }
    const s = await other.state();
    const note = `${seen} of ${looked} points along the line drawn, ${s.width}x${s.height} pixels, ` +
      `${s.ribbonSegments} ribbon segments`;
    if (seen < looked * 0.8) throw new Error(note);
    return note;
  } finally {
    await other.quit().catch(() => {});
  }
}

async function fps(phone, seconds) {
  const a = await phone.state();
  const t0 = Date.now(), cpu0 = browserCpuSeconds();
  await sleep(seconds * 1000);
  const b = await phone.state();
  const frames = b.frame - a.frame;
  return { fps: frames / ((Date.now() - t0) / 1000), cpuMs: (browserCpuSeconds() - cpu0) * 1000 / Math.max(frames, 1),
           state: b };
}

// Frames per second of the first island at `ratio`, farming and with 1,000 more bees.
async function frameRates(siteDir, ratio) {
  const server = await serve(siteDir, 0);
  const phone = new ENGINES.chromium({ ratio, log: [] });
  try {
    await phone.start();
    const url = `http://127.0.0.1:${server.address().port}/`;
    await phone.load(url);
    await sleep(1500);
    await playTutorial(phone);
    await phone.drag(await phone.point('Beehive_1'), await phone.point('FlowerZone_1'));
    await sleep(3000);  // long enough for the drawing resolution to settle
    const few = await fps(phone, 5);
    await phone.evaluate(() => Module.ccall('hive_debug_add_bees', 'number', ['number'], [999]));
    await sleep(4000);
    const many = await fps(phone, 8);
    return { few, many };
  } finally {
    await phone.quit();
    server.close();
  }
}

// Bytes a first visit and a returning one download, and IndexedDB bytes a minute of farming.
async function transfers(siteDir) {
  const server = await serve(siteDir, 0);
  const phone = new ENGINES.chromium({ ratio: 2, log: [] });
  try {
    await phone.start();
    const url = `http://127.0.0.1:${server.address().port}/`;
    const firstFrameMs = await phone.load(url);
    await phone.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready.then(() => true));
    await sleep(1000);
    const cold = server.sent.bytes;
    await phone.load(url);
    await sleep(1000);
    const warm = server.sent.bytes - cold;
    await playTutorial(phone);
    await phone.drag(await phone.point('Beehive_1'), await phone.point('FlowerZone_1'));
    await phone.evaluate(countIndexedDbWrites);
    const a = await phone.evaluate(() => ({ ...window.hiveIdbWrites, t: performance.now() }));
    await sleep(60000);
    const b = await phone.evaluate(() => ({ ...window.hiveIdbWrites, t: performance.now() }));
    return { firstFrameMs, cold, warm, idbPerMinute: (b.bytes - a.bytes) / ((b.t - a.t) / 60000), writes: b.puts - a.puts };
  } finally {
    await phone.quit();
    server.close();
  }
}

async function measureAll() {
  const base = option('base');
  const builds = [['now', site]];
  if (base) builds.push(['base', path.resolve(base)]);
  const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
  const t = {};
  for (const [name, dir] of builds) t[name] = await transfers(dir);
  const row = (label, get) => console.log(`${label.padEnd(36)}${builds.map(([n]) => get(t[n]).padStart(14)).join('')}`);
  console.log(`${''.padEnd(36)}${builds.map(([n]) => (n === 'now' ? 'this build' : 'base').padStart(14)).join('')}`);
  row('first frame after navigation', (x) => `${Math.round(x.firstFrameMs)} ms`);
  row('cold start, bytes sent', (x) => kb(x.cold));
  row('warm start, bytes sent', (x) => kb(x.warm));
  row('IndexedDB writes, a minute farming', (x) => `${kb(x.idbPerMinute)}`);
  row('IndexedDB puts, that minute', (x) => String(x.writes));
  for (const ratio of [1, 2, 3]) {
    const f = {};
    for (const [name, dir] of builds) f[name] = await frameRates(dir, ratio);
    const cell = (x) => `${x.fps.toFixed(1)} (${x.state.width}x${x.state.height}, ${x.cpuMs.toFixed(0)} ms CPU)`;
    console.log(`360x640 at ratio ${ratio}, fps farming`.padEnd(36) + builds.map(([n]) => cell(f[n].few).padStart(34)).join(''));
    console.log(`360x640 at ratio ${ratio}, fps +1,000 bees`.padEnd(36) + builds.map(([n]) => cell(f[n].many).padStart(34)).join(''));
    const m = f.now.many.state;
    console.log(`  this build, 1,000 bees at ratio ${ratio}: ${m.draws} draws, ${m.instances} mesh instances of ` +
                `${m.meshVertices} vertices, ${m.ribbonSegments} ribbon segments, engine step ${Number(m.stepMs).toFixed(1)} ms`);
    if (ratio === 3 && base) {
      console.log(`ratio 3 with 1,000 bees: ${(f.now.many.fps / Math.max(0.01, f.base.many.fps)).toFixed(2)}x the base's frame rate`);
    }
  }
  return 0;
}

const guard = setTimeout(() => {
  console.log('web test: out of time after 20 minutes');
  console.log('0 passed, 1 failed');
  process.exit(1);
}, 20 * 60 * 1000);
main().then((code) => { clearTimeout(guard); process.exit(code); }, (e) => {
  clearTimeout(guard);
  console.log(`web test: ${e.stack || e}`);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
