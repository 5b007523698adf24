// The canvas side of WebRenderer: plays one picture's list of commands on a canvas 2D context,
// measures texts in the webfont, and reads the canvas back. Surface 0 is the page's canvas
// (window.KestrelmarkPage.canvas); the others are canvases of their own, off the page.
mergeInto(LibraryManager.library, {
  // Emscripten copies this object into the module as text: its tables are plain objects.
  $KmCanvas: {
    surfaces: [],
    colours: {}, // packed RGBA to a CSS colour
    colourCount: 0,
    masks: {}, // id to {width, height, coverage}
    tinted: {}, // id and colour to a canvas holding the tinted mark
    tintedCount: 0,
    measurer: null,
    fonts: {},
    surface: function (handle) {
      if (handle === 0) {
        var canvas = window.KestrelmarkPage.canvas;
        if (!KmCanvas.surfaces[0] || KmCanvas.surfaces[0].canvas !== canvas)
          KmCanvas.surfaces[0] = { canvas: canvas, context: canvas.getContext('2d', { alpha: false }) };
      }
      return KmCanvas.surfaces[handle];
    },
    colour: function (packed) {
      var css = KmCanvas.colours[packed];
      if (css === undefined) {
        var u = packed >>> 0;
        css = 'rgba(' + (u >>> 24) + ',' + ((u >>> 16) & 255) + ',' + ((u >>> 8) & 255) + ',' + (u & 255) / 255 + ')';
        if (++KmCanvas.colourCount > 1024) {
          KmCanvas.colours = {};
          KmCanvas.colourCount = 1;
        }
        KmCanvas.colours[packed] = css;
      }
      return css;
    },
    font: function (px, bold) {
      var key = px * 2 + (bold ? 1 : 0);
      var font = KmCanvas.fonts[key];
      if (font === undefined) font = KmCanvas.fonts[key] = window.KestrelmarkPage.font(px, bold);
      return font;
    },
    // A path of a rect with rounded corners (roundRect where the browser has it).
    rounded: function (c, x, y, w, h, r) {
      c.beginPath();
      if (c.roundRect) {
        c.roundRect(x, y, w, h, r);
      } else {
        c.moveTo(x + r, y);
        c.arcTo(x + w, y, x + w, y + h, r);
        c.arcTo(x + w, y + h, x, y + h, r);
        c.arcTo(x, y + h, x, y, r);
        c.arcTo(x, y, x + w, y, r);
        c.closePath();
      }
    },
    // The mark's coverage in the colour, as a canvas of its own (made once per colour).
    mark: function (id, packed) {
      var key = id + ':' + packed;
      var made = KmCanvas.tinted[key];
      if (made) return made;
      var mask = KmCanvas.masks[id];
      if (!mask) return null;
      var u = packed >>> 0;
      var canvas = document.createElement('canvas');
      canvas.width = mask.width;
      canvas.height = mask.height;
      var context = canvas.getContext('2d');
      var image = context.createImageData(mask.width, mask.height);
      var px = image.data,
        r = u >>> 24,
        g = (u >>> 16) & 255,
        b = (u >>> 8) & 255,
        a = u & 255;
      for (var i = 0, n = mask.coverage.length; i < n; ++i) {
        px[4 * i] = r;
        px[4 * i + 1] = g;
        px[4 * i + 2] = b;
        px[4 * i + 3] = (mask.coverage[i] * a + 127) / 255;
      }
      context.putImageData(image, 0, 0);
      if (++KmCanvas.tintedCount > 512) {
        KmCanvas.tinted = {};
        KmCanvas.tintedCount = 1;
      }
      KmCanvas.tinted[key] = canvas;
      return canvas;
    },
  },

  kmCanvasOpen__deps: ['$KmCanvas'],
  kmCanvasOpen: function (width, height) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    KmCanvas.surfaces.push({
      canvas: canvas,
      context: canvas.getContext('2d', { alpha: false, willReadFrequently: true }),
    });
    return KmCanvas.surfaces.length - 1;
  },

  kmCanvasClose__deps: ['$KmCanvas'],
  kmCanvasClose: function (handle) {
    KmCanvas.surfaces[handle] = null;
  },

  kmCanvasResize__deps: ['$KmCanvas'],
  kmCanvasResize: function (handle, width, height) {
    var s = KmCanvas.surface(handle);
    s.canvas.width = width;
    s.canvas.height = height;
  },

  kmCanvasPlay__deps: ['$KmCanvas'],
  kmCanvasPlay: function (handle, opsPtr, count, stringsPtr, masksPtr) {
    var c = KmCanvas.surface(handle).context;
    var ops = HEAP32.subarray(opsPtr >> 2, (opsPtr >> 2) + count);
    var i = 0,
      clipped = false;
    c.textAlign = 'left';
    c.textBaseline = 'alphabetic';
    while (i < count) {
      switch (ops[i]) {
        case 1: // drawing stays inside a damaged rect, or goes anywhere again
          if (clipped) c.restore();
          clipped = ops[i + 3] > 0;
          if (clipped) {
            c.save();
            c.beginPath();
            c.rect(ops[i + 1], ops[i + 2], ops[i + 3], ops[i + 4]);
            c.clip();
          }
          i += 5;
          break;
        case 2: // rect
          c.fillStyle = KmCanvas.colour(ops[i + 5]);
          c.fillRect(ops[i + 1], ops[i + 2], ops[i + 3], ops[i + 4]);
          i += 6;
          break;
        case 3: // rounded rect
          c.fillStyle = KmCanvas.colour(ops[i + 6]);
          KmCanvas.rounded(c, ops[i + 1], ops[i + 2], ops[i + 3], ops[i + 4], ops[i + 5]);
          c.fill();
          i += 7;
          break;
        case 4: {
          // outline inside the rect's edge
          var width = ops[i + 6],
            half = width / 2;
          c.strokeStyle = KmCanvas.colour(ops[i + 7]);
          c.lineWidth = width;
          KmCanvas.rounded(
            c,
            ops[i + 1] + half,
            ops[i + 2] + half,
            ops[i + 3] - width,
            ops[i + 4] - width,
            Math.max(0, ops[i + 5] - half)
          );
          c.stroke();
          i += 8;
          break;
        }
        case 5: // a line of text at its baseline
          c.fillStyle = KmCanvas.colour(ops[i + 3]);
          c.font = KmCanvas.font(ops[i + 4], ops[i + 5]);
          c.fillText(UTF8ToString(stringsPtr + ops[i + 6], ops[i + 7]), ops[i + 1], ops[i + 2]);
          i += 8;
          break;
        case 6: {
          // a mark's coverage, kept for later pictures
          var w = ops[i + 2],
            h = ops[i + 3],
            from = masksPtr + ops[i + 4];
          KmCanvas.masks[ops[i + 1]] = { width: w, height: h, coverage: HEAPU8.slice(from, from + w * h) };
          i += 5;
          break;
        }
        case 7: {
          // a mark
          var mark = KmCanvas.mark(ops[i + 1], ops[i + 6]);
          if (mark) c.drawImage(mark, ops[i + 2], ops[i + 3], ops[i + 4], ops[i + 5]);
          i += 7;
          break;
        }
        case 8: // the renderer forgot its marks
          KmCanvas.masks = {};
          KmCanvas.tinted = {};
          KmCanvas.tintedCount = 0;
          i += 1;
          break;
        default:
          if (clipped) c.restore();
          throw new Error('kmCanvasPlay: unknown command ' + ops[i] + ' at ' + i);
      }
    }
    if (clipped) c.restore();
  },

  kmCanvasRead__deps: ['$KmCanvas'],
  kmCanvasRead: function (handle, rgbPtr, width, height) {
    var c = KmCanvas.surface(handle).context;
    var data = c.getImageData(0, 0, width, height).data;
    for (var i = 0, o = rgbPtr, n = width * height; i < n; ++i, o += 3) {
      HEAPU8[o] = data[4 * i];
      HEAPU8[o + 1] = data[4 * i + 1];
      HEAPU8[o + 2] = data[4 * i + 2];
    }
  },

  kmTextWidth__deps: ['$KmCanvas'],
  kmTextWidth: function (textPtr, length, px, bold) {
    if (!KmCanvas.measurer) KmCanvas.measurer = document.createElement('canvas').getContext('2d');
    var m = KmCanvas.measurer;
    m.font = KmCanvas.font(px, bold);
    return Math.round(m.measureText(UTF8ToString(textPtr, length)).width);
  },

  // The font's ascent and descent at that size, as whole pixels (the font's own figures where
  // the browser gives them, DejaVu Sans's otherwise).
  kmFontMetrics__deps: ['$KmCanvas'],
  kmFontMetrics: function (px, bold, ascentPtr, descentPtr) {
    if (!KmCanvas.measurer) KmCanvas.measurer = document.createElement('canvas').getContext('2d');
    var m = KmCanvas.measurer;
    m.font = KmCanvas.font(px, bold);
    var t = m.measureText('Hg');
    var ascent = t.fontBoundingBoxAscent,
      descent = t.fontBoundingBoxDescent;
    if (!(ascent > 0)) ascent = px * 0.928;
    if (!(descent > 0)) descent = px * 0.236;
    HEAP32[ascentPtr >> 2] = Math.ceil(ascent);
    HEAP32[descentPtr >> 2] = Math.ceil(descent);
  },
});
