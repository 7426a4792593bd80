// The web build's tests in headless Chromium, driven over its DevTools
// protocol: the page loads and draws the main menu, a recorded input plays
// from the menu into the career and drives, the money and fuel texts show,
// a reload keeps the progress, a second tab is refused, and the console
// shows no error. Prints the download size, the time to the main menu and
// the career's frame times. Exit status 77: Chromium could not start.
//   node web/tests/browser_test.js SITE_DIR [OUT_DIR]
"use strict";
const { spawn, spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");

const site = path.resolve(process.argv[2] || "build-web/site");
const outDir = path.resolve(process.argv[3] || path.join(site, "..", "test"));
const root = path.resolve(__dirname, "..", "..");
fs.mkdirSync(outDir, { recursive: true });

const SKIP = 77;
for (const sig of ["SIGINT", "SIGTERM"]) process.on(sig, () => process.exit(1));
let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok: " : "FAILED: ") + what);
  if (!ok) failures++;
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the static server ----
function startServer() {
  return new Promise((resolve, reject) => {
    const p = spawn("python3", [path.join(root, "web", "serve.py"), "--root", site, "--port", "0"],
                    { stdio: ["ignore", "pipe", "inherit"] });
    let text = "";
    p.stdout.on("data", (d) => {
      text += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) resolve({ proc: p, url: m[0] });
    });
    p.on("exit", (code) => reject(new Error("the static server ended (" + code + ")")));
    // The server and the browser go with this process, however it ends.
    process.on("exit", () => p.kill());
  });
}

// ---- Chromium over --remote-debugging-pipe ----
function findChromium() {
  for (const c of [process.env.CHROMIUM, "chromium", "chromium-browser", "google-chrome"]) {
    if (c && spawnSync("sh", ["-c", "command -v " + c]).status === 0) return c;
  }
  return null;
}

class Browser {
  constructor(exe) {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), "truckgame-chromium-"));
    this.proc = spawn(exe, ["--headless=new", "--no-sandbox", "--use-gl=swiftshader", "--enable-unsafe-swiftshader",
      "--remote-debugging-pipe", "--no-first-run", "--no-default-browser-check", "--disable-extensions",
      "--window-size=1280,720", "--user-data-dir=" + this.profile, "about:blank"],
      { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    this.stderr = "";
    this.proc.stdio[2].on("data", (d) => { this.stderr += d; });
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    let buf = Buffer.alloc(0);
    this.proc.stdio[4].on("data", (d) => {
      buf = Buffer.concat([buf, d]);
      let end;
      while ((end = buf.indexOf(0)) >= 0) {
        const msg = JSON.parse(buf.subarray(0, end).toString());
        buf = buf.subarray(end + 1);
        if (msg.id && this.waiting.has(msg.id)) {
          const w = this.waiting.get(msg.id);
          this.waiting.delete(msg.id);
          msg.error ? w.reject(new Error(w.method + ": " + msg.error.message)) : w.resolve(msg.result);
        } else if (msg.method) {
          for (const l of this.listeners) l(msg);
        }
      }
    });
    this.exited = new Promise((r) => this.proc.on("exit", r));
    process.on("exit", () => this.proc.kill());
  }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(msg) + "\0");
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, method }));
  }
  async close() {
    try { await Promise.race([this.send("Browser.close"), sleep(3000)]); } catch (e) { /* already gone */ }
    this.proc.kill();
    await this.exited;
    // Chromium's helper processes may still be writing to the profile as
    // the browser ends: try again a little later, and leave it at worst.
    for (let i = 0; i < 10; i++) {
      try { fs.rmSync(this.profile, { recursive: true, force: true }); break; } catch (e) { await sleep(300); }
    }
  }
}

