// The page around the game: downloads it with a loading bar, reads the saved progress
// from IndexedDB before the first frame, makes sure one tab plays at a time, fetches the
// advert secrets from the host, and starts the program (tumble.js / tumble.wasm). With
// ?record in the address the run is recorded (docs/recording.md) and handed out at the end.
'use strict';

(function () {
  const dbName = 'tumble';
  const storeName = 'settings';
  const lockName = 'tumble-game';
  const channel = 'BroadcastChannel' in self ? new BroadcastChannel('tumble') : null;

  const $ = (id) => document.getElementById(id);
  const show = (id, on) => { $(id).hidden = !on; };
  const bar = $('bar').firstElementChild;

  function fail(why) {
    console.error('tumble: ' + why);
    show('loading', false);
    $('failed-why').textContent = why;
    show('failed', true);
  }

  // The saved settings -------------------------------------------------------------------
  // One object store of key -> text. The program writes each change as one transaction
  // (tumbleStore.write), created at once so that a later reader (another tab taking over)
  // is ordered after it.
  const tumbleStore = {
    db: null,
    values: {},
    pending: 0,
    failed: false,
    retry: new Map(),
    idle: [],
    open() {
      return new Promise((resolve) => {
        let request;
        try {
          request = indexedDB.open(dbName, 1);
        } catch (e) {
          resolve(false);
          return;
        }
        request.onupgradeneeded = () => request.result.createObjectStore(storeName);
        request.onerror = () => resolve(false);
        request.onblocked = () => resolve(false);
        request.onsuccess = () => {
          this.db = request.result;
          const tx = this.db.transaction(storeName, 'readonly');
          const all = tx.objectStore(storeName);
          const keys = all.getAllKeys();
          const values = all.getAll();
          tx.oncomplete = () => {
            keys.result.forEach((k, i) => {
              if (typeof k === 'string' && typeof values.result[i] === 'string')
                this.values[k] = values.result[i];
            });
            resolve(true);
          };
          tx.onerror = tx.onabort = () => resolve(false);
        };
      });
    },
    // entries: [[key, text], ...]; resolves true once the transaction has committed.
    write(entries) {
      if (!this.db) return false;
      // A change that did not land goes out again with this one (the newer value wins).
      const retry = this.retry;
      this.retry = new Map();
      entries = [...new Map([...retry, ...entries])];
      let tx;
      try {
        tx = this.db.transaction(storeName, 'readwrite', { durability: 'strict' });
        const s = tx.objectStore(storeName);
        for (const [k, v] of entries) s.put(v, k);
      } catch (e) {
        console.warn('tumble: could not save the settings (' + e + ')');
        this.retry = new Map(entries);
        return false;
      }
      for (const [k, v] of entries) this.values[k] = v;
      this.pending++;
      const done = (ok) => {
        this.pending--;
        if (!ok && !this.failed) {
          this.failed = true;
          console.warn('tumble: a change of the settings could not be saved');
        }
        if (this.pending === 0) this.idle.splice(0).forEach((f) => f());
      };
      tx.oncomplete = () => done(true);
      tx.onabort = () => {
        for (const [k, v] of entries) if (!this.retry.has(k)) this.retry.set(k, v);
        done(false);
      };
      return true;
    },
    // Resolves once every change written so far has landed (or failed).
    flushed() {
      return this.pending === 0 ? Promise.resolve() : new Promise((r) => this.idle.push(r));
    },
  };
  self.tumbleStore = tumbleStore;

  // Downloads ------------------------------------------------------------------------------
  const progress = { wasm: [0, 1], data: [0, 1] };
  function drawProgress() {
    let got = 0, total = 0;
    for (const [g, t] of Object.values(progress)) { got += g; total += t; }
    bar.style.width = Math.min(100, (100 * got) / Math.max(total, 1)).toFixed(1) + '%';
  }
  async function download(url, part) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
    const total = Number(response.headers.get('content-length')) || 0;
    if (!response.body || !total) {
      const whole = await response.arrayBuffer();
      progress[part] = [1, 1];
      drawProgress();
      return whole;
    }
    progress[part] = [0, total];
    const reader = response.body.getReader();
    const chunks = [];
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      got += value.length;
      progress[part] = [Math.min(got, total), total];
      drawProgress();
    }
    const out = new Uint8Array(got);
    let at = 0;
    for (const c of chunks) { out.set(c, at); at += c.length; }
    return out.buffer;
  }

  // The advert network's secrets, from the host that serves the page; none is fine.
  async function adSecrets() {
    try {
      const r = await fetch('ad-secrets.json', { cache: 'no-store' });
      if (!r.ok) return {};
      const s = await r.json();
      const env = {};
      if (typeof s.media_key === 'string' && s.media_key) env.TUMBLE_AD_MEDIA_KEY = s.media_key;
      if (typeof s.client_id === 'string' && s.client_id) env.TUMBLE_AD_CLIENT_ID = s.client_id;
      return env;
    } catch (e) {
      return {};
    }
  }

  // Recording a run ----------------------------------------------------------------------------
  // ?record: the program writes the run into a file in the page's memory, from the first
  // frame. tumbleRecording() ends the run there and returns the recording's text (a
  // replay on the desktop plays it again exactly); tumbleSaveRecording() saves it as a
  // file. Without ?record both hand out nothing and nothing is recorded.
  const query = new URLSearchParams(location.search);
  const recordingFile = '/tumble-run.rec';
  self.tumbleRecording = () =>
    (self.Module && Module._tumble_end_recording ? UTF8ToString(Module._tumble_end_recording()) : '');
  self.tumbleSaveRecording = () => {
    const text = tumbleRecording();
    if (!text) return false;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = 'tumble-run.rec';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    return true;
  };

  // Starting ---------------------------------------------------------------------------------
  let started = false;
  async function start() {
    started = true;
    show('elsewhere', false);
    show('loading', true);
    try {
      const [wasm, data, stored, env] = await Promise.all([
        download('tumble.wasm', 'wasm'),
        download('tumble.data', 'data'),
        tumbleStore.open(),
        adSecrets(),
      ]);
      if (!stored) console.warn('tumble: no saved progress here (IndexedDB cannot be opened); playing without it');
      self.Module = {
        canvas: $('screen'),
        wasmBinary: wasm,
        getPreloadedPackage: () => data,
        arguments: [...query.getAll('arg'), ...(query.has('record') ? ['--record', recordingFile] : [])],
        preRun: [() => Object.assign(ENV, env)],
        print: (t) => console.log(t),
        printErr: (t) => (/^tumble error:/.test(t) ? console.error(t) : console.log(t)),
        onAbort: (why) => fail(String(why)),
        tumbleReady: () => {
          show('loading', false);
          // When the first frame is on the screen (the load figure in docs/performance.md).
          const firstFrame = () => {
            if (Module._tumble_frame_count() >= 1) self.tumbleFirstFrame = performance.now();
            else requestAnimationFrame(firstFrame);
          };
          requestAnimationFrame(firstFrame);
          // ?hold: no frame runs until the caller steps them (tests, frame by frame).
          if (query.has('hold')) Module._tumble_hold(1);
        },
      };
      const script = document.createElement('script');
      script.src = 'tumble.js';
      script.onerror = () => fail('tumble.js could not be loaded');
      document.body.appendChild(script);
    } catch (e) {
      fail(String(e && e.message ? e.message : e));
    }
  }

  // Stops this tab's game for another tab: no change begins after this, and the lock goes
  // only once every change already begun has landed.
  let releaseLock = null;
  async function yieldToOtherTab() {
    if (!releaseLock) return;
    if (self.Module && self.Module._tumble_stop) self.Module._tumble_stop();
    await tumbleStore.flushed();
    show('loading', false);
    show('elsewhere', true);
    const release = releaseLock;
    releaseLock = null;
    release();
  }
  if (channel) {
    channel.onmessage = (e) => {
      if (e.data === 'take-over') yieldToOtherTab();
      else if (e.data === 'who-plays' && releaseLock) channel.postMessage('playing');
    };
  }

  // Whether another tab answers that it plays. The lock alone cannot tell: a tab being
  // reloaded or closed holds it until its old page is gone.
  function anotherTabPlays() {
    if (!channel) return Promise.resolve(true);
    return new Promise((resolve) => {
      const listen = new BroadcastChannel('tumble');
      const done = (answer) => { listen.close(); resolve(answer); };
      listen.onmessage = (e) => { if (e.data === 'playing') done(true); };
      setTimeout(() => done(false), 400);
      channel.postMessage('who-plays');
    });
  }

  function holdLock(mode) {
    return new Promise((resolve) => {
      navigator.locks.request(lockName, mode, (lock) => {
        if (!lock) { resolve(false); return undefined; }
        resolve(true);
        return new Promise((r) => { releaseLock = r; });
      });
    });
  }

  async function begin() {
    if (!('locks' in navigator)) { start(); return; }
    if (await holdLock({ ifAvailable: true })) { start(); return; }
    if (!(await anotherTabPlays())) { await holdLock({}); start(); return; }
    show('loading', false);
    show('elsewhere', true);
  }

  $('play-here').onclick = async () => {
    $('play-here').disabled = true;
    if (channel) channel.postMessage('take-over');
    await holdLock({});
    $('play-here').disabled = false;
    // A tab that played before starts afresh, reading what the other tab saved.
    if (started) { location.reload(); return; }
    start();
  };

  // Phones: the first tap asks for the whole screen in portrait, where the browser lets it.
  let askedFullscreen = false;
  window.addEventListener('touchend', () => {
    if (askedFullscreen) return;
    askedFullscreen = true;
    const el = document.documentElement;
    if (el.requestFullscreen && !document.fullscreenElement)
      el.requestFullscreen({ navigationUI: 'hide' })
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('portrait'))
        .catch(() => {});
  }, { passive: true });
  // The game refuses every touch's default (scrolling, zooming); one the browser has made
  // uncancelable (a touch that began while it was scrolling) is let be, without a warning.
  const preventDefault = Event.prototype.preventDefault;
  Event.prototype.preventDefault = function () { if (this.cancelable) preventDefault.call(this); };
  for (const type of ['contextmenu', 'selectstart', 'dragstart', 'gesturestart'])
    document.addEventListener(type, (e) => e.preventDefault());

  if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('tumble: no offline copy (' + e + ')'));

  begin();
})();
