// The canvas side of WebRenderer: plays one picture's list of commands on a canvas 2D context,
// measures texts in the webfont, and reads the canvas back. Surface 0 is the page's canvas
// (window.KestrelmarkPage.canvas), with its layer: a small canvas laid over a part of it that
// changes alone (#screen-layer, WebRenderer.h); the others are canvases of their own, off the page.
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
        if (!KmCanvas.surfaces[0] || KmCanvas.surfaces[0].canvas !== canvas) {
          KmCanvas.surfaces[0] = { canvas: canvas, context: canvas.getContext('2d', { alpha: false }) };
          // What the screen shows, the layer in it: for the tests, which read the picture too.
          window.KestrelmarkPage.readPixels = function (x, y, width, height) {
            return KmCanvas.read(KmCanvas.surfaces[0], x, y, width, height);
          };
        }
      }
      return KmCanvas.surfaces[handle];
    },
    // The layer over the page's canvas: {canvas, context, x, y, w, h} in the canvas's pixels,
    // while shown.
    layer: null,
    // The layer laid over the page's canvas at x y w h, holding what the canvas shows there.
    layerAt: function (x, y, w, h) {
      var main = KmCanvas.surfaces[0].canvas;
      var layer = KmCanvas.layer;
      if (layer && layer.x === x && layer.y === y && layer.w === w && layer.h === h) return layer;
      var canvas = document.getElementById('screen-layer');
      if (!canvas) {
        canvas = document.createElement('canvas');
        canvas.id = 'screen-layer';
        canvas.setAttribute('aria-hidden', 'true');
        // Taps go through it to the page's canvas.
        canvas.style.cssText = 'position:absolute;display:block;pointer-events:none;margin:0;padding:0;';
        main.parentNode.insertBefore(canvas, main.nextSibling);
      }
      canvas.width = w;
      canvas.height = h;
      // The canvas's pixels to CSS pixels, as the loader laid it out.
      var kx = main.clientWidth / main.width,
        ky = main.clientHeight / main.height;
      canvas.style.left = main.offsetLeft + x * kx + 'px';
      canvas.style.top = main.offsetTop + y * ky + 'px';
      canvas.style.width = w * kx + 'px';
      canvas.style.height = h * ky + 'px';
      var context = canvas.getContext('2d', { alpha: false });
      context.drawImage(main, x, y, w, h, 0, 0, w, h);
      canvas.hidden = false;
      KmCanvas.layer = { canvas: canvas, context: context, x: x, y: y, w: w, h: h };
      return KmCanvas.layer;
    },
    // The layer's pixels go back into the page's canvas, and the layer hides.
    flatten: function () {
      var layer = KmCanvas.layer;
      if (!layer) return;
      KmCanvas.surfaces[0].context.drawImage(layer.canvas, layer.x, layer.y);
      layer.canvas.hidden = true;
      KmCanvas.layer = null;
    },
    // A part of a surface's picture as ImageData, the page canvas's layer drawn in.
    read: function (s, x, y, width, height) {
      var image = s.context.getImageData(x, y, width, height);
      var layer = s === KmCanvas.surfaces[0] ? KmCanvas.layer : null;
      if (!layer) return image;
      var x0 = Math.max(x, layer.x),
        y0 = Math.max(y, layer.y),
        x1 = Math.min(x + width, layer.x + layer.w),
        y1 = Math.min(y + height, layer.y + layer.h);
      if (x1 <= x0 || y1 <= y0) return image;
      var part = layer.context.getImageData(x0 - layer.x, y0 - layer.y, x1 - x0, y1 - y0).data;
      for (var row = y0; row < y1; ++row)
        image.data.set(
          part.subarray((row - y0) * (x1 - x0) * 4, (row - y0 + 1) * (x1 - x0) * 4),
          ((row - y) * width + (x0 - x)) * 4
        );
      return image;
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
    // The canvas is drawn whole again: the layer has nothing to show.
    if (handle === 0 && KmCanvas.layer) {
      KmCanvas.layer.canvas.hidden = true;
      KmCanvas.layer = null;
    }
  },

  kmCanvasPlay__deps: ['$KmCanvas'],
  kmCanvasPlay: function (handle, opsPtr, count, stringsPtr, masksPtr) {
    var c = KmCanvas.surface(handle).context;
    var ops = HEAP32.subarray(opsPtr >> 2, (opsPtr >> 2) + count);
    var i = 0,
      clipped = false;
    // The picture's place, before its first command: the layer goes back into the canvas, or
    // the picture goes into the layer (drawn where it lies over the canvas).
    if (ops[i] === 10) {
      KmCanvas.flatten();
      i += 1;
    }
    var moved = false;
    if (ops[i] === 9) {
      c = KmCanvas.layerAt(ops[i + 1], ops[i + 2], ops[i + 3], ops[i + 4]).context;
      c.save();
      c.translate(-ops[i + 1], -ops[i + 2]);
      moved = true;
      i += 5;
    }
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
          if (moved) c.restore();
          throw new Error('kmCanvasPlay: unknown command ' + ops[i] + ' at ' + i);
      }
    }
    if (clipped) c.restore();
    if (moved) c.restore();
  },

  kmCanvasRead__deps: ['$KmCanvas'],
  kmCanvasRead: function (handle, rgbPtr, width, height) {
    var data = KmCanvas.read(KmCanvas.surface(handle), 0, 0, width, height).data;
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
