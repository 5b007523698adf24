// The page's side of PageMirror: a layer of real elements over the canvas for assistive
// technology, kept as the app says the canvas shows (each button a tap can reach, each text
// field, each text that is not covered, at its place), and the polite live region that says
// what the app announces. The layer takes no pointer: taps reach the canvas alone. A button of
// the layer that is activated (a key on it, a screen reader) asks the app to tap its element.
mergeInto(LibraryManager.library, {
  $KmMirror: {
    layer: null,
    live: null,
    nodes: {}, // element id -> the node that mirrors it
    make: function () {
      var layer = document.createElement('div');
      layer.id = 'mirror';
      layer.style.cssText =
        'position:absolute;left:0;top:0;width:0;height:0;overflow:visible;pointer-events:none;z-index:1;';
      document.body.appendChild(layer);
      var live = document.createElement('div');
      live.id = 'announcer';
      live.setAttribute('role', 'status');
      live.setAttribute('aria-live', 'polite');
      live.style.cssText = 'position:absolute;left:0;top:0;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);';
      document.body.appendChild(live);
      KmMirror.layer = layer;
      KmMirror.live = live;
    },
    activate: function (name) {
      Module.ccall('kestrelmark_activate', null, ['string'], [name]);
    },
    node: function (item) {
      var node;
      if (item.role === 'button') {
        node = document.createElement('button');
        node.type = 'button';
      } else {
        node = document.createElement('div');
        if (item.role === 'field') {
          node.setAttribute('role', 'textbox');
          node.tabIndex = 0;
        }
      }
      node.className = 'mirror-' + item.role;
      node.style.cssText =
        'position:absolute;box-sizing:border-box;margin:0;padding:0;border:0;background:transparent;' +
        'color:transparent;font-size:1px;overflow:hidden;white-space:pre;';
      if (item.role !== 'text') {
        node.addEventListener('click', function () {
          if (node.getAttribute('aria-disabled') !== 'true') KmMirror.activate(node.dataset.name);
        });
        node.addEventListener('keydown', function (e) {
          if (item.role === 'field' && (e.key === 'Enter' || e.key === ' ')) {
            e.preventDefault();
            KmMirror.activate(node.dataset.name);
          }
        });
      }
      return node;
    },
  },

  kmMirrorUpdate__deps: ['$KmMirror'],
  kmMirrorUpdate: function (itemsPtr) {
    if (!KmMirror.layer) KmMirror.make();
    var items = JSON.parse(UTF8ToString(itemsPtr));
    var keep = {};
    var before = null; // the node the next one goes after, to keep the reading order
    items.forEach(function (item) {
      var key = item.role + ' ' + item.id;
      var node = KmMirror.nodes[key] || KmMirror.node(item);
      keep[key] = node;
      node.dataset.name = item.name;
      if (item.role === 'text') {
        if (node.textContent !== item.label) node.textContent = item.label;
      } else if (node.getAttribute('aria-label') !== item.label) {
        node.setAttribute('aria-label', item.label);
        node.textContent = item.label;
      }
      if (item.role !== 'text') {
        if (item.usable) node.removeAttribute('aria-disabled');
        else node.setAttribute('aria-disabled', 'true');
      }
      var r = item.rect;
      node.style.left = r[0] + 'px';
      node.style.top = r[1] + 'px';
      node.style.width = r[2] + 'px';
      node.style.height = r[3] + 'px';
      var next = before ? before.nextSibling : KmMirror.layer.firstChild;
      if (next !== node) KmMirror.layer.insertBefore(node, next);
      before = node;
    });
    Object.keys(KmMirror.nodes).forEach(function (key) {
      if (!keep[key]) KmMirror.nodes[key].remove();
    });
    KmMirror.nodes = keep;
  },

  kmMirrorAnnounce__deps: ['$KmMirror'],
  kmMirrorAnnounce: function (linePtr) {
    if (!KmMirror.layer) KmMirror.make();
    var line = UTF8ToString(linePtr);
    var page = window.KestrelmarkPage;
    if (page) (page.announced = page.announced || []).push(line);
    // A line said again is a change too: the region is emptied first.
    if (KmMirror.live.textContent === line) {
      KmMirror.live.textContent = '';
      setTimeout(function () {
        KmMirror.live.textContent = line;
      }, 50);
    } else {
      KmMirror.live.textContent = line;
    }
  },
});
