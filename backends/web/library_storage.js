// The page's side of the browser's stores (backends/web/WebStorage.h): localStorage key by key,
// with its failures sorted out. A refused or full storage is said on the page
// (KestrelmarkPage.storageFailed), never as an error box, and unsaid once a write lands again
// (KestrelmarkPage.storageWorks). A tab that does not keep the score (KestrelmarkPage.claim)
// has every write refused.
mergeInto(LibraryManager.library, {
  $KmStorage: {
    failing: 0,
    // 1: the page may not keep data; 2: full; 3: anything else.
    failure: function (error) {
      var name = error && error.name;
      if (name === 'SecurityError') return 1;
      if (name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || (error && error.code === 22))
        return 2;
      return 3;
    },
    // 4: another tab keeps the score (the loader says so), 5: a newer version's store.
    report: function (failure) {
      if (failure === 4) return;
      KmStorage.failing = failure;
      if (window.KestrelmarkPage && window.KestrelmarkPage.storageFailed) window.KestrelmarkPage.storageFailed(failure);
    },
    mayWrite: function () {
      var claim = window.KestrelmarkPage && window.KestrelmarkPage.claim;
      return !claim || !claim.mayWrite || claim.mayWrite();
    },
    // Writes `value` under `key`, or removes `key` when `value` is null; 0 or the failure.
    write: function (key, value) {
      if (!KmStorage.mayWrite()) return 4;
      try {
        if (value === null) window.localStorage.removeItem(key);
        else window.localStorage.setItem(key, value);
      } catch (error) {
        var failure = KmStorage.failure(error);
        KmStorage.report(failure);
        return failure;
      }
      // A removal lands even in full storage: only a write says that storage works again.
      if (value !== null && KmStorage.failing && KmStorage.failing !== 5) {
        KmStorage.failing = 0;
        if (window.KestrelmarkPage && window.KestrelmarkPage.storageWorks) window.KestrelmarkPage.storageWorks();
      }
      return 0;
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
    return KmStorage.write(UTF8ToString(keyPtr), UTF8ToString(valuePtr));
  },

  kmStorageRemove__deps: ['$KmStorage'],
  kmStorageRemove: function (keyPtr) {
    return KmStorage.write(UTF8ToString(keyPtr), null);
  },

  // What the store found as it opened (a newer version's store), said on the page.
  kmStorageSay__deps: ['$KmStorage'],
  kmStorageSay: function (failure) {
    KmStorage.report(failure);
  },
});
