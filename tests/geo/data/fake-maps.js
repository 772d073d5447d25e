// A stand-in for the few calls of the map library that the map pages make.
// It records what the page did in window.__maps (and, as JSON, in the
// body's data-maps attribute, readable from any script world) and draws a
// plain picture: a grid, the markers as dots and the path as a line.
(function () {
  var rec = window.__maps = {
    loaded: true, key: null, callback: null, maps: 0, center: null, zoom: null, styles: 0,
    markers: [], infoWindows: [], listeners: 0, paths: [], pathsOnMap: 0, images: []
  };
  var script = document.currentScript;
  var query = ((script && script.src) || '').split('?')[1] || '';
  query.split('&').forEach(function (kv) {
    var p = kv.split('=');
    if (p[0] === 'key') rec.key = decodeURIComponent(p[1] || '');
    if (p[0] === 'callback') rec.callback = decodeURIComponent(p[1] || '');
  });
  function save() { document.body.setAttribute('data-maps', JSON.stringify(rec)); }

  var canvas = null, W = 0, H = 0;
  function xy(lat, lng) { return [(lng + 180) / 360 * W, (90 - lat) / 180 * H]; }
  function svg(tag, attrs) {
    var e = document.createElementNS('http://www.w3.org/2000/svg', tag);
    for (var k in attrs) e.setAttribute(k, attrs[k]);
    canvas.appendChild(e);
    return e;
  }

  function Map(element, options) {
    rec.maps++;
    rec.center = options.center;
    rec.zoom = options.zoom;
    rec.styles = (options.styles || []).length;
    W = element.clientWidth || 800;
    H = element.clientHeight || 400;
    canvas = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    canvas.setAttribute('width', W);
    canvas.setAttribute('height', H);
    canvas.style.background = '#17263c';
    element.appendChild(canvas);
    for (var lng = -180; lng <= 180; lng += 30) {
      var a = xy(90, lng), b = xy(-90, lng);
      svg('line', {x1: a[0], y1: a[1], x2: b[0], y2: b[1], stroke: '#38414e'});
    }
    for (var lat = -90; lat <= 90; lat += 30) {
      var c = xy(lat, -180), d = xy(lat, 180);
      svg('line', {x1: c[0], y1: c[1], x2: d[0], y2: d[1], stroke: '#38414e'});
    }
    var label = svg('text', {x: 10, y: H - 10, fill: '#746855', 'font-size': 12, 'font-family': 'sans-serif'});
    label.textContent = 'map library stand-in (tests)';
    save();
  }

  function Marker(options) {
    rec.markers.push({lat: options.position.lat, lng: options.position.lng, draggable: options.draggable});
    rec.images.push(options.icon);
    if (canvas) {
      var p = xy(options.position.lat, options.position.lng);
      svg('circle', {cx: p[0], cy: p[1], r: 6, fill: '#d59563', stroke: '#f3d19c'});
    }
    save();
  }
  Marker.prototype.addListener = function (event, handler) {
    rec.listeners++;
    this.handler = handler;
    save();
  };

  function InfoWindow(options) { rec.infoWindows.push(options.content); save(); }
  InfoWindow.prototype.open = function () {};

  function Polyline(options) {
    this.points = options.path.slice();
    rec.paths.push(this.points.length);
    save();
  }
  Polyline.prototype.setMap = function () {
    rec.pathsOnMap++;
    if (canvas && this.points.length) {
      svg('polyline', {
        points: this.points.map(function (q) { return xy(q.lat, q.lng).join(','); }).join(' '),
        fill: 'none', stroke: '#E68A00', 'stroke-width': 2
      });
    }
    save();
  };

  window.google = {maps: {Map: Map, Marker: Marker, InfoWindow: InfoWindow, Polyline: Polyline}};
  if (rec.callback && typeof window[rec.callback] === 'function') window[rec.callback]();
  save();
})();
