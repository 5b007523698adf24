// The page's input for PageInput: pointer events on the canvas, Escape, the browser's back
// button or gesture (through a history entry of the app's own), the keys of a keyboard, a
// clicker or a gamepad by the engine's names for them (engine/KeyNames.h: SDL's names, so that
// the desktop and the browser hear the same keys), the page's visibility, and a real <input>
// placed over the focused text field so that the phone's keyboard and its input methods type
// into it.
mergeInto(LibraryManager.library, {
  $KmInput: {
    field: null,
    composing: false,
    primary: null, // the pointer that taps; others are left out
    // The browser's key values that name another key in the engine; F1 to F24 and the rest of
    // these keep their names.
    keyNames: {
      ArrowLeft: 'Left',
      ArrowRight: 'Right',
      ArrowUp: 'Up',
      ArrowDown: 'Down',
      Enter: 'Return',
      ' ': 'Space',
      ContextMenu: 'Menu',
      PageUp: 'PageUp',
      PageDown: 'PageDown',
      Home: 'Home',
      End: 'End',
      Insert: 'Insert',
      Delete: 'Delete',
      Backspace: 'Backspace',
      Tab: 'Tab',
      Pause: 'Pause',
      PrintScreen: 'PrintScreen',
    },
    // The Gamepad API's standard mapping, button by button, as SDL names a game controller's.
    padButtons: [
      'a',
      'b',
      'x',
      'y',
      'leftshoulder',
      'rightshoulder',
      null,
      null,
      'back',
      'start',
      'leftstick',
      'rightstick',
      'dpup',
      'dpdown',
      'dpleft',
      'dpright',
      'guide',
    ],
    padsDown: {}, // "pad index/button" -> true while held
    polling: false,
    // Gamepads are listened for only once one is likely: a page that listens has the browser poll
    // for them hundreds of times a second, gamepad or not. Likely is a key the keyboard path has
    // no name for (a phone hands a gamepad's buttons as such keys to a page that does not read
    // gamepads), the keys' help asked for (F1 or ?: its list says so), or a gamepad read on this
    // site before (remembered under padKey).
    padKey: 'kestrelmark.gamepad',
    padsWanted: false,
    listenForPads: function () {
      if (KmInput.padsWanted) return;
      KmInput.padsWanted = true;
      window.addEventListener('gamepadconnected', function () {
        if (!KmInput.polling) KmInput.pollPads();
      });
      // One connected already, whose button woke the page, is read at once.
      KmInput.pollPads();
    },
    padRemembered: function () {
      try {
        return window.localStorage.getItem(KmInput.padKey) === '1';
      } catch (e) {
        return false;
      }
    },
    rememberPad: function () {
      try {
        if (!KmInput.padRemembered()) window.localStorage.setItem(KmInput.padKey, '1');
      } catch (e) {
        /* not kept: the next start waits for a sign again */
      }
    },
    // A key that the keyboard path does not explain: no name of the engine's, no text, not a
    // modifier or another key a keyboard has.
    unexplained: function (e) {
      return !e.key || e.key === 'Unidentified' || /^Gamepad/.test(e.key);
    },
    keyName: function (e) {
      if (e.code === 'NumpadEnter') return 'Keypad Enter';
      if (KmInput.keyNames.hasOwnProperty(e.key)) return KmInput.keyNames[e.key];
      if (/^F([1-9]|1[0-9]|2[0-4])$/.test(e.key)) return e.key;
      return null;
    },
    sendKey: function (name, down) {
      Module.ccall('kestrelmark_key', null, ['string', 'number'], [name, down ? 1 : 0]);
    },
    // Gamepads are read, not heard: while one is connected each animation frame compares its
    // buttons with the last frame's.
    pollPads: function () {
      var pads = navigator.getGamepads ? navigator.getGamepads() : [];
      var any = false;
      for (var i = 0; i < pads.length; ++i) {
        var pad = pads[i];
        if (!pad || pad.mapping !== 'standard') continue;
        any = true;
        for (var b = 0; b < KmInput.padButtons.length && b < pad.buttons.length; ++b) {
          var name = KmInput.padButtons[b];
          if (!name) continue;
          var id = i + '/' + b,
            down = pad.buttons[b].pressed;
          if (down === !!KmInput.padsDown[id]) continue;
          KmInput.padsDown[id] = down;
          KmInput.sendKey('Pad ' + name, down);
        }
      }
      if (any && !KmInput.polling) KmInput.rememberPad();
      KmInput.polling = any;
      if (any) requestAnimationFrame(KmInput.pollPads);
    },
    send: function (value) {
      Module.ccall('kestrelmark_text', null, ['string', 'number'], [value, KmInput.composing ? 1 : 0]);
    },
    make: function () {
      var field = document.createElement('input');
      field.type = 'text';
      field.id = 'text-input';
      field.setAttribute('autocomplete', 'off');
      field.setAttribute('autocorrect', 'off');
      field.setAttribute('autocapitalize', 'off');
      field.setAttribute('spellcheck', 'false');
      field.setAttribute('enterkeyhint', 'done');
      field.setAttribute('aria-label', 'Text');
      field.hidden = true;
      // The canvas draws the field, its text and its caret; the input is there for the keyboard.
      field.style.cssText =
        'position:absolute;margin:0;padding:0;border:0;outline:0;background:transparent;' +
        'color:transparent;caret-color:transparent;text-align:center;z-index:1;';
      field.addEventListener('compositionstart', function () {
        KmInput.composing = true;
      });
      field.addEventListener('compositionend', function () {
        KmInput.composing = false;
        KmInput.send(field.value);
      });
      field.addEventListener('input', function () {
        KmInput.send(field.value);
      });
      // Enter is the app's Return, as a desktop's keyboard gives it: it lets go of the field,
      // or closes the advert that has come up over it (the field then keeps the keyboard).
      field.addEventListener('keydown', function (e) {
        if (e.key === 'Enter' && !e.isComposing && !e.repeat) {
          e.preventDefault();
          KmInput.sendKey(e.code === 'NumpadEnter' ? 'Keypad Enter' : 'Return', true);
        }
      });
      field.addEventListener('keyup', function (e) {
        if (e.key === 'Enter') KmInput.sendKey(e.code === 'NumpadEnter' ? 'Keypad Enter' : 'Return', false);
      });
      field.addEventListener('blur', function () {
        if (!field.hidden) Module._kestrelmark_text_done();
      });
      document.body.appendChild(field);
      KmInput.field = field;
      return field;
    },
  },

  kmInputListen__deps: ['$KmInput'],
  kmInputListen: function () {
    var canvas = window.KestrelmarkPage.canvas;
    var at = function (e, phase) {
      var box = canvas.getBoundingClientRect();
      Module._kestrelmark_pointer(phase, e.clientX - box.left, e.clientY - box.top);
    };
    canvas.addEventListener('pointerdown', function (e) {
      if (KmInput.primary !== null || (e.pointerType === 'mouse' && e.button !== 0)) return;
      KmInput.primary = e.pointerId;
      // A tap on the canvas lets go of the page's input, as a tap elsewhere lets go of a field.
      if (KmInput.field && document.activeElement === KmInput.field) e.preventDefault();
      at(e, 0);
    });
    var up = function (phase) {
      return function (e) {
        if (e.pointerId !== KmInput.primary) return;
        KmInput.primary = null;
        at(e, phase);
      };
    };
    window.addEventListener('pointerup', up(1));
    window.addEventListener('pointercancel', up(2));

    // Keys typed into the page's input are the field's own; elsewhere a key is heard by its
    // name once however long it is held, and a character it types as typed text ("?").
    var outside = function (e) {
      return !(KmInput.field && e.target === KmInput.field);
    };
    // Enter and Space on a button of the page's mirror (library_mirror.js) press that button.
    var onMirror = function (e) {
      return (e.key === 'Enter' || e.key === ' ') && e.target && e.target.closest && !!e.target.closest('#mirror');
    };
    window.addEventListener('keydown', function (e) {
      if (e.key === 'Escape') {
        if (!e.repeat) Module._kestrelmark_back_key(0);
        return;
      }
      if (!outside(e) || onMirror(e) || e.repeat || e.ctrlKey || e.metaKey || e.altKey) return;
      var name = KmInput.keyName(e);
      if (name === 'F1' || e.key === '?' || KmInput.unexplained(e)) KmInput.listenForPads();
      if (name) {
        // The page does not scroll, go back or open its help for a key the app hears; Tab still
        // moves the keyboard's focus through the page's mirror.
        if (name !== 'Tab') e.preventDefault();
        KmInput.sendKey(name, true);
      } else if (e.key.length === 1 || (e.key.length === 2 && e.key.charCodeAt(0) >= 0xd800)) {
        Module.ccall('kestrelmark_typed', null, ['string'], [e.key]);
      }
    });
    window.addEventListener('keyup', function (e) {
      if (e.key === 'Escape') {
        Module._kestrelmark_back_key(1);
        return;
      }
      var name = KmInput.keyName(e);
      if (name) KmInput.sendKey(name, false);
    });
    if (KmInput.padRemembered()) KmInput.listenForPads();
    // The back button or gesture goes back from the app's own history entry: that is the back
    // key, and the entry is put back, until the app has quit.
    if (window.history && history.pushState) {
      history.replaceState({ kestrelmark: 'page' }, '');
      history.pushState({ kestrelmark: 'app' }, '');
      window.addEventListener('popstate', function () {
        if (window.KestrelmarkPage.closed) return;
        history.pushState({ kestrelmark: 'app' }, '');
        Module._kestrelmark_back_key(2);
      });
    }
    document.addEventListener('visibilitychange', function () {
      Module._kestrelmark_visibility(document.visibilityState === 'visible' ? 1 : 0);
    });
  },

  kmInputShow__deps: ['$KmInput'],
  kmInputShow: function (left, top, width, height, fontPx, valuePtr) {
    var field = KmInput.field || KmInput.make();
    var canvas = window.KestrelmarkPage.canvas;
    field.style.left = canvas.offsetLeft + left + 'px';
    field.style.top = canvas.offsetTop + top + 'px';
    field.style.width = width + 'px';
    field.style.height = height + 'px';
    // Below 16 px a phone zooms into the page when the input takes the keyboard.
    field.style.fontSize = Math.max(16, fontPx) + 'px';
    field.value = UTF8ToString(valuePtr);
    field.hidden = false;
    if (document.activeElement !== field) field.focus({ preventScroll: true });
    var end = field.value.length;
    try {
      field.setSelectionRange(end, end);
    } catch (e) {
      /* not every input type has a selection */
    }
  },

  kmInputHide__deps: ['$KmInput'],
  kmInputHide: function () {
    var field = KmInput.field;
    if (!field || field.hidden) return;
    field.hidden = true;
    KmInput.composing = false;
    if (document.activeElement === field) field.blur();
  },

  kmInputSetValue__deps: ['$KmInput'],
  kmInputSetValue: function (valuePtr) {
    if (!KmInput.field) return;
    KmInput.field.value = UTF8ToString(valuePtr);
    var end = KmInput.field.value.length;
    try {
      KmInput.field.setSelectionRange(end, end);
    } catch (e) {
      /* see above */
    }
  },
});
