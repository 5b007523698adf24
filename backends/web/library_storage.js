// The page's side of WebStore: localStorage, with its failures sorted out. A refused or full
// storage is said once on the page (KestrelmarkPage.storageFailed), never as an error box.
mergeInto(LibraryManager.library, {
  $KmStorage: {
    // 1: the page may not keep data; 2: full; 3: anything else.
    failure: function (error) {
      var name = error && error.name;
      if (name === 'SecurityError') return 1;
      if (name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || (error && error.code === 22))
        return 2;
      return 3;
    },
    report: function (failure) {
      if (window.KestrelmarkPage && window.KestrelmarkPage.storageFailed) window.KestrelmarkPage.storageFailed(failure);
    },
  },

  kmStorageRead__deps: ['$KmStorage', 'malloc'],
  kmStorageRead: function (keyPtr, failurePtr) {
    HEAP32[failurePtr >> 2] = 0;
    try {
      var value = window.localStorage.getItem(UTF8ToString(keyPtr));
      if (value === null) return 0;
      var size = lengthBytesUTF8(value) + 1,
        at = _malloc(size);
      stringToUTF8(value, at, size);
      return at;
    } catch (error) {
      var failure = KmStorage.failure(error);
      HEAP32[failurePtr >> 2] = failure;
      KmStorage.report(failure);
      return 0;
    }
  },

  // The keys that start with the prefix, one a line; null when there are none or storage is refused.
  kmStorageKeys__deps: ['malloc'],
  kmStorageKeys: function (prefixPtr) {
    try {
      var prefix = UTF8ToString(prefixPtr),
        found = [];
      for (var i = 0; i < window.localStorage.length; ++i) {
        var key = window.localStorage.key(i);
        if (key && key.indexOf(prefix) === 0 && key.indexOf('\n') < 0) found.push(key);
      }
      if (!found.length) return 0;
      var text = found.join('\n'),
        size = lengthBytesUTF8(text) + 1,
        at = _malloc(size);
      stringToUTF8(text, at, size);
      return at;
    } catch (error) {
      return 0;
    }
  },

  kmStorageWrite__deps: ['$KmStorage'],
  kmStorageWrite: function (keyPtr, valuePtr) {
    try {
      window.localStorage.setItem(UTF8ToString(keyPtr), UTF8ToString(valuePtr));
      return 0;
    } catch (error) {
      var failure = KmStorage.failure(error);
      KmStorage.report(failure);
      return failure;
    }
  },
});
