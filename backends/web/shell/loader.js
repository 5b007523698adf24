// Kestrelmark's page loader: checks that the browser can run the app, lays the canvas out over
// the whole window at the screen's pixel density (the app letterboxes its scenes in it), loads
// the webfont and the wasm module together and starts the app's first frame once both are in,
// then sets up offline use through the service worker. The app starts in one tab at a time: a
// second tab says so and offers to take over. It also holds the page's helpers for the app: its
// notices (offline, storage), the closing screen, the one-tap prompt, the screen wake lock and
// fullscreen on the first tap. Everything the app or a test needs is on window.KestrelmarkPage.
// Plain ES5 on purpose: a browser too old for WebAssembly must still run this far and say so.
(function () {
  'use strict';

  var FONT_FAMILY = 'Kestrelmark Sans';
  // The phone's own fonts take over for what the webfont does not cover (names in other scripts).
  var FONT_FALLBACK = '"DejaVu Sans", system-ui, -apple-system, "Segoe UI", Roboto, sans-serif';
  var LATIN =
    'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+2000-206F, ' +
    'U+2074, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD';
  var LATIN_EXT =
    'U+0100-024F, U+0259, U+1E00-1EFF, U+2020, U+20A0-20AB, U+20AD-20CF, U+2113, ' + 'U+2C60-2C7F, U+A720-A7FF';

  var canvas = document.getElementById('screen');
  var storageNotice = document.getElementById('storage-notice');
  var updateNotice = document.getElementById('update-notice');
  var page = {
    canvas: canvas,
    state: 'loading', // loading, waiting (another tab keeps the score), ready, failed
    failure: null, // {title, text} once failed
    offline: 'none', // none, unsupported, installing, ready, failed
    offlineFailure: null,
    fontsLoaded: false,
    firstFrameMs: null, // from navigation start to the first drawn frame
    view: null,
    module: null,
    started: false, // the app has drawn its first frame
    closed: false, // the app has quit
    storage: 'ok', // ok, refused, full, failed, newer
    claim: null, // which tab keeps the score: {state, how, mayWrite()} (below)
    onlayout: null, // a hook: called with the new view after every layout
    live: 'none', // the live scores' setup: none, set (by a join link now or before), off, refused
    scene: null, // the app's scene, once it has one
    build: null, // this page's build: the name of its file map (files.HASH.js)
    update: 'none', // a newer build: none, ready (stored, waiting), taking (this page asked for it)
  };
  window.KestrelmarkPage = page;

  // A file of the site by its plain name, as it is served: its content-hashed name from the site's
  // file map (files.HASH.js, loaded before this script; scripts/web.sh), or the name itself.
  var siteFiles = (window.KestrelmarkSite && window.KestrelmarkSite.files) || {};
  page.file = function (name) {
    return siteFiles.hasOwnProperty(name) ? siteFiles[name] : name;
  };

  function show(id, title, text) {
    var box = document.getElementById(id);
    var heading = box.querySelector('h1');
    if (heading) heading.textContent = title;
    box.querySelector('p').textContent = text;
    box.hidden = false;
  }

  page.fail = fail;
  function fail(title, text) {
    if (page.state === 'failed') return;
    page.state = 'failed';
    page.failure = { title: title, text: text };
    canvas.hidden = true;
    show('failure', title, text);
  }

  function offlineFailed(text) {
    page.offline = 'failed';
    page.offlineFailure = text;
    show('offline-notice', null, text);
  }

  // --- The canvas covers the window; its pixels are the screen's pixels, so nothing is scaled
  // up by the browser. The app places its scenes in it, letterboxed.
  function layout() {
    // The storage notice takes a band of its own along the bottom, so that it covers nothing.
    var width = window.innerWidth,
      bands =
        (storageNotice.hidden ? 0 : storageNotice.offsetHeight) + (updateNotice.hidden ? 0 : updateNotice.offsetHeight),
      height = Math.max(1, window.innerHeight - bands);
    // The update's band lies on the storage notice's.
    updateNotice.style.bottom = (storageNotice.hidden ? 0 : storageNotice.offsetHeight) + 'px';
    var ratio = window.devicePixelRatio || 1;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    var pixelWidth = Math.round(width * ratio),
      pixelHeight = Math.round(height * ratio);
    var changed = canvas.width !== pixelWidth || canvas.height !== pixelHeight;
    page.view = {
      cssWidth: width,
      cssHeight: height,
      pixelRatio: ratio,
      pixelWidth: pixelWidth,
      pixelHeight: pixelHeight,
    };
    if (page.module && (changed || !page.started)) {
      // The app sizes the canvas's backing store itself, and draws it again at once.
      page.module._kestrelmark_layout(pixelWidth, pixelHeight, width, height);
    } else if (!page.module) {
      canvas.width = pixelWidth;
      canvas.height = pixelHeight;
    }
    if (page.onlayout) page.onlayout(page.view);
  }

  // A change of pixel density (zoom, another monitor) fires no resize: watch the current one.
  function watchPixelRatio() {
    if (!window.matchMedia) return;
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changed = function () {
      if (query.removeEventListener) query.removeEventListener('change', changed);
      layout();
      watchPixelRatio();
    };
    if (query.addEventListener) query.addEventListener('change', changed);
  }

  // --- The webfont: Latin before the first frame; Latin Extended only when a text needs it.
  page.font = function (px, bold) {
    return (bold ? 'bold ' : '') + px + 'px "' + FONT_FAMILY + '", ' + FONT_FALLBACK;
  };
  // Starts loading what `text` needs; resolves when it can be drawn in the webfont.
  page.fontsFor = function (text, bold) {
    if (!document.fonts || !document.fonts.load) return Promise.resolve();
    return document.fonts.load(page.font(28, bold), text).then(
      function () {},
      function () {}
    );
  };

  function loadFonts() {
    if (!window.FontFace || !document.fonts) return Promise.resolve(false);
    var first = [];
    var faces = [
      ['DejaVuSans-latin.woff2', '400', LATIN, true],
      ['DejaVuSans-Bold-latin.woff2', '700', LATIN, true],
      ['DejaVuSans-latin-ext.woff2', '400', LATIN_EXT, false],
      ['DejaVuSans-Bold-latin-ext.woff2', '700', LATIN_EXT, false],
    ];
    faces.forEach(function (f) {
      var face = new FontFace(FONT_FAMILY, 'url(' + page.file('fonts/' + f[0]) + ') format("woff2")', {
        weight: f[1],
        unicodeRange: f[2],
        display: 'block',
      });
      document.fonts.add(face);
      if (f[3]) first.push(face.load());
    });
    // Without the webfont the app still runs, in the phone's fonts.
    return Promise.all(first).then(
      function () {
        page.fontsLoaded = true;
        mark('kestrelmark-fonts');
        return true;
      },
      function (error) {
        if (window.console) console.warn('Kestrelmark: the webfont did not load; using the system fonts', error);
        return false;
      }
    );
  }

  // --- Live scores. A join link, SITE#live=ADDRESS&password=PASSWORD (scripts/broker.sh prints
  // one per table; &keepalive=SECONDS may follow), sets the page up as that table's scorer: the
  // address and the password are kept in localStorage, and taken out of the address bar and the
  // history entry at once. The fragment never reaches the site's server.
  // #live=off forgets the setup.
  var LIVE_KEY = 'kestrelmark.live';
  function takeJoinLink() {
    var hash = location.hash;
    if (hash.indexOf('#live=') !== 0) return;
    var fields = {};
    hash
      .slice(1)
      .split('&')
      .forEach(function (part) {
        var at = part.indexOf('=');
        if (at < 0) return;
        try {
          fields[decodeURIComponent(part.slice(0, at))] = decodeURIComponent(part.slice(at + 1));
        } catch (e) {
          /* a bad escape: the field is left out */
        }
      });
    // Replaced, not pushed: neither the address bar nor the history keeps the password.
    if (window.history && history.replaceState) history.replaceState(null, '', location.pathname + location.search);
    try {
      if (fields.live === 'off') {
        localStorage.removeItem(LIVE_KEY);
        page.live = 'off';
        return;
      }
      var setup = { address: fields.live, password: fields.password || '' };
      if (/^[0-9]+$/.test(fields.keepalive || '')) setup.keepalive = Number(fields.keepalive);
      localStorage.setItem(LIVE_KEY, JSON.stringify(setup));
      page.live = 'set';
    } catch (e) {
      page.live = 'refused'; // storage refused: the page cannot keep a setup
    }
  }
  // The setup as JSON text, or null: read by the module (library_live.js) as it starts.
  page.liveSetup = function () {
    try {
      return localStorage.getItem(LIVE_KEY);
    } catch (e) {
      return null;
    }
  };

  // --- The wasm module.
  function loadScript(src) {
    return new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = function () {
        reject(new Error(src + ' did not load'));
      };
      document.head.appendChild(script);
    });
  }

  // The benchmark's marks of the start: the fonts in, the module's script in, the module ready.
  function mark(name) {
    if (window.performance && performance.mark) performance.mark(name);
  }

  // The module is made (and the app's stores read) once this tab keeps the score. The loader
  // compiles the wasm itself, from its stream, and keeps the compiled module: the sound's worker
  // runs it too (library_audio.js), with the module's script, which it reads from the browser's
  // cache (kmScript, a whole address: a worker made from a blob resolves no relative one).
  function loadModule() {
    var script = page.file('kestrelmark-app.js'),
      wasm = page.file('kestrelmark-app.wasm');
    return loadScript(script)
      .then(function () {
        mark('kestrelmark-script');
        if (typeof window.createKestrelmark !== 'function') throw new Error(script + ' holds no module');
        return claimed;
      })
      .then(function () {
        return new Promise(function (resolve, reject) {
          var settings = {
            canvas: canvas,
            kmScript: new URL(script, location.href).href,
            kmFactory: 'createKestrelmark',
            print: function (text) {
              if (window.console) console.log(text);
            },
            printErr: function (text) {
              if (window.console) console.warn(text);
            },
            locateFile: function (name) {
              return page.file(name);
            },
            instantiateWasm: function (imports, receive) {
              compiled(wasm, imports).then(function (result) {
                settings.kmWasmModule = result.module;
                receive(result.instance, result.module);
              }, reject);
              return {};
            },
          };
          window.createKestrelmark(settings).then(resolve, reject);
        });
      })
      .then(function (module) {
        mark('kestrelmark-module');
        return module;
      });
  }

  // The wasm compiled and instantiated: {module, instance}; from its stream where the browser can.
  function compiled(file, imports) {
    var whole = function () {
      return fetch(file, { credentials: 'same-origin' })
        .then(function (response) {
          if (!response.ok) throw new Error(file + ' did not load (' + response.status + ')');
          return response.arrayBuffer();
        })
        .then(function (bytes) {
          return WebAssembly.instantiate(bytes, imports);
        });
    };
    if (typeof WebAssembly.instantiateStreaming !== 'function') return whole();
    return WebAssembly.instantiateStreaming(fetch(file, { credentials: 'same-origin' }), imports).catch(whole);
  }

  // The test hooks. runScript runs a script of the headless driver inside the page (beside the
  // app, which goes on) and resolves to what the driver prints; `options` is the driver's option
  // list, such as ['--date', '2026-12-22']. Its module is the tests' own (test/, beside the
  // site, not in it), loaded the first time. readFile reads a file it wrote (a screenshot).
  // appState is the app's own view of itself.
  var scriptModule = null;
  function loadScriptModule() {
    if (!scriptModule)
      scriptModule = loadScript('test/kestrelmark-script.js').then(function () {
        return window.createKestrelmarkScript({ print: function () {}, printErr: function () {} });
      });
    return scriptModule;
  }
  page.runScript = function (text, options) {
    return loadScriptModule().then(function (m) {
      var output = m.ccall(
        'kestrelmark_run_script',
        'string',
        ['string', 'string'],
        [text, (options || []).join('\n')]
      );
      return { code: m.ccall('kestrelmark_last_exit_code', 'number', [], []), output: output };
    });
  };
  page.readFile = function (path) {
    return loadScriptModule().then(function (m) {
      return m.FS.readFile(path);
    });
  };
  page.appState = function () {
    if (!page.module) throw new Error('the app has not started');
    return JSON.parse(page.module.ccall('kestrelmark_test_state', 'string', [], []));
  };

  // Called by the app once its first frame is on the canvas.
  page.frameDrawn = function () {
    if (page.firstFrameMs !== null) return;
    page.firstFrameMs = performance.now();
    page.started = true;
    mark('kestrelmark-first-frame');
  };

  // --- The app has quit: a page cannot close itself, so it says so; the back button leaves.
  page.close = function () {
    if (page.closed) return;
    page.closed = true;
    page.wakeLock.release();
    canvas.hidden = true;
    var box = document.getElementById('closed');
    box.querySelector('button').onclick = function () {
      location.reload();
    };
    box.hidden = false;
  };

  // --- The browser's storage refused or full: said once in a band of its own (the canvas makes
  // room for it), with what is not kept; dismissed with its button, and gone once a write
  // lands again. The app goes on in memory meanwhile.
  var STORAGE_WORDS = {
    refused:
      'This browser does not let Kestrelmark keep data: the matches scored here are not kept once the page is closed.',
    full:
      "This browser's storage for Kestrelmark is full: the matches scored now are not kept once the page is " +
      'closed, until there is room again.',
    failed: 'Kestrelmark could not store its data: the matches scored now are not kept once the page is closed.',
    newer:
      'A newer version of Kestrelmark keeps its data in this browser, so this one leaves it alone: the matches ' +
      'scored here are not kept. Reload the page to get the newer version.',
  };
  page.storageFailed = function (failure) {
    var kind = failure === 1 ? 'refused' : failure === 2 ? 'full' : failure === 5 ? 'newer' : 'failed';
    // Said once: a notice dismissed stays away while the same failure lasts.
    if (page.storage === kind) return;
    page.storage = kind;
    storageNotice.querySelector('p').textContent = STORAGE_WORDS[kind];
    storageNotice.hidden = false;
    layout();
  };
  page.storageWorks = function () {
    if (page.storage === 'ok') return;
    page.storage = 'ok';
    storageNotice.hidden = true;
    layout();
  };
  storageNotice.querySelector('button').addEventListener('click', function () {
    storageNotice.hidden = true;
    layout();
  });

  // --- One tab keeps the score. Two tabs that each write the store from their own memory lose
  // a match, so the app starts in one tab at a time; the others say so over the whole page and
  // take over with one tap (the tab that loses the claim stops writing and says so). Web Locks
  // where the browser has them (a secure page: https, or localhost); elsewhere (plain http) a
  // claim under a key of its own in localStorage, given back when its tab closes, whose holder
  // answers over a BroadcastChannel, so that the claim of a tab that was killed is taken.
  var CLAIM_LOCK = 'kestrelmark-scoring',
    CLAIM_KEY = 'kestrelmark.claim',
    TAKE_OVER = 'kestrelmark.takeover'; // in sessionStorage: this tab reloads to take over
  var gotClaim;
  var claimed = new Promise(function (resolve) {
    gotClaim = resolve;
  });
  var claim = (page.claim = {
    state: 'asking', // asking, held, elsewhere (the app waits), lost (another tab took over)
    how: null, // locks, key (the localStorage claim), none (no storage to share)
    mayWrite: function () {
      return claim.state === 'held';
    },
  });
  var claimBox = document.getElementById('claim');
  var CLAIM_WORDS = {
    elsewhere: [
      'Kestrelmark is open in another tab',
      'One tab keeps the score at a time, so that no match is lost. Close the other tab, or keep the ' +
        'score here: the other tab then stops.',
    ],
    lost: [
      'Another tab keeps the score now',
      'This tab stopped saving when another tab took over the score. Keep the score here to carry on ' +
        'from what was saved: the other tab then stops.',
    ],
  };

  function holding() {
    if (claim.state === 'held') return;
    claim.state = 'held';
    claimBox.hidden = true;
    gotClaim();
  }
  function notHolding(state) {
    if (claim.state === state) return;
    claim.state = state;
    if (page.state === 'loading') page.state = 'waiting';
    claimBox.querySelector('h1').textContent = CLAIM_WORDS[state][0];
    claimBox.querySelector('p').textContent = CLAIM_WORDS[state][1];
    claimBox.hidden = false;
  }
  // A tab whose app has run has its memory from before the other tab's: it takes over afresh.
  function takeOverAfresh() {
    try {
      sessionStorage.setItem(TAKE_OVER, '1');
    } catch (e) {
      /* no session storage: the page starts waiting, and a tap takes over */
    }
    location.reload();
  }

  function claimWithLocks(takingOver) {
    claim.how = 'locks';
    var ask = function (options) {
      var mine = false;
      navigator.locks
        .request(CLAIM_LOCK, options, function () {
          mine = true;
          holding();
          return new Promise(function () {}); // held while the page lives
        })
        .catch(function () {
          // Stolen by a tab that took over (a request given up before it was granted is not).
          if (mine) notHolding('lost');
        });
    };
    if (takingOver) return ask({ steal: true });
    var waiting = window.AbortController ? new AbortController() : null;
    ask(waiting ? { signal: waiting.signal } : {});
    // The tab reloaded a moment ago may hold it still: the wait is said only when it lasts.
    setTimeout(function () {
      if (claim.state === 'asking') notHolding('elsewhere');
    }, 400);
    claim.take = function () {
      if (waiting) waiting.abort();
      ask({ steal: true });
    };
  }

  function claimWithKey(takingOver) {
    claim.how = 'key';
    var id = Math.random().toString(36).slice(2) + Date.now().toString(36);
    var channel = window.BroadcastChannel ? new BroadcastChannel('kestrelmark.claim') : null;
    var written = false;
    var holder = function () {
      try {
        return localStorage.getItem(CLAIM_KEY);
      } catch (e) {
        return null;
      }
    };
    var write = function () {
      try {
        localStorage.setItem(CLAIM_KEY, id);
        written = true;
      } catch (e) {
        written = false; // storage full: the claim stays this tab's, unwritten
      }
    };
    // Storage full may leave the claim unwritten: then only its state says.
    claim.mayWrite = function () {
      return claim.state === 'held' && (!written || holder() === id);
    };
    // Taken at once by a tap; otherwise confirmed a moment later, so that of two tabs that
    // take a free claim together only one keeps it.
    var take = function (confirm) {
      write();
      if (!confirm) return holding();
      setTimeout(function () {
        if (!written || holder() === id) holding();
        else notHolding('elsewhere');
      }, 100);
    };
    window.addEventListener('storage', function (e) {
      if (e.key !== CLAIM_KEY && e.key !== null) return;
      var now = holder();
      if (claim.state === 'held' && written && now !== id) notHolding('lost');
      else if (claim.state === 'elsewhere' && !now) take(true);
    });
    if (channel)
      channel.onmessage = function (e) {
        var data = e.data || {};
        if (data.ask === id && claim.state === 'held') channel.postMessage({ here: id });
        if (data.gone && claim.state === 'elsewhere' && !holder()) take(true);
      };
    window.addEventListener('pagehide', function () {
      if (claim.state !== 'held' || holder() !== id) return;
      try {
        localStorage.removeItem(CLAIM_KEY);
      } catch (e) {
        /* nothing to give back */
      }
      if (channel) channel.postMessage({ gone: id });
    });
    claim.take = function () {
      take(false);
    };
    var current = holder();
    if (takingOver || !current) return take(!takingOver);
    // A claim whose tab does not answer was left by a tab that was killed.
    if (!channel) return notHolding('elsewhere');
    var answered = false;
    var listen = function (e) {
      if (e.data && e.data.here === current) answered = true;
    };
    channel.addEventListener('message', listen);
    channel.postMessage({ ask: current });
    setTimeout(function () {
      channel.removeEventListener('message', listen);
      if (claim.state !== 'asking') return;
      if (answered) notHolding('elsewhere');
      else take(true);
    }, 500);
  }

  function claimScoring() {
    var takingOver = false;
    try {
      takingOver = sessionStorage.getItem(TAKE_OVER) === '1';
      sessionStorage.removeItem(TAKE_OVER);
    } catch (e) {
      /* no session storage */
    }
    claimBox.querySelector('button').addEventListener('click', function () {
      if (page.module) return takeOverAfresh();
      if (claim.take) claim.take();
    });
    // While another tab keeps the score this tab's app hears no key (the box covers its taps).
    var quiet = function (e) {
      if (claim.state === 'elsewhere' || claim.state === 'lost') e.stopImmediatePropagation();
    };
    window.addEventListener('keydown', quiet, true);
    window.addEventListener('keyup', quiet, true);
    // A page back from the back-forward cache has let go of its claim: it starts again.
    window.addEventListener('pageshow', function (e) {
      if (e.persisted) location.reload();
    });
    var storage = null;
    try {
      storage = window.localStorage;
    } catch (e) {
      storage = null;
    }
    if (navigator.locks && typeof navigator.locks.request === 'function') return claimWithLocks(takingOver);
    if (storage) return claimWithKey(takingOver);
    // No storage to share, nothing to lose to another tab.
    claim.how = 'none';
    holding();
  }

  // The browser may clear an uninstalled site's data to make room; ask it to keep this one's.
  function askToKeepStorage() {
    if (navigator.storage && navigator.storage.persist)
      navigator.storage.persist().then(
        function () {},
        function () {}
      );
  }

  // --- Updates. A new build is stored in the background by its service worker, which then waits
  // (sw.js): the page says "A new version is ready" only while the app is at its menu, where no
  // match is on the scoreboard, and its button has the new build take over and reloads the page.
  // A match in progress is never reloaded: a page whose worker another page replaced goes on as
  // it is, its files still served from its build's cache, and offers the reload at the menu.
  var UPDATE_CHECK_MS = 60 * 60 * 1000;
  function showUpdate() {
    var shown = page.update === 'ready' && page.scene === 'MainMenu';
    if (updateNotice.hidden === !shown) return;
    updateNotice.hidden = !shown;
    layout();
  }
  page.sceneShown = function (name) {
    page.scene = name;
    showUpdate();
  };
  function updateReady() {
    if (page.update !== 'none') return;
    page.update = 'ready';
    showUpdate();
  }
  function watchForUpdates(registration) {
    page.registration = registration;
    // Only a worker that comes while another controls the page is an update.
    var installed = function (worker) {
      if (worker && worker.state === 'installed' && navigator.serviceWorker.controller) updateReady();
    };
    var follow = function (worker) {
      if (worker)
        worker.addEventListener('statechange', function () {
          installed(worker);
        });
    };
    installed(registration.waiting);
    follow(registration.installing);
    registration.addEventListener('updatefound', function () {
      follow(registration.installing);
    });
    // The first worker taking a page it did not control yet (the first visit) is no update.
    var controlled = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      if (!controlled) return (controlled = true);
      if (page.update === 'taking') location.reload();
      // Another page had the new build take over: this one runs on, and reloads at the menu.
      else updateReady();
    });
    // An umpire's phone may keep the page open all day: it asks for a new build now and then.
    setInterval(page.checkForUpdate, UPDATE_CHECK_MS);
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'visible') page.checkForUpdate();
    });
  }
  // Asks the server for a newer build; resolves once asked.
  page.checkForUpdate = function () {
    if (!page.registration) return Promise.resolve();
    return page.registration.update().then(
      function () {},
      function () {} // offline: asked again later
    );
  };
  // The new build takes over, and the page reloads in it.
  page.takeUpdate = function () {
    var waiting = page.registration && page.registration.waiting;
    if (!waiting) return location.reload();
    page.update = 'taking';
    waiting.postMessage({ kind: 'take-over' });
  };
  updateNotice.querySelector('button').addEventListener('click', page.takeUpdate);

  // The service worker asks each open page which build it runs, so that it keeps the caches of
  // those still open (sw.js); asked as the page loads, so the answer is given from the start.
  function answerWhichBuild() {
    if (!('serviceWorker' in navigator)) return;
    var map = document.querySelector('script[src*="files."]');
    page.build = map ? map.getAttribute('src').split('/').pop() : null;
    navigator.serviceWorker.addEventListener('message', function (event) {
      if (event.data && event.data.kind === 'which-build' && event.ports && event.ports[0])
        event.ports[0].postMessage({ build: page.build });
    });
    if (navigator.serviceWorker.startMessages) navigator.serviceWorker.startMessages();
  }

  // --- Offline: the service worker stores the build; say so when it cannot.
  function setUpOffline() {
    if (!('serviceWorker' in navigator)) {
      page.offline = 'unsupported';
      return;
    }
    navigator.serviceWorker.addEventListener('message', function (event) {
      if (event.data && event.data.kind === 'install-failed')
        offlineFailed(
          'Kestrelmark could not be stored for use without a network (' +
            event.data.reason +
            '). It works while this page has a connection; reload to try again.'
        );
    });
    page.offline = 'installing';
    navigator.serviceWorker.register('sw.js').then(
      function (registration) {
        var watch = function (worker) {
          if (!worker) return;
          var last = worker.state;
          worker.addEventListener('statechange', function () {
            // A worker that goes redundant straight from installing failed to store the files;
            // one replaced later by a newer version went through installed first.
            if (worker.state === 'redundant' && last === 'installing' && page.offline !== 'failed')
              offlineFailed(
                'Kestrelmark could not be stored for use without a network. It works while this ' +
                  'page has a connection; reload to try again.'
              );
            last = worker.state;
          });
        };
        watch(registration.installing);
        watchForUpdates(registration);
        return navigator.serviceWorker.ready.then(function (ready) {
          if (page.offline !== 'failed') page.offline = 'ready';
          // The builds no page runs any more may go now.
          if (navigator.serviceWorker.controller) navigator.serviceWorker.controller.postMessage({ kind: 'hello' });
          // Once live scores are set up, the feed's script is stored for use without a network too.
          if (page.live === 'set' && ready.active) ready.active.postMessage({ kind: 'store-live' });
        });
      },
      function (error) {
        offlineFailed(
          'Kestrelmark cannot be set up for use without a network here (' +
            error.message +
            '). It works while this page has a connection.'
        );
      }
    );
  }

  // --- The screen wake lock, held while the app asks for it and taken again whenever the page
  // becomes visible (the browser lets go of it when the page is hidden).
  page.wakeLock = (function () {
    var wanted = false,
      sentinel = null,
      pending = null;
    function take() {
      if (!wanted || sentinel || pending || !navigator.wakeLock || document.visibilityState !== 'visible')
        return Promise.resolve(!!sentinel);
      pending = navigator.wakeLock.request('screen').then(
        function (lock) {
          pending = null;
          if (!wanted)
            return lock.release().then(function () {
              return false;
            });
          sentinel = lock;
          lock.addEventListener('release', function () {
            if (sentinel === lock) sentinel = null;
          });
          return true;
        },
        function () {
          pending = null; // refused (battery saver, no gesture yet): asked again at the next chance
          return false;
        }
      );
      return pending;
    }
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'visible') take();
    });
    return {
      hold: function () {
        wanted = true;
        return take();
      },
      release: function () {
        wanted = false;
        var lock = sentinel;
        sentinel = null;
        return lock ? lock.release() : Promise.resolve();
      },
      held: function () {
        return !!sentinel;
      },
    };
  })();

  // --- Fullscreen at the first tap, where the browser allows it; never in an installed app,
  // which has the whole screen already, and never asked twice.
  function fullscreenOnFirstTap() {
    var root = document.documentElement;
    var standalone =
      (window.matchMedia && window.matchMedia('(display-mode: standalone)').matches) || navigator.standalone === true;
    if (!(root.requestFullscreen || root.webkitRequestFullscreen) || standalone) return;
    var onTap = function () {
      window.removeEventListener('pointerup', onTap, true);
      if (document.fullscreenElement || document.webkitFullscreenElement) return;
      try {
        var asked = (root.requestFullscreen || root.webkitRequestFullscreen).call(root, { navigationUI: 'hide' });
        if (asked && asked.catch) asked.catch(function () {});
      } catch (e) {
        /* refused: the page stays as it is */
      }
    };
    // A pointerup counts as a user gesture for touch, pen and mouse alike.
    window.addEventListener('pointerup', onTap, true);
  }

  // --- Start.
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail(
      'This browser cannot run Kestrelmark',
      'Kestrelmark needs WebAssembly, which this browser does not have or has turned off. ' +
        'Open this page in a current Chrome, Safari, Firefox or Edge.'
    );
    return;
  }
  answerWhichBuild();
  takeJoinLink();
  if (page.live === 'none' && page.liveSetup()) page.live = 'set';
  layout();
  window.addEventListener('resize', layout);
  watchPixelRatio();
  fullscreenOnFirstTap();
  claimScoring();
  Promise.all([loadFonts(), loadModule()]).then(
    function (loaded) {
      if (page.state === 'failed') return;
      page.module = loaded[1];
      layout();
      page.module._kestrelmark_start();
      if (page.state === 'failed') return;
      page.state = 'ready';
      // Storing the build for offline use waits for the first frame, so that it does not take
      // the network from what the first view needs.
      setUpOffline();
      askToKeepStorage();
    },
    function (error) {
      fail(
        'Kestrelmark could not start',
        'Its program did not load (' +
          ((error && error.message) || error) +
          '). ' +
          'Check the connection and reload the page.'
      );
    }
  );
})();
