// The page's side of PageLoop: one animation frame asked for at a time, and one timer that asks
// for one later.
mergeInto(LibraryManager.library, {
  $KmLoop: { frame: 0, timer: 0 },

  kmLoopRequestFrame__deps: ['$KmLoop'],
  kmLoopRequestFrame: function () {
    if (KmLoop.timer) {
      clearTimeout(KmLoop.timer);
      KmLoop.timer = 0;
    }
    if (KmLoop.frame) return;
    KmLoop.frame = requestAnimationFrame(function (time) {
      KmLoop.frame = 0;
      Module._kestrelmark_frame(time);
    });
  },

  kmLoopWakeAfter__deps: ['$KmLoop', 'kmLoopRequestFrame'],
  kmLoopWakeAfter: function (ms) {
    if (KmLoop.frame) return;
    if (KmLoop.timer) clearTimeout(KmLoop.timer);
    KmLoop.timer = setTimeout(function () {
      KmLoop.timer = 0;
      _kmLoopRequestFrame();
    }, ms);
  },

  kmLoopNow: function () {
    return performance.now();
  },
});
