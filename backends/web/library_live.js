// The page's side of WebLiveFeed: the live scores' setup the page keeps (what a join link gave
// it, in localStorage), and the feed's mqtt client, in the site's live.js, loaded the first
// time the app asks for it. What the client hears waits in a list that the module takes in once
// a frame (kmLiveTake), so the app hears the network on its own thread of events.
mergeInto(LibraryManager.library, {
  $KmLive: {
    feed: null,
    news: [],
    tell: function (item) {
      KmLive.news.push(item);
      if (Module._kestrelmark_live_news) Module._kestrelmark_live_news();
    },
  },

  // The setup as JSON ({address, password}), or null when the page has none.
  kmLiveSetup__deps: ['malloc'],
  kmLiveSetup: function () {
    var text = window.KestrelmarkPage && window.KestrelmarkPage.liveSetup ? window.KestrelmarkPage.liveSetup() : null;
    if (!text) return 0;
    var size = lengthBytesUTF8(text) + 1,
      at = _malloc(size);
    stringToUTF8(text, at, size);
    return at;
  },

  kmLiveStart__deps: ['$KmLive'],
  kmLiveStart: function (setupPtr) {
    var setup = JSON.parse(UTF8ToString(setupPtr));
    if (location.protocol === 'https:' && setup.url.indexOf('ws://') === 0) {
      KmLive.tell({ kind: 'failed', text: 'this page came over https, which can only open wss:// connections' });
      return;
    }
    var begin = function () {
      try {
        KmLive.feed = window.KestrelmarkLiveFeed.start(setup, KmLive.tell);
      } catch (error) {
        KmLive.tell({ kind: 'failed', text: String((error && error.message) || error) });
      }
    };
    if (window.KestrelmarkLiveFeed) return begin();
    var script = document.createElement('script');
    // Under its content-hashed name (the site's file map).
    script.src = window.KestrelmarkPage.file ? window.KestrelmarkPage.file('live.js') : 'live.js';
    script.onload = begin;
    script.onerror = function () {
      KmLive.tell({ kind: 'failed', text: 'live.js did not load' });
    };
    document.head.appendChild(script);
  },

  // kind: 0 state, 1 event, 2 result (match names it); its acknowledgement comes back with `id`.
  // Called only once the client has said it is connected.
  kmLivePublish__deps: ['$KmLive'],
  kmLivePublish: function (kind, jsonPtr, matchPtr, id) {
    KmLive.feed.publish(['state', 'event', 'result'][kind], UTF8ToString(jsonPtr), UTF8ToString(matchPtr), id);
  },

  // What the client heard since the last call, as a JSON list; null when nothing.
  kmLiveTake__deps: ['$KmLive', 'malloc'],
  kmLiveTake: function () {
    if (!KmLive.news.length) return 0;
    var text = JSON.stringify(KmLive.news);
    KmLive.news = [];
    var size = lengthBytesUTF8(text) + 1,
      at = _malloc(size);
    stringToUTF8(text, at, size);
    return at;
  },

  kmLiveNow: function () {
    return Date.now();
  },
});
