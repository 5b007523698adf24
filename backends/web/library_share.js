// The page's side of WebShareSheet, and its one-tap prompt. The app shares a moment after the
// tap that asked for it; a browser that wants a fresh tap for a share, a new tab or the
// clipboard (NotAllowedError) gets one from the prompt's button, whose click is that tap.
mergeInto(LibraryManager.library, {
  $KmPrompt: {
    // Shows the prompt with `text` and a button that runs `action` in its own click; `dismissed`
    // runs when it is put away instead. One prompt at a time: a new one replaces the old.
    show: function (text, label, action, dismissed) {
      var box = document.getElementById('prompt');
      if (!box) {
        dismissed();
        return;
      }
      var go = box.querySelector('.go'),
        later = box.querySelector('.later');
      if (KmPrompt.pending) KmPrompt.pending();
      var close = function () {
        box.hidden = true;
        go.onclick = later.onclick = null;
        KmPrompt.pending = null;
      };
      KmPrompt.pending = function () {
        close();
        dismissed();
      };
      box.querySelector('p').textContent = text;
      go.textContent = label;
      go.onclick = function () {
        close();
        action();
      };
      later.onclick = function () {
        close();
        dismissed();
      };
      box.hidden = false;
      go.focus({ preventScroll: true });
    },
    pending: null,
    refused: function (error) {
      return !!error && error.name === 'NotAllowedError';
    },
  },

  $KmShare__deps: ['$KmPrompt'],
  $KmShare: {
    copy: function (text) {
      if (navigator.clipboard && navigator.clipboard.writeText) return navigator.clipboard.writeText(text);
      return new Promise(function (resolve, reject) {
        var area = document.createElement('textarea');
        area.value = text;
        area.style.cssText = 'position:fixed;opacity:0;';
        document.body.appendChild(area);
        area.select();
        var copied = false;
        try {
          copied = document.execCommand('copy');
        } catch (e) {
          /* refused */
        }
        area.remove();
        if (copied) resolve();
        else reject(new DOMException('copy refused', 'NotAllowedError'));
      });
    },
    download: function (bytes, name, type) {
      var url = URL.createObjectURL(new Blob([bytes], { type: type }));
      var link = document.createElement('a');
      link.href = url;
      link.download = name;
      link.style.display = 'none';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () {
        URL.revokeObjectURL(url);
      }, 60000);
    },
    // What the download and the copy did, said on the page for a few seconds.
    notice: null,
    say: function (record, text) {
      record.notice = text;
      var box = document.getElementById('share-notice');
      if (!box) return;
      box.querySelector('p').textContent = text;
      box.hidden = false;
      clearTimeout(KmShare.notice);
      KmShare.notice = setTimeout(function () {
        box.hidden = true;
      }, 5000);
    },
  },

  kmShare__deps: ['$KmShare', '$KmPrompt'],
  kmShare: function (bytesPtr, length, namePtr, typePtr, subjectPtr, textPtr) {
    var bytes = HEAPU8.slice(bytesPtr, bytesPtr + length);
    var name = UTF8ToString(namePtr),
      type = UTF8ToString(typePtr),
      subject = UTF8ToString(subjectPtr),
      text = UTF8ToString(textPtr);
    var page = window.KestrelmarkPage;
    var record = {
      how: null,
      prompt: null,
      name: name,
      type: type,
      subject: subject,
      text: text,
      bytes: length,
      ended: false,
      notice: null,
    };
    (page.shares = page.shares || []).push(record);
    var ended = false;
    var done = function () {
      if (ended) return;
      ended = true;
      record.ended = true;
      Module._kestrelmark_share_done();
    };
    var file = null;
    try {
      if (length > 0) file = new File([bytes], name, { type: type });
    } catch (e) {
      /* no File constructor: no file share */
    }
    if (file && navigator.canShare && navigator.share && navigator.canShare({ files: [file] })) {
      record.how = 'share';
      var sheet = function () {
        return navigator.share({ files: [file], title: subject, text: text });
      };
      sheet().then(done, function (error) {
        if (!KmPrompt.refused(error)) return done(); // closed by the user, or failed
        record.prompt = 'share';
        KmPrompt.show(
          'Share your score with the picture of the board?',
          'Share',
          function () {
            sheet().then(done, done);
          },
          done
        );
      });
      return;
    }
    record.how = 'download';
    if (length > 0) KmShare.download(bytes, name, type);
    var saved = length <= 0 ? null : /^image\//.test(type) ? 'Picture' : name;
    var said = function (copied) {
      KmShare.say(
        record,
        saved
          ? saved + ' saved to your downloads' + (copied ? ', text copied' : '')
          : copied
            ? 'Text copied'
            : 'Nothing was shared'
      );
    };
    var copied = function () {
      said(true);
      done();
    };
    KmShare.copy(text).then(copied, function () {
      record.prompt = 'copy';
      KmPrompt.show(
        (saved === 'Picture' ? 'The picture is downloaded. ' : saved ? name + ' is downloaded. ' : '') +
          'Copy the message to go with it?',
        'Copy',
        function () {
          KmShare.copy(text).then(copied, function () {
            said(false);
            done();
          });
        },
        function () {
          said(false);
          done();
        }
      );
    });
  },
});
