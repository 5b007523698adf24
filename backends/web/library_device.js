// The page's side of WebDevice.
mergeInto(LibraryManager.library, {
  kmDeviceOnline: function () {
    return navigator.onLine === false ? 0 : 1;
  },

  kmDeviceQuit: function () {
    if (window.KestrelmarkPage && window.KestrelmarkPage.close) window.KestrelmarkPage.close();
  },

  kmDeviceOpenUrl__deps: ['$KmPrompt'],
  kmDeviceOpenUrl: function (urlPtr) {
    var url = UTF8ToString(urlPtr);
    var page = window.KestrelmarkPage;
    var record = { url: url, prompt: false, opened: false };
    (page.opened = page.opened || []).push(record);
    var open = function () {
      var tab = null;
      try {
        tab = window.open(url, '_blank');
      } catch (e) {
        tab = null;
      }
      if (tab) {
        try {
          tab.opener = null;
        } catch (e) {
          /* another origin already */
        }
        record.opened = true;
      }
      return tab;
    };
    // A browser that wants a fresh tap for a new tab gives none: the prompt's button is one.
    if (!open()) {
      record.prompt = true;
      var host = url.replace(/^[a-z]+:\/\//i, '').split('/')[0];
      KmPrompt.show('Open ' + host + ' in a new tab?', 'Open', open, function () {});
    }
  },

  kmDeviceKeepAwake: function (awake) {
    var lock = window.KestrelmarkPage && window.KestrelmarkPage.wakeLock;
    if (!lock) return;
    if (awake) lock.hold();
    else lock.release();
  },

  kmDeviceLog: function (linePtr) {
    var line = UTF8ToString(linePtr);
    var page = window.KestrelmarkPage;
    if (page) {
      page.log = page.log || [];
      page.log.push(line);
      if (page.log.length > 200) page.log.shift();
    }
    if (window.console) console.info('Kestrelmark: ' + line);
  },

  kmDeviceEncodePng__deps: ['malloc'],
  kmDeviceEncodePng: function (rgbPtr, width, height, lengthPtr) {
    try {
      var canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      var context = canvas.getContext('2d');
      var image = context.createImageData(width, height);
      var px = image.data;
      for (var i = 0, o = rgbPtr, n = width * height; i < n; ++i, o += 3) {
        px[4 * i] = HEAPU8[o];
        px[4 * i + 1] = HEAPU8[o + 1];
        px[4 * i + 2] = HEAPU8[o + 2];
        px[4 * i + 3] = 255;
      }
      context.putImageData(image, 0, 0);
      var text = atob(canvas.toDataURL('image/png').split(',')[1]);
      var at = _malloc(text.length);
      for (var j = 0; j < text.length; ++j) HEAPU8[at + j] = text.charCodeAt(j);
      HEAP32[lengthPtr >> 2] = text.length;
      return at;
    } catch (e) {
      return 0;
    }
  },
});
