// The page's side of WebAudio: one AudioContext, made (or resumed) at the first touch or key,
// as phones allow; each clip's samples as two Float32Arrays, turned into an AudioBuffer once
// the context is there. The clips are synthesised in a worker that runs this module without its
// app (the loader keeps the compiled module for it, Module.kmWasmModule, and names its script,
// Module.kmScript; the worker reads the script from the browser's cache), and posts each clip
// as it is made; where there is no worker, or it fails, here, one a task.
mergeInto(LibraryManager.library, {
  $KmAudio: {
    context: null,
    clips: [], // index to {left, right, rate, volume, buffer, made: 'worker' or 'page'}
    playing: [], // index to the source that plays it
    waiting: [], // loops asked for before the clip or the context was there
    setUpDone: false,
    count: 0,
    Context: null,
    sound: { effects: true, music: true },
    // A clip's gain: its volume, or nothing while its kind is muted.
    gainOf: function (clip) {
      return (clip.music ? KmAudio.sound.music : KmAudio.sound.effects) ? clip.volume : 0;
    },
    start: function (index, loop) {
      var clip = KmAudio.clips[index],
        context = KmAudio.context;
      if (!clip || !context || context.state !== 'running') return false;
      if (!clip.buffer) {
        clip.buffer = context.createBuffer(2, clip.left.length, clip.rate);
        clip.buffer.getChannelData(0).set(clip.left);
        clip.buffer.getChannelData(1).set(clip.right);
        clip.gain = context.createGain();
        clip.gain.gain.value = KmAudio.gainOf(clip);
        clip.gain.connect(context.destination);
      }
      var old = KmAudio.playing[index];
      if (old) {
        try {
          old.stop();
        } catch (e) {
          /* already over */
        }
      }
      var source = context.createBufferSource();
      source.buffer = clip.buffer;
      source.loop = !!loop;
      source.connect(clip.gain);
      source.start();
      KmAudio.playing[index] = source;
      return true;
    },
    // A clip made, here or in the worker.
    take: function (index, left, right, rate, volume, music, made) {
      if (KmAudio.clips[index]) return;
      KmAudio.clips[index] = {
        left: left,
        right: right,
        rate: rate,
        volume: volume,
        music: !!music,
        buffer: null,
        made: made,
      };
      var at = KmAudio.waiting.indexOf(index);
      if (at >= 0 && KmAudio.start(index, true)) KmAudio.waiting.splice(at, 1);
    },
    // The clips not made yet, made on the page's thread, one a task.
    onPage: function () {
      var next = 0;
      var one = function () {
        while (next < KmAudio.count && KmAudio.clips[next]) ++next;
        if (next >= KmAudio.count) return;
        Module._kestrelmark_synthesise(next++);
        setTimeout(one, 0);
      };
      setTimeout(one, 0);
    },
    // The worker's code, as text (it runs in a scope of its own): it reads the module's script
    // from the browser's cache, makes the module from the page's compiled one without running
    // the app, and posts each clip as it is made.
    workerSource: [
      'self.onmessage = function (e) {',
      '  var d = e.data;',
      "  fetch(d.script, { cache: 'force-cache' })",
      '    .then(function (r) {',
      "      if (!r.ok) throw new Error(d.script + ' answered ' + r.status);",
      '      return r.blob();',
      '    })',
      '    .then(function (script) {',
      '      var url = URL.createObjectURL(script);',
      '      importScripts(url);',
      '      URL.revokeObjectURL(url);',
      '      return self[d.factory]({',
      '        noInitialRun: true,',
      '        print: function () {},',
      '        printErr: function () {},',
      '        instantiateWasm: function (imports, receive) {',
      '          WebAssembly.instantiate(d.wasm, imports).then(',
      '            function (instance) { receive(instance, d.wasm); },',
      '            function (error) { postMessage({ failed: String(error) }); }',
      '          );',
      '          return {};',
      '        },',
      '        kmSynthesised: function (index, left, right, rate, volume, music) {',
      '          postMessage({ index: index, left: left, right: right, rate: rate, volume: volume, music: music },',
      '            [left.buffer, right.buffer]);',
      '        },',
      '      });',
      '    })',
      '    .then(function (m) {',
      '      for (var i = 0; i < d.count; ++i) m._kestrelmark_synthesise(i);',
      '      postMessage({ done: true });',
      '    })',
      '    .catch(function (error) { postMessage({ failed: String((error && error.message) || error) }); });',
      '};',
    ].join('\n'),
    inWorker: function () {
      var wasm = Module.kmWasmModule,
        script = Module.kmScript;
      if (!wasm || !script || !window.Worker || !window.Blob || !window.URL) return false;
      var url, worker;
      try {
        url = URL.createObjectURL(new Blob([KmAudio.workerSource], { type: 'text/javascript' }));
        worker = new Worker(url);
      } catch (e) {
        return false;
      }
      var over = function (failed) {
        worker.terminate();
        URL.revokeObjectURL(url);
        // What the worker did not make is made here.
        if (failed || KmAudio.clips.filter(Boolean).length < KmAudio.count) KmAudio.onPage();
      };
      worker.onmessage = function (e) {
        var d = e.data;
        if (d.index !== undefined) KmAudio.take(d.index, d.left, d.right, d.rate, d.volume, d.music, 'worker');
        else over(!!d.failed);
      };
      worker.onerror = function (e) {
        if (e.preventDefault) e.preventDefault();
        over(true);
      };
      worker.postMessage({
        script: script,
        factory: Module.kmFactory || 'createKestrelmark',
        wasm: wasm,
        count: KmAudio.count,
      });
      return true;
    },
    // The first touch or key: the context is made or resumed, and the waiting loops start.
    wake: function () {
      if (!KmAudio.Context) return;
      if (!KmAudio.context) {
        try {
          KmAudio.context = new KmAudio.Context();
        } catch (e) {
          KmAudio.Context = null;
          return;
        }
      }
      var context = KmAudio.context;
      var go = function () {
        var waiting = KmAudio.waiting;
        KmAudio.waiting = [];
        waiting.forEach(function (index) {
          if (!KmAudio.start(index, true)) KmAudio.waiting.push(index);
        });
      };
      if (context.state === 'running') go();
      else if (context.resume) context.resume().then(go, function () {});
    },
  },

  kmAudioSetUp__deps: ['$KmAudio'],
  kmAudioSetUp: function (clips) {
    KmAudio.Context = window.AudioContext || window.webkitAudioContext || null;
    KmAudio.count = clips;
    // What the tests ask of the sound: the context's state and the clips ready.
    if (window.KestrelmarkPage)
      window.KestrelmarkPage.audio = function () {
        return {
          context: KmAudio.context ? KmAudio.context.state : 'none',
          clips: KmAudio.clips.filter(function (c) {
            return !!c;
          }).length,
          // Where each clip was made: in the worker, or on the page's thread.
          made: KmAudio.clips.map(function (c) {
            return c ? c.made : null;
          }),
          waiting: KmAudio.waiting.slice(),
          sound: { effects: KmAudio.sound.effects, music: KmAudio.sound.music },
          // What each clip that has played is heard at.
          gains: KmAudio.clips.map(function (c) {
            return c && c.gain ? c.gain.gain.value : null;
          }),
        };
      };
    if (KmAudio.setUpDone || !KmAudio.Context) return;
    KmAudio.setUpDone = true;
    ['pointerdown', 'touchend', 'keydown'].forEach(function (type) {
      window.addEventListener(type, KmAudio.wake, true);
    });
  },

  kmAudioPrepare__deps: ['$KmAudio'],
  kmAudioPrepare: function () {
    if (!KmAudio.Context) return;
    if (!KmAudio.inWorker()) KmAudio.onPage();
  },

  // A clip made: posted to the page from the worker, or taken here.
  kmAudioClip__deps: ['$KmAudio'],
  kmAudioClip: function (index, samplesPtr, frames, rate, volume, music) {
    var left = new Float32Array(frames),
      right = new Float32Array(frames);
    var s = HEAP16.subarray(samplesPtr >> 1, (samplesPtr >> 1) + frames * 2);
    for (var i = 0; i < frames; ++i) {
      left[i] = s[2 * i] / 32768;
      right[i] = s[2 * i + 1] / 32768;
    }
    if (Module.kmSynthesised) Module.kmSynthesised(index, left, right, rate, volume, music);
    else KmAudio.take(index, left, right, rate, volume, music, 'page');
  },

  kmAudioSound__deps: ['$KmAudio'],
  kmAudioSound: function (effects, music) {
    KmAudio.sound = { effects: !!effects, music: !!music };
    KmAudio.clips.forEach(function (clip) {
      if (clip && clip.gain) clip.gain.gain.value = KmAudio.gainOf(clip);
    });
  },

  kmAudioPlay__deps: ['$KmAudio'],
  kmAudioPlay: function (index, loop) {
    if (KmAudio.start(index, loop)) return;
    // Not yet: a loop waits for the clip and the first touch; a one-shot sound would come late.
    if (loop && KmAudio.waiting.indexOf(index) < 0) KmAudio.waiting.push(index);
  },

  // The umpire's call: the browser's own speech, the line it still says cut short.
  kmAudioSay: function (textPtr) {
    var speech = window.speechSynthesis,
      Utterance = window.SpeechSynthesisUtterance;
    if (!speech || !Utterance) return;
    var utterance = new Utterance(UTF8ToString(textPtr));
    utterance.lang = document.documentElement.lang || 'en';
    try {
      speech.cancel();
      speech.speak(utterance);
    } catch (e) {
      /* a browser that refuses to speak says nothing */
    }
  },
});
