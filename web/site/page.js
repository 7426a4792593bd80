// The page around the game: the loading bar, one tab at a time, the saved
// progress on IndexedDB, sound on the first touch or click, and messages.
"use strict";
(() => {
  const params = new URLSearchParams(location.search);
  const fill = document.getElementById("fill");
  const what = document.getElementById("what");
  const canvas = document.getElementById("canvas");
  // How often the saved progress goes from the page's file system to
  // IndexedDB while the game runs, besides when the tab is hidden or closed.
  const SYNC_EVERY_MS = 1000;

  function message(text) {
    document.getElementById("loading").style.display = "none";
    const m = document.getElementById("message");
    m.textContent = text;
    m.style.display = "flex";
  }
  function progress(share, text) {
    fill.style.width = Math.round(Math.max(0, Math.min(1, share)) * 100) + "%";
    if (text) what.textContent = text;
  }

  let syncing = false, syncAgain = false;
  function sync() {
    if (typeof FS === "undefined" || !Module.truckMounted) return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn("truckgame: saving progress to IndexedDB failed: " + err);
      if (syncAgain) { syncAgain = false; sync(); }
    });
  }

  const Module = (window.Module = {
    canvas,
    truckPage: {
      origin: location.origin,
      width: Math.max(1, window.innerWidth),
      height: Math.max(1, window.innerHeight),
      mute: params.has("mute") ? "1" : "",
      touch: navigator.maxTouchPoints > 0 || "ontouchstart" in window ? "1" : "",
      input: "",
    },
    preRun: [() => {
      FS.mkdir("/data");
      FS.mount(IDBFS, {}, "/data");
      Module.addRunDependency("truck-progress");
      FS.syncfs(true, (err) => {
        if (err) console.warn("truckgame: reading saved progress from IndexedDB failed: " + err);
        Module.truckMounted = true;
        Module.removeRunDependency("truck-progress");
      });
      const input = params.get("input");
      if (input) {
        Module.addRunDependency("truck-input");
        fetch(input).then((r) => {
          if (!r.ok) throw new Error(input + ": " + r.status + " " + r.statusText);
          return r.text();
        }).then((text) => {
          FS.writeFile("/input.json", text);
          Module.truckPage.input = "/input.json";
          Module.removeRunDependency("truck-input");
        }).catch((e) => message("truckgame: cannot fetch the input file " + e.message));
      }
    }],
    setStatus(text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
      if (m) progress(0.2 + 0.8 * Number(m[1]) / Number(m[2]), "Loading truckgame…");
    },
    print: (t) => console.log(t),
    printErr: (t) => console.error(t),
    truckPageReady() {
      document.getElementById("loading").style.display = "none";
      window.truckMenuShownAt = performance.now();
      setInterval(sync, SYNC_EVERY_MS);
      canvas.focus();
    },
    truckPageError: (text) => message(text),
    // For the tests: stop the game and read its store; save to IndexedDB now.
    truckStoreText: () => JSON.parse(UTF8ToString(Module._truck_store_text())),
    truckPause() { Module._truck_pause(); return Module.truckStoreText(); },
    truckSync: () => new Promise((resolve, reject) => {
      const wait = () => { if (syncing) return setTimeout(wait, 20); FS.syncfs(false, (e) => e ? reject(e) : resolve(true)); };
      wait();
    }),
    onAbort: (what) => message("truckgame stopped: " + what),
  });

  window.addEventListener("resize", () => {
    Module.truckPage.width = window.innerWidth;
    Module.truckPage.height = window.innerHeight;
  });
  document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") sync(); });
  window.addEventListener("pagehide", sync);

  // Browsers start sound only after the player touched or clicked.
  const resume = () => {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === "suspended") ctx.resume();
  };
  for (const ev of ["pointerdown", "touchend", "keydown"]) window.addEventListener(ev, resume, { capture: true });

  function start() {
    progress(0.05);
    const s = document.createElement("script");
    s.src = "truckgame.js";
    s.onerror = () => message("truckgame: the game's files could not be loaded");
    document.body.appendChild(s);
  }

  // One tab at a time: two would write the same saved progress.
  const refused = "truckgame is already open in another tab of this browser. Close that tab (or this one) " +
                  "and reload: two copies would overwrite each other's progress.";
  if (navigator.locks) {
    navigator.locks.request("truckgame-progress", { ifAvailable: true }, (lock) => {
      if (!lock) { message(refused); return; }
      start();
      return new Promise(() => {});  // held as long as the tab is open
    });
  } else {
    // Without Web Locks (a page not served securely): the tabs ask each other.
    const channel = new BroadcastChannel("truckgame-progress");
    let answered = false;
    channel.onmessage = (e) => { if (e.data === "here") answered = true; };
    channel.postMessage("anyone");
    setTimeout(() => {
      if (answered) { message(refused); return; }
      channel.onmessage = (e) => { if (e.data === "anyone") channel.postMessage("here"); };
      start();
    }, 300);
  }
})();
