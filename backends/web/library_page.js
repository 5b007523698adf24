// What the browser program tells the page's loader (backends/web/shell/loader.js, window.KestrelmarkPage),
// and the page's own events that go to the app.
mergeInto(LibraryManager.library, {
  kmPageFirstFrame: function () {
    window.KestrelmarkPage.frameDrawn();
  },

  // A scene loaded: the page offers a new version only at the menu.
  kmPageSceneShown: function (namePtr) {
    if (window.KestrelmarkPage.sceneShown) window.KestrelmarkPage.sceneShown(UTF8ToString(namePtr));
  },

  kmPageFailed: function (textPtr) {
    window.KestrelmarkPage.fail('Kestrelmark could not start', UTF8ToString(textPtr));
  },

  // The scene to open first: the page address's ?scene=NAME (as the desktop's --scene), or the
  // splash. Into `out`, at most `size` bytes.
  kmPageScene: function (out, size) {
    var scene = 'Splash';
    try {
      var asked = new URLSearchParams(location.search).get('scene');
      if (asked && /^[A-Za-z][A-Za-z0-9]*$/.test(asked)) scene = asked;
    } catch (e) {
      /* an old browser: the splash */
    }
    stringToUTF8(scene, out, size);
  },

  kmPageListen__deps: ['kmInputListen'],
  kmPageListen: function () {
    _kmInputListen();
    window.addEventListener('online', function () {
      Module._kestrelmark_online(1);
    });
    window.addEventListener('offline', function () {
      Module._kestrelmark_online(0);
    });
    // A face that comes in later (Latin Extended, for a name that needs it) measures otherwise.
    if (document.fonts && document.fonts.addEventListener)
      document.fonts.addEventListener('loadingdone', function () {
        Module._kestrelmark_fonts_changed();
      });
  },
});
