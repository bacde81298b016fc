// The three browsers the web test plays the page in, each behind the same small interface:
//   open(url) · state() · evaluate(fn, arg) · tap(p) · drag(from, to, steps, holdMs) ·
//   pinch(centre, fromSpread, toSpread) · screenshot(file) · close() · reopen()
//   and, where the engine can time a touch itself, press(p, holdMs)
// and what it can give: `touch` (pointer events of type touch), `pinch` (two fingers).
//   chromium  Debian's Chromium, headless, through playwright-core; touches through CDP.
//   firefox   Firefox ESR, headless under Xvfb (WebGL2 needs a display), through WebDriver BiDi
//             with puppeteer-core; touches are real touch events.
//   webkit    WebKitGTK under Xvfb, through WebKitWebDriver (plain W3C WebDriver over HTTP);
//             its actions arrive as mouse events, so it plays with the mouse. The browser is
//             tests/web/webkit_browser.py, which keeps its storage between runs.
// Every browser keeps its profile in a folder of its own, so close() and reopen() are a
// player closing the browser and coming back.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const net = require('net');
const { spawn } = require('child_process');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const CSS = { width: 360, height: 640 };

function onPath(...names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch (e) { /* not here */ }
    }
  }
  throw new Error(`none of ${names.join(', ')} on PATH (scripts/install-deps installs them)`);
}

// Stops a process we started and waits for it, so that it leaves no zombie behind.
async function stop(child, signal = 'SIGTERM') {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((resolve) => child.once('exit', resolve));
  child.kill(signal);
  const late = setTimeout(() => child.kill('SIGKILL'), 5000);
  await gone;
  clearTimeout(late);
}

