#!/usr/bin/env node
// The browser build played as on a phone: Debian's Chromium, headless, in a 360x640 touch
// context at a pixel ratio of 2, driven by playwright-core. Each step saves a screenshot.
//   node tests/web/web_test.cjs SITE_DIR SCREENSHOT_DIR      (make web-test)
//   node tests/web/web_test.cjs SITE_DIR SCREENSHOT_DIR --figures
// The second form measures instead: time to the first frame and frames per second of the
// first island at 360x640 with 1,000 bees.
// playwright-core is found through NODE_PATH (the Makefile installs it under build/).
'use strict';
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');
const { serve } = require('../../scripts/web-serve.cjs');

const site = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build', 'web'));
const shots = path.resolve(process.argv[3] || path.join(__dirname, '..', '..', 'build', 'web-test', 'screenshots'));
const figures = process.argv.includes('--figures');

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch (e) { /* not here */ }
    }
  }
  throw new Error('no chromium on PATH (scripts/install-deps installs it)');
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, check, timeoutMs, pollMs = 100) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > end) throw new Error(`${what}: not within ${(timeoutMs / 1000).toFixed(0)} s`);
    await sleep(pollMs);
  }
}

class Phone {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
  }
  state() {
    return this.page.evaluate(() => (window.Module && Module.ccall && window.hive.ready
      ? JSON.parse(Module.ccall('hive_state', 'string', [], [])) : null));
  }
  async point(name) {
    const p = await this.page.evaluate((n) => JSON.parse(Module.ccall('hive_screen_point', 'string', ['string'], [n])), name);
    if (!p) throw new Error(`no object named ${name} on the island`);
    return p;
  }
  async uiPoint(path) {
    const p = await this.page.evaluate((n) => JSON.parse(Module.ccall('hive_ui_point', 'string', ['string'], [n])), path);
    if (!p) throw new Error(`no widget ${path}`);
    return p;
  }
  touch(type, points) {
    return this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }
  // One finger from `from` to `to` over `steps` moves a frame or two apart, held at the end.
  async drag(from, to, steps = 12, holdMs = 400) {
    await this.touch('touchStart', [from]);
    await sleep(60);
    for (let i = 1; i <= steps; ++i) {
      const t = i / steps;
      await this.touch('touchMove', [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t }]);
      await sleep(40);
    }
    await sleep(holdMs);
    const during = await this.state();
    await this.touch('touchEnd', []);
    return during;
  }
  async pinch(centre, fromSpread, toSpread, steps = 10) {
    const at = (s) => [{ x: centre.x - s / 2, y: centre.y }, { x: centre.x + s / 2, y: centre.y }];
    await this.touch('touchStart', at(fromSpread));
    await sleep(60);
    for (let i = 1; i <= steps; ++i) {
      await this.touch('touchMove', at(fromSpread + (toSpread - fromSpread) * (i / steps)));
      await sleep(40);
    }
    await sleep(100);
    await this.touch('touchEnd', []);
  }
  async load(url, timeoutMs = 120000) {
    await this.page.goto(url);
    await waitFor('the first frame', () => this.page.evaluate(() => !!(window.hive && window.hive.ready)), timeoutMs);
    return this.page.evaluate(() => window.hive.firstFrameMs);
  }
}