class Tab {
  constructor(browser, sessionId, targetId) {
    Object.assign(this, { browser, sessionId, targetId, errors: [] });
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === "Runtime.consoleAPICalled" && process.env.TRUCK_WEB_CONSOLE)
        console.log("console." + m.params.type + ": " + m.params.args.map((a) => a.value ?? a.description ?? "").join(" "));
      if (m.method === "Log.entryAdded" && process.env.TRUCK_WEB_CONSOLE) console.log("log: " + m.params.entry.level + " " + m.params.entry.text);
      if (m.method === "Runtime.consoleAPICalled" && (m.params.type === "error" || m.params.type === "assert"))
        this.errors.push("console: " + m.params.args.map((a) => a.value ?? a.description ?? "").join(" "));
      if (m.method === "Runtime.exceptionThrown")
        this.errors.push("exception: " + (m.params.exceptionDetails.exception?.description ||
                                          m.params.exceptionDetails.text));
      if (m.method === "Log.entryAdded" && m.params.entry.level === "error")
        this.errors.push("log: " + m.params.entry.text + (m.params.entry.url ? " (" + m.params.entry.url + ")" : ""));
    });
  }
  static async open(browser) {
    // A window of its own: a tab behind another would get no animation frames.
    const { targetId } = await browser.send("Target.createTarget", { url: "about:blank", newWindow: true });
    const { sessionId } = await browser.send("Target.attachToTarget", { targetId, flatten: true });
    const t = new Tab(browser, sessionId, targetId);
    for (const d of ["Runtime.enable", "Log.enable", "Page.enable"]) await t.send(d);
    await t.send("Emulation.setDeviceMetricsOverride", { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
    return t;
  }
  send(method, params) { return this.browser.send(method, params, this.sessionId); }
  async eval(expr) {
    const r = await this.send("Runtime.evaluate", { expression: expr, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error("in the page: " + (r.exceptionDetails.exception?.description || expr));
    return r.result.value;
  }
  status() { return this.eval("window.Module && Module.calledRun ? JSON.parse(UTF8ToString(Module._truck_status())) : null"); }
  async until(what, test, seconds) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const v = await test();
      if (v) return v;
      if (Date.now() > end) throw new Error("timed out after " + seconds + " s waiting for " + what);
      await sleep(200);
    }
  }
  async screenshot(file) {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    const png = Buffer.from(data, "base64");
    fs.writeFileSync(file, png);
    return decodePng(png);
  }
}

// Chromium's screenshots: 8-bit RGB or RGBA, not interlaced.
function decodePng(buf) {
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < buf.length) {
    const len = buf.readUInt32BE(at), type = buf.toString("ascii", at + 4, at + 8);
    const body = buf.subarray(at + 8, at + 8 + len);
    if (type === "IHDR") {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12]) throw new Error("unexpected PNG format");
    } else if (type === "IDAT") idat.push(body);
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, px = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? px[y * stride + x - channels] : 0, b = y ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y ? px[(y - 1) * stride + x - channels] : 0;
      let v = row[x];
      if (f === 1) v += a; else if (f === 2) v += b; else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      px[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, px };
}

// A drawn screen has many colours and no one colour over most of it.
function notBlank(img) {
  const counts = new Map();
  for (let i = 0; i < img.px.length; i += img.channels * 7) {
    const k = (img.px[i] << 16) | (img.px[i + 1] << 8) | img.px[i + 2];
    counts.set(k, (counts.get(k) || 0) + 1);
  }
  const samples = img.px.length / (img.channels * 7);
  const top = Math.max(...counts.values());
  return { colours: counts.size, topShare: top / samples, ok: counts.size > 32 && top / samples < 0.8 };
}

// A point of the reference screen (y up) in the page, letterboxed as the
// game fits its screen into the window.
function pagePoint(status, width, height, [x, y]) {
  const [rw, rh] = status.screen;
  const scale = Math.min(width / rw, height / rh), ox = (width - rw * scale) / 2, oy = (height - rh * scale) / 2;
  return { x: ox + x * scale, y: oy + (rh - y) * scale };
}

function gzipSize(file) { return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length; }