// One X server for the browsers that need a display; it picks a free display number itself.
class Display {
  static async start() {
    const xvfb = spawn(onPath('Xvfb'), ['-displayfd', '3', '-screen', '0', '1280x1600x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    const number = await new Promise((resolve, reject) => {
      let text = '';
      xvfb.stdio[3].on('data', (d) => {
        text += d;
        if (text.includes('\n')) resolve(text.trim());
      });
      xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it gave a display`)));
    });
    const d = new Display();
    d.process = xvfb;
    d.name = `:${number}`;
    return d;
  }
  stop() { return stop(this.process); }
}

const stateOf = () => (window.Module && Module.ccall && window.hive && window.hive.ready
  ? JSON.parse(Module.ccall('hive_state', 'string', [], [])) : null);
const isReady = () => !!(window.hive && window.hive.ready);

class Phone {
  state() { return this.evaluate(stateOf); }
  async point(name) {
    const p = await this.evaluate((n) => JSON.parse(Module.ccall('hive_screen_point', 'string', ['string'], [n])), name);
    if (!p) throw new Error(`no object named ${name} on the island`);
    return p;
  }
  async uiPoint(widget) {
    const p = await this.evaluate((n) => JSON.parse(Module.ccall('hive_ui_point', 'string', ['string'], [n])), widget);
    if (!p) throw new Error(`no widget ${widget}`);
    return p;
  }
  // Goes to the page and waits for the game's first frame; returns its time after navigation.
  async load(url, timeoutMs = 120000) {
    await this.goto(url);
    const end = Date.now() + timeoutMs;
    while (!(await this.evaluate(isReady).catch(() => false))) {
      if (Date.now() > end) throw new Error(`the first frame: not within ${timeoutMs / 1000} s`);
      await sleep(100);
    }
    return this.evaluate(() => window.hive.firstFrameMs);
  }
  // A path of `steps` points from `from` to `to`.
  static path(from, to, steps) {
    const points = [];
    for (let i = 1; i <= steps; ++i) {
      const t = i / steps;
      points.push({ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t });
    }
    return points;
  }
}

// ---------------------------------------------------------------------------------------------
class ChromiumPhone extends Phone {
  constructor(options) {
    super();
    this.name = 'chromium';
    this.touch = true;
    this.pinch = true;
    this.options = options;
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hive-chromium-'));
  }
  async start() {
    const { chromium } = require('playwright-core');
    this.context = await chromium.launchPersistentContext(this.profile, {
      executablePath: onPath('chromium', 'chromium-browser'),
      headless: true,
      // Containers often have a small /dev/shm; Chromium then keeps its shared memory in /tmp.
      args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist',
             '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required'],
      viewport: CSS, deviceScaleFactor: this.options.ratio, isMobile: true, hasTouch: true,
    });
    this.page = this.context.pages()[0] || await this.context.newPage();
    this.page.on('console', (m) => this.options.log.push(`[${m.type()}] ${m.text()}`));
    this.page.on('pageerror', (e) => this.options.log.push(`[pageerror] ${e.message}`));
    this.cdp = await this.context.newCDPSession(this.page);
    return this;
  }
  goto(url) { return this.page.goto(url); }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  tap(p) { return this.page.touchscreen.tap(p.x, p.y); }
  // `at` (seconds since the epoch) is when the finger moved, as a phone's touch screen stamps it:
  // a busy page may take the event later.
  fingers(type, points, at) {
    return this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 4, radiusY: 4, force: 1 })),
      ...(at !== undefined ? { timestamp: at } : {}),
    });
  }
  // A finger pressed on `p` for `holdMs`, as the screen timed it.
  async press(p, holdMs) {
    const pressed = Date.now() / 1000;
    await this.fingers('touchStart', [p], pressed);
    await sleep(holdMs);
    await this.fingers('touchEnd', [], pressed + holdMs / 1000);
  }
  async drag(from, to, steps = 12, holdMs = 400) {
    await this.fingers('touchStart', [from]);
    await sleep(60);
    for (const p of Phone.path(from, to, steps)) {
      await this.fingers('touchMove', [p]);
      await sleep(40);
    }
    await sleep(holdMs);
    const during = await this.state();
    await this.fingers('touchEnd', []);
    return during;
  }
  async pinchBy(centre, fromSpread, toSpread, steps = 10) {
    const at = (s) => [{ x: centre.x - s / 2, y: centre.y }, { x: centre.x + s / 2, y: centre.y }];
    await this.fingers('touchStart', at(fromSpread));
    await sleep(60);
    for (let i = 1; i <= steps; ++i) {
      await this.fingers('touchMove', at(fromSpread + (toSpread - fromSpread) * (i / steps)));
      await sleep(40);
    }
    await sleep(100);
    await this.fingers('touchEnd', []);
  }
  screenshot(file) { return this.page.screenshot({ path: file }); }
  async close() { await this.context.close(); this.context = null; }
  reopen() { return this.start(); }
  async quit() {
    if (this.context) await this.context.close().catch(() => {});
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// ---------------------------------------------------------------------------------------------
class FirefoxPhone extends Phone {
  constructor(options) {
    super();
    this.name = 'firefox';
    this.touch = true;
    this.pinch = true;
    this.options = options;
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hive-firefox-'));
  }
  async start() {
    const puppeteer = require('puppeteer-core');
    this.browser = await puppeteer.launch({
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: onPath('firefox-esr', 'firefox'),
      headless: true,
      userDataDir: this.profile,
      env: { ...process.env, DISPLAY: this.options.display.name, MOZ_HEADLESS: '1' },
      extraPrefsFirefox: {
        // Touch events on, as on a phone; the service worker and storage as a player has them.
        'dom.w3c_touch_events.enabled': 1,
        'webgl.force-enabled': true,
        'media.autoplay.default': 0,
        'browser.shell.checkDefaultBrowser': false,
        'dom.storage_access.enabled': true,
      },
    });
    const pages = await this.browser.pages();
    this.page = pages[0] || await this.browser.newPage();
    await this.page.setViewport({ ...CSS, deviceScaleFactor: this.options.ratio, hasTouch: true, isMobile: true });
    this.page.on('console', (m) => this.options.log.push(`[${m.type()}] ${m.text()}`));
    this.page.on('pageerror', (e) => this.options.log.push(`[pageerror] ${e.message}`));
    return this;
  }
  goto(url) { return this.page.goto(url); }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  // One round of actions, so the finger's time on the glass does not wait on the driver.
  tap(p) { return this.page.touchscreen.tap(p.x, p.y); }
  async drag(from, to, steps = 12, holdMs = 400) {
    const finger = await this.page.touchscreen.touchStart(from.x, from.y);
    await sleep(60);
    for (const p of Phone.path(from, to, steps)) {
      await finger.move(p.x, p.y);
      await sleep(40);
    }
    await sleep(holdMs);
    const during = await this.state();
    await finger.end();
    return during;
  }
  async pinchBy(centre, fromSpread, toSpread, steps = 10) {
    const a = await this.page.touchscreen.touchStart(centre.x - fromSpread / 2, centre.y);
    const b = await this.page.touchscreen.touchStart(centre.x + fromSpread / 2, centre.y);
    await sleep(60);
    for (let i = 1; i <= steps; ++i) {
      const s = fromSpread + (toSpread - fromSpread) * (i / steps);
      await a.move(centre.x - s / 2, centre.y);
      await b.move(centre.x + s / 2, centre.y);
      await sleep(40);
    }
    await sleep(100);
    await a.end();
    await b.end();
  }
  screenshot(file) { return this.page.screenshot({ path: file }); }
  async close() { await this.browser.close(); this.browser = null; }
  reopen() { return this.start(); }
  async quit() {
    if (this.browser) await this.browser.close().catch(() => {});
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// ---------------------------------------------------------------------------------------------
function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

class WebKitPhone extends Phone {
  constructor(options) {
    super();
    this.name = 'webkit';
    this.touch = false;  // the driver's touches arrive as mouse events
    this.pinch = false;
    this.options = options;
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hive-webkit-'));
  }
  async start() {
    if (!this.driver) {
      this.port = await freePort();
      this.driver = spawn(onPath('WebKitWebDriver'), [`--port=${this.port}`], {
        stdio: ['ignore', 'ignore', 'pipe'],
        // Under Xvfb's software GL, WebKitGTK's DMA-BUF compositor thread crashes inside Mesa once
        // frames come quickly (an idle machine: every run lost its page while the bees farmed);
        // the shared-memory path it falls back to draws the same WebGL canvas.
        env: { ...process.env, DISPLAY: this.options.display.name, GDK_SCALE: String(this.options.ratio),
               GDK_BACKEND: 'x11', LIBGL_ALWAYS_SOFTWARE: '1', WEBKIT_DISABLE_DMABUF_RENDERER: '1' },
      });
      this.driver.stderr.on('data', (d) => this.options.log.push(`[driver] ${String(d).trim()}`));
      const end = Date.now() + 15000;
      for (;;) {
        try {
          const r = await fetch(`http://127.0.0.1:${this.port}/status`);
          if (r.ok) break;
        } catch (e) { /* not listening yet */ }
        if (Date.now() > end) throw new Error('WebKitWebDriver did not start');
        await sleep(100);
      }
    }
    const browser = path.join(__dirname, 'webkit_browser.py');
    const session = await this.call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': {
        binary: browser, args: [this.profile, String(CSS.width), String(CSS.height)] } } },
    }, '');
    this.session = session.sessionId;
    return this;
  }
  async call(method, url, body, prefix = `/session/${this.session}`) {
    // A browser that dies before it answers would leave the request waiting for ever.
    const r = await fetch(`http://127.0.0.1:${this.port}${prefix}${url}`, {
      method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(60000),
    });
    const json = await r.json();
    if (!r.ok || (json.value && json.value.error)) {
      const v = json.value || {};
      throw new Error(`WebDriver ${method} ${url}: ${v.error || r.status}: ${v.message || ''}`);
    }
    return json.value;
  }
  goto(url) { return this.call('POST', '/url', { url }); }
  evaluate(fn, arg) {
    return this.call('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments);`, args: [arg] });
  }
  mouse(actions) {
    return this.call('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
  }
  at(p, duration = 0) { return { type: 'pointerMove', origin: 'viewport', x: Math.round(p.x), y: Math.round(p.y), duration }; }
  tap(p) {
    return this.mouse([this.at(p), { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 50 },
                       { type: 'pointerUp', button: 0 }]);
  }
  async drag(from, to, steps = 12, holdMs = 400) {
    // The button stays down between the two calls: the state is read while it rests.
    await this.mouse([this.at(from), { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 60 },
                      ...Phone.path(from, to, steps).map((p) => this.at(p, 40)), { type: 'pause', duration: holdMs }]);
    const during = await this.state();
    await this.mouse([{ type: 'pointerUp', button: 0 }]);
    return during;
  }
  // Notches of a mouse wheel over `p` (negative: toward the screen's top, which zooms in).
  wheel(p, deltaY) {
    return this.call('POST', '/actions', { actions: [{ type: 'wheel', id: 'wheel', actions: [
      { type: 'scroll', origin: 'viewport', x: Math.round(p.x), y: Math.round(p.y), deltaX: 0, deltaY, duration: 100 }] }] });
  }
  async screenshot(file) {
    fs.writeFileSync(file, Buffer.from(await this.call('GET', '/screenshot'), 'base64'));
  }
  async close() {
    await this.call('DELETE', '');
    this.session = null;
  }
  reopen() { return this.start(); }
  async quit() {
    if (this.session) await this.call('DELETE', '').catch(() => {});
    await stop(this.driver);
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

const ENGINES = { chromium: ChromiumPhone, firefox: FirefoxPhone, webkit: WebKitPhone };

module.exports = { ENGINES, Display, sleep, stop };