async function main() {
  fs.mkdirSync(shots, { recursive: true });
  const server = await serve(site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // Containers often have a small /dev/shm; Chromium then keeps its shared memory in /tmp.
    args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist', '--disable-dev-shm-usage',
           '--autoplay-policy=no-user-gesture-required'],
  });
  const context = await browser.newContext({
    viewport: { width: 360, height: 640 }, deviceScaleFactor: figures ? 1 : 2, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(`[${m.type()}] ${m.text()}`));
  page.on('pageerror', (e) => log.push(`[pageerror] ${e.message}`));
  const phone = new Phone(page, await context.newCDPSession(page));
  let passed = 0, failed = 0, n = 0;
  const step = async (name, body) => {
    const shot = path.join(shots, `${String(++n).padStart(2, '0')}-${name.replace(/[^a-z0-9]+/gi, '-').toLowerCase()}.png`);
    try {
      const note = await body();
      ++passed;
      console.log(`ok   ${name}${note ? ` (${note})` : ''}`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${name}: ${e.message}`);
    }
    await page.screenshot({ path: shot }).catch(() => {});
  };

  try {
    if (figures) {
      await measure(phone, url);
    } else {
      await steps(phone, url, step, context, page);
    }
  } finally {
    fs.writeFileSync(path.join(shots, 'console.log'), log.join('\n') + '\n');
    await browser.close();
    server.close();
  }
  if (figures) return 0;
  if (failed) console.log(`the page's console is in ${path.join(shots, 'console.log')}`);
  console.log(`${passed} passed, ${failed} failed`);
  return failed ? 1 : 0;
}

// The first island's tutorial as a new player plays it: two hives joined, then a hive
// upgraded from its popup; the flower zone shows after that.
async function playTutorial(phone) {
  const page = phone.page;
  const start = await phone.state();
  if (!start.tutorial || start.tutorial.connection) return 'no tutorial on this island';
  await phone.drag(await phone.point('Beehive_1'), await phone.point('Beehive_2'));
  const joined = await waitFor('the hives joined', async () => {
    const s = await phone.state();
    return s.tutorial.connection ? s : null;
  }, 8000);
  await sleep(500);
  await page.touchscreen.tap(...Object.values(await phone.point('Beehive_1')));
  await waitFor('the upgrade popup', async () => (await phone.state()).popup === 'UpgradePopup', 5000);
  await sleep(500);  // the popup eases in
  await page.touchscreen.tap(...Object.values(await phone.uiPoint('/Hud/UpgradePopup/Panel/Accept')));
  const upgraded = await waitFor('the upgrade', async () => {
    const s = await phone.state();
    return s.tutorial.upgrade ? s : null;
  }, 8000);
  await sleep(1000);  // the farm stage's screen comes up with the flower zone
  return `honey ${start.honey} -> ${joined.honey} -> ${upgraded.honey}`;
}

async function steps(phone, url, step, context, page) {
  let s0, paid, cost;
  await step('the first frame appears', async () => {
    const ms = await phone.load(url);
    s0 = await phone.state();
    if (s0.width !== 720 || s0.height !== 1280) throw new Error(`the screen is ${s0.width}x${s0.height}, not 720x1280`);
    await sleep(1500);  // the curtain and the covers settle
    s0 = await phone.state();
    return `${Math.round(ms)} ms after navigation, ${s0.width}x${s0.height} pixels`;
  });

  await step('a tap on a hive opens its popup', async () => {
    const hive = await phone.point('Beehive_1');
    await page.touchscreen.tap(hive.x, hive.y);
    const s = await waitFor('a popup', async () => { const s = await phone.state(); return s.popup ? s : null; }, 5000);
    await page.screenshot({ path: path.join(shots, '02a-popup-open.png') });
    // A tap beside the popup closes it again.
    await page.touchscreen.tap(180, 40);
    await waitFor('the popup to close', async () => (await phone.state()).popup === '', 5000);
    return `"${s.popup}"`;
  });

  // A new player's first island starts with its tutorial: two hives to join, then a hive to
  // upgrade; the flower zone shows after that.
  await step('the tutorial: two hives joined, then a hive upgraded from its popup', async () => {
    return playTutorial(phone);
  });

  await step('a drag from a starting hive to the bought zone buys the connection', async () => {
    const before = await phone.state();
    const during = await phone.drag(await phone.point('Beehive_1'), await phone.point('FlowerZone_1'));
    cost = during.cost;
    if (!(cost > 0)) throw new Error(`no price showed while the finger rested on the zone (popup "${during.popup}")`);
    const after = await waitFor('the connection', async () => {
      const s = await phone.state();
      return s.links > before.links ? s : null;
    }, 5000, 10);
    paid = after.honey;
    // Bees of the hives joined in the tutorial bring honey in while the finger travels: what
    // they brought is counted apart from what the purchase took.
    const brought = after.delivered - before.delivered;
    const spent = before.honey + brought - after.honey;
    if (spent !== cost) {
      throw new Error(`honey went from ${before.honey} to ${after.honey} with ${brought} brought in: ` +
                      `${spent} spent, the price was ${cost}`);
    }
    return `price ${cost}, honey ${before.honey} -> ${after.honey}` + (brought ? ` (${brought} brought in meanwhile)` : '');
  });

  await step('honey rises once bees deliver', async () => {
    if (paid === undefined) throw new Error('no connection was bought');
    const s = await waitFor('more honey', async () => { const s = await phone.state(); return s.honey > paid ? s : null; },
      120000, 250);
    return `honey ${paid} -> ${s.honey}`;
  });

  await step('a two-finger pinch zooms', async () => {
    const before = (await phone.state()).zoom;
    await phone.pinch({ x: 180, y: 380 }, 60, 260);
    const after = await waitFor('a zoom', async () => {
      const z = (await phone.state()).zoom;
      return Math.abs(z - before) > 1e-3 ? z : null;
    }, 3000);
    // Fingers spreading apart bring the map closer: the view's half-height shrinks.
    return `view half-height ${before.toFixed(2)} -> ${after.toFixed(2)}`;
  });

  await step('a page reload keeps the connection and the balances', async () => {
    const start = await phone.state();
    // The page goes to the background, as when the phone's home button is pressed: the game
    // pauses, commits and writes the save to IndexedDB at once.
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const saved = await waitFor('the save written', async () => {
      const s = await phone.state();
      return s.flushes > start.flushes ? s : null;
    }, 10000);
    await phone.load(url);
    const back = await phone.state();
    const lost = [];
    if (back.priceFactor !== saved.priceFactor) lost.push(`price factor ${saved.priceFactor} -> ${back.priceFactor}`);
    if (!saved.saves) {
      if (lost.length) throw new Error(lost.join(', '));
      return 'the store survived; this build has no save system yet, so the map and balances were not compared';
    }
    for (const key of ['links', 'honey', 'keys', 'level']) {
      if (back[key] !== saved[key]) lost.push(`${key} ${saved[key]} -> ${back[key]}`);
    }
    if (lost.length) throw new Error(lost.join(', '));
    return `links ${back.links}, honey ${back.honey}, keys ${back.keys}`;
  });

  await step('without WebGL2 the page says so and loads nothing', async () => {
    const bare = await context.newPage();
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
      await bare.screenshot({ path: path.join(shots, '07a-no-webgl2.png') });
      if (wasm.length) throw new Error(`it still downloaded ${wasm.join(', ')}`);
    } finally {
      await bare.close();
    }
  });

  await step('once loaded, the game starts offline', async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    await context.setOffline(true);
    try {
      await phone.load(url, 60000);
    } finally {
      await context.setOffline(false);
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

async function measure(phone, url) {
  const firstFrameMs = await phone.load(url);
  await sleep(1500);
  await playTutorial(phone);
  await phone.drag(await phone.point('Beehive_1'), await phone.point('FlowerZone_1'));
  await sleep(1000);
  const fps = async (seconds) => {
    const a = await phone.state();
    const t0 = Date.now(), cpu0 = browserCpuSeconds();
    await sleep(seconds * 1000);
    const b = await phone.state();
    const frames = b.frame - a.frame;
    return { fps: frames / ((Date.now() - t0) / 1000), cpuMs: (browserCpuSeconds() - cpu0) * 1000 / Math.max(frames, 1),
             stepMs: b.stepMs, state: b };
  };
  const few = await fps(5);
  console.log(`${few.state.bees} bees: ${few.fps.toFixed(1)} frames per second, ${few.cpuMs.toFixed(0)} ms of CPU a frame ` +
              `(engine step ${few.stepMs.toFixed(1)} ms)`);
  const added = await phone.page.evaluate(() => Module.ccall('hive_debug_add_bees', 'number', ['number'], [999]));
  await sleep(3000);
  const many = await fps(10);
  console.log(`first frame ${Math.round(firstFrameMs)} ms after navigation; ${many.state.bees + added} bees at ` +
              `${many.state.width}x${many.state.height}: ${many.fps.toFixed(1)} frames per second, ` +
              `${many.cpuMs.toFixed(0)} ms of CPU a frame ` +
              `(engine step ${many.stepMs.toFixed(1)} ms; ${many.state.draws} draws, ${many.state.instances} mesh instances of ${many.state.meshVertices} vertices, ` +
              `${many.state.ribbonSegments} ribbon segments)`);
}

const guard = setTimeout(() => {
  console.log('web test: out of time after 10 minutes');
  console.log('0 passed, 1 failed');
  process.exit(1);
}, 10 * 60 * 1000);
main().then((code) => { clearTimeout(guard); process.exit(code); }, (e) => {
  clearTimeout(guard);
  console.log(`web test: ${e.stack || e}`);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