async function main() {
  const exe = findChromium();
  if (!exe) { console.log("skipped: no Chromium found (install the chromium package)"); process.exit(SKIP); }
  const server = await startServer();
  const browser = new Browser(exe);
  const started = await Promise.race([browser.send("Browser.getVersion").then(() => true, () => false),
                                      browser.exited.then(() => false), sleep(60000).then(() => false)]);
  if (!started) {
    console.log("skipped: Chromium could not start: " + (browser.stderr.trim().split("\n").pop() || "no answer"));
    server.proc.kill();
    process.exit(SKIP);
  }
  const figures = {};
  let phoneBrowser = null;
  try {
    const files = ["index.html", "page.js", "truckgame.js", "truckgame.wasm", "truckgame.data"];
    figures.download = files.reduce((s, f) => s + gzipSize(path.join(site, f)), 0);
    check(figures.download < 10e6, "compressed download " + (figures.download / 1e6).toFixed(2) + " MB, under 10 MB");

    // The main menu.
    const tab = await Tab.open(browser);
    await tab.send("Page.navigate", { url: server.url + "?mute" });
    figures.menuMs = await tab.until("the main menu", () => tab.eval("window.truckMenuShownAt"), 180);
    await tab.until("30 frames", async () => ((await tab.status()) || {}).frame >= 30, 60);
    const menu = await tab.status();
    check(menu.scene === "MainMenu", "the first scene is the main menu (" + menu.scene + ")");
    const shot = notBlank(await tab.screenshot(path.join(outDir, "menu.png")));
    check(shot.ok, "the menu is drawn: " + shot.colours + " colours, the commonest on " +
          Math.round(shot.topShare * 100) + "% of the screen (" + path.join(outDir, "menu.png") + ")");

    // A second tab of the same game is refused.
    const second = await Tab.open(browser);
    await second.send("Page.navigate", { url: server.url + "?mute" });
    const refused = await second.until("the second tab's message", () =>
      second.eval("(() => { const m = document.getElementById('message'); " +
                  "return m && m.style.display === 'flex' && m.textContent; })()"), 30);
    check(/already open in another tab/.test(refused), "a second tab is refused: \"" + refused + "\"");
    check(!(await second.eval("!!window.Module && !!Module._truck_status")), "the second tab did not start the game");
    await tab.browser.send("Target.closeTarget", { targetId: second.targetId });
    await tab.send("Page.bringToFront");

    // The mouse opens the more-apps panel, whose catalogue comes from the
    // page's own server over fetch.
    const moreApps = pagePoint(menu, 1280, 720, menu.buttons["/Canvas/Menu/Home/MoreApps"]);
    for (const type of ["mouseMoved", "mousePressed", "mouseReleased"])
      await tab.send("Input.dispatchMouseEvent", { type, ...moreApps, button: "left", clickCount: 1 });
    const appNames = (st) => st.texts.filter((t) => t.node === "/Canvas/Panel/View/Content/Template/appname")
      .map((t) => t.text);
    const panel = await tab.until("the more-apps catalogue", async () => {
      const s = await tab.status();
      return s && appNames(s).length >= 5 && s;
    }, 60);
    const apps = appNames(panel);
    check(panel.scene === "MoreApps" && apps.length === 5 && apps[0] === "City Cargo Rush",
          "a click opens the more-apps panel with the server's catalogue (" + panel.scene + ": " + apps.join(", ") + ")");
    await sleep(1000);  // the icons come after the list
    const appsShot = notBlank(await tab.screenshot(path.join(outDir, "more_apps.png")));
    check(appsShot.ok, "the more-apps panel is drawn (" + path.join(outDir, "more_apps.png") + ")");

    // Every scene of the build list loads and is drawn.
    for (let i = 0; i < panel.buildListSize; i++) {
      await tab.eval("Module._truck_load_scene(" + i + ")");
      const s = await tab.until("scene " + i + " of the build list", async () => {
        const st = await tab.status();
        return st && st.sceneIndex === i && st;
      }, 60);
      await tab.until("frames of " + s.scene, async () => (await tab.status()).frame >= s.frame + 30, 60);
      if (s.scene === "Career") {
        // The keyboard reaches the game as in the window.
        const key = { key: "w", code: "KeyW", windowsVirtualKeyCode: 87, nativeVirtualKeyCode: 87 };
        await tab.send("Input.dispatchKeyEvent", { type: "keyDown", ...key });
        const down = await tab.until("the W key held", async () => (await tab.status()).keys.includes("w"), 10)
          .then(() => true, () => false);
        await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
        const up = await tab.until("the W key let go", async () => !(await tab.status()).keys.includes("w"), 10)
          .then(() => true, () => false);
        check(down && up, "a key pressed in the browser is held by the game and let go");
      }
      const file = path.join(outDir, "scene-" + i + "-" + s.scene + ".png");
      const shot = notBlank(await tab.screenshot(file));
      check(shot.ok, "scene " + i + " of the build list, " + s.scene + ", plays and is drawn (" + file + ")");
    }

    // The recorded drive: menu, career, garage, road.
    const input = "tests/career_drive.input.json";
    await tab.send("Page.navigate", { url: server.url + "?mute&input=" + input });
    await tab.until("the recorded drive to end", async () => ((await tab.status()) || {}).replayFinished, 600);
    const drive = await tab.status();
    check(drive.scene === "Career", "the recording ends in the career (" + drive.scene + ")");
    const text = (node) => (drive.texts.find((t) => t.node === node) || {}).text;
    check(/^Total Money: \$\d/.test(text("/Canvas/Money") || ""), "the money text shows: \"" + text("/Canvas/Money") + "\"");
    check(/^Fuel Quantity: \d/.test(text("/Canvas/Fuel") || ""), "the fuel text shows: \"" + text("/Canvas/Fuel") + "\"");
    check(/^Fuel Quantity: (?!400 )/.test(text("/Canvas/Fuel") || ""), "driving used fuel");
    const career = drive.frameTimes.Career;
    figures.career = career;
    const driveShot = notBlank(await tab.screenshot(path.join(outDir, "career.png")));
    check(driveShot.ok, "the career is drawn (" + path.join(outDir, "career.png") + ")");

    // A reload keeps the progress: the store as it was when the game stopped.
    const before = await tab.eval("Module.truckPause()");
    await tab.eval("Module.truckSync()");
    // A mark on this page tells it from the reloaded one.
    await tab.eval("window.truckBeforeReload = true");
    await tab.send("Page.reload");
    await tab.until("the main menu after the reload", () =>
      tab.eval("!window.truckBeforeReload && window.truckMenuShownAt").catch(() => false), 180);
    const after = await tab.eval("Module.truckStoreText()");
    const kept = Object.keys(before).filter((k) => JSON.stringify(before[k]) === JSON.stringify(after[k]));
    check(Object.keys(before).length > 0 && kept.length === Object.keys(before).length,
          "a reload keeps the progress (" + kept.length + " of " + Object.keys(before).length + " values, money " +
          JSON.stringify(before.totalMoney) + ")");
    for (const e of tab.errors) console.log("  " + e);
    check(tab.errors.length === 0, "no error in the browser's console");

    // A phone held sideways, in a browser of its own, played by touch only:
    // a finger orbits the menu camera, taps lead into the career, and
    // fingers on the pedals and steering drive.
    phoneBrowser = new Browser(exe);
    const phone = await Tab.open(phoneBrowser);
    const W = 915, H = 412;
    await phone.send("Emulation.setDeviceMetricsOverride", { width: W, height: H, deviceScaleFactor: 1, mobile: true });
    await phone.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    // With sound: it starts with the first touch.
    await phone.send("Page.navigate", { url: server.url });
    await phone.until("the phone's main menu", async () => ((await phone.status()) || {}).frame >= 240, 180);
    const touch = (type, points) => phone.send("Input.dispatchTouchEvent", { type, touchPoints: points });
    const tap = async (node, scene) => {
      const s = await phone.until(node + " to tap", async () => {
        const st = await phone.status();
        return st && (!scene || st.scene === scene) && st.buttons[node] && st;
      }, 120);
      const p = pagePoint(s, W, H, s.buttons[node]);
      await touch("touchStart", [{ ...p, id: 1 }]);
      await sleep(100);
      await touch("touchEnd", []);
    };
    const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    // The opening glide has settled by now; a drag across the truck turns the view.
    const still = (await phone.status()).camera;
    await sleep(500);
    const drift = distance(still, (await phone.status()).camera);
    await touch("touchStart", [{ x: W * 0.6, y: H * 0.5, id: 1 }]);
    for (let i = 1; i <= 10; i++) {
      await sleep(50);
      await touch("touchMove", [{ x: W * 0.6 - i * 25, y: H * 0.5, id: 1 }]);
    }
    await touch("touchEnd", []);
    await sleep(1000);
    const sound = await phone.eval("(() => { const c = Module.SDL2 && Module.SDL2.audioContext; " +
                                   "return c ? c.state : 'no audio context'; })()");
    check((await phone.status()).audio && sound === "running", "sound plays after the first touch (" + sound + ")");
    const turned = distance(still, (await phone.status()).camera);
    check(turned > 1 && turned > 10 * drift, "a finger dragged across the menu turns its camera by " +
          turned.toFixed(2) + " (it drifted " + drift.toFixed(3) + " without)");
    await tap("/Canvas/Menu/Home/Play", "MainMenu");
    await tap("/Canvas/Menu/Play/Career", "MainMenu");
    await tap("/Canvas/SceneButtons/Career");
    await phone.until("the career on the phone", async () => ((await phone.status()) || {}).scene === "Career", 120);
    const fuel = async () => Number(/Fuel Quantity: (\d+)/.exec(((await phone.status()).texts
      .find((t) => t.node === "/Canvas/Fuel") || {}).text || "")?.[1]);
    // The career shows its placeholder text until its first update.
    const fuelBefore = await phone.until("the phone's fuel text", fuel, 60);
    const st = await phone.status();
    const control = (key) => st.touchControls.find((c) => c.key === key);
    check(!!control("w") && !!control("a"), "the phone shows the touch controls over the career");
    // Two fingers at once: the GAS pedal and the left steering button.
    const gas = pagePoint(st, W, H, control("w").centre), left = pagePoint(st, W, H, control("a").centre);
    await touch("touchStart", [{ ...gas, id: 1 }]);
    await touch("touchStart", [{ ...gas, id: 1 }, { ...left, id: 2 }]);
    const from = (await phone.status()).frame;
    const held = await phone.until("both fingers' keys", async () => {
      const k = (await phone.status()).keys;
      return k.includes("w") && k.includes("a") && k;
    }, 30);
    check(true, "two fingers hold GAS and steering at once (" + held.join(", ") + ")");
    await phone.until("frames with the pedal held", async () => (await phone.status()).frame > from + 480, 180);
    await touch("touchEnd", [{ ...gas, id: 1 }]);
    await touch("touchEnd", []);
    const afterGas = await fuel();
    check(afterGas < fuelBefore, "fingers on the GAS pedal drive: fuel " + fuelBefore + " to " + afterGas);
    const lifted = await phone.until("the keys let go", async () => (await phone.status()).keys.length === 0, 30)
      .then(() => true, () => false);
    check(lifted, "lifting the fingers lets go of every key");
    notBlank(await phone.screenshot(path.join(outDir, "phone.png")));
    for (const e of phone.errors) console.log("  " + e);
    check(phone.errors.length === 0, "no error in the phone's console");
  } catch (e) {
    check(false, e.message);
  } finally {
    if (phoneBrowser) await phoneBrowser.close();
    await browser.close();
    server.proc.kill();
  }
  const ms = (f) => f ? f.mean.toFixed(2) + " ms mean (" + (1000 / f.mean).toFixed(0) + " fps), median " +
                        f.median.toFixed(2) + " ms, 95th percentile " + f.p95.toFixed(2) + " ms" : "none";
  console.log("figures: compressed download " + (figures.download / 1e6).toFixed(2) + " MB");
  if (figures.menuMs) console.log("figures: main menu shown " + (figures.menuMs / 1000).toFixed(2) + " s after navigation");
  if (figures.career) {
    console.log("figures: career drive, frame to frame: " + ms(figures.career.interval));
    console.log("figures: career drive, the game's work in a frame: " + ms(figures.career.work));
  }
  fs.writeFileSync(path.join(outDir, "figures.json"), JSON.stringify(figures, null, 1));
  console.log(failures ? failures + " browser test(s) failed" : "browser tests passed");
  process.exit(failures ? 1 : 0);
}

if (require.main === module) main().catch((e) => { console.error(e); process.exit(1); });
module.exports = { Browser, Tab, startServer, findChromium, notBlank, sleep };
