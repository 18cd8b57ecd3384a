'use strict';
// Where the shipped scene's screen canvas puts an element on a screen of a given size, read from the scene
// file: the canvas scaler's factor, then each rect transform inside its parent's rectangle. Rectangles
// are in screen pixels with the origin at the top-left, as a screenshot has them.
const fs = require('fs');

function findChild(objects, name) {
  const found = (objects || []).find((o) => o.name === name);
  if (!found) throw new Error('no object "' + name + '" in the scene');
  return found;
}

function component(object, type) {
  return (object.components || []).find((c) => c.type === type);
}

// Scale factor of a canvas scaler that blends the width and height ratios in log space.
function scaleFactor(scaler, width, height) {
  const [refW, refH] = scaler.referenceResolution;
  const match = scaler.matchWidthOrHeight || 0;
  const log = Math.log2(width / refW) * (1 - match) + Math.log2(height / refH) * match;
  return Math.pow(2, log);
}

// The rectangle of `path` ("MainCanvas/System/Coins") on a width x height screen.
function screenRect(sceneFile, path, width, height) {
  const scene = JSON.parse(fs.readFileSync(sceneFile, 'utf8'));
  const names = path.split('/');
  let object = findChild(scene.objects || scene, names[0]);
  const scaler = component(object, 'CanvasScaler');
  const scale = scaler ? scaleFactor(scaler, width, height) : 1;
  // In canvas units, origin bottom-left.
  let rect = { x: 0, y: 0, width: width / scale, height: height / scale };
  for (const name of names.slice(1)) {
    object = findChild(object.children, name);
    const t = component(object, 'RectTransform');
    if (!t) continue;  // no rect transform of its own: it fills its parent
    const anchorMin = t.anchorMin || [0.5, 0.5], anchorMax = t.anchorMax || [0.5, 0.5];
    const pivot = t.pivot || [0.5, 0.5], position = t.anchoredPosition || [0, 0];
    const size = t.sizeDelta || [0, 0];
    const parentSize = [rect.width, rect.height], parentMin = [rect.x, rect.y];
    const next = [];
    for (let a = 0; a < 2; ++a) {
      const low = parentMin[a] + anchorMin[a] * parentSize[a];
      const high = parentMin[a] + anchorMax[a] * parentSize[a];
      const extent = high - low + size[a];
      const pivotAt = low + (high - low) * pivot[a] + position[a];
      next.push([pivotAt - pivot[a] * extent, extent]);
    }
    rect = { x: next[0][0], y: next[1][0], width: next[0][1], height: next[1][1] };
  }
  return { x: rect.x * scale, y: height - (rect.y + rect.height) * scale, width: rect.width * scale,
           height: rect.height * scale };
}

// The touch layout's rules, held against the screen a run reports (its "screen" section: the drawable
// size, the scale, the safe area and every control showing, in pixels from the bottom left): each control
// inside the safe area, a thumb's size at least, covering no other; and no button where the thumb on the
// stick wanders, its zone grown by a thumb. Returns the faults found, as sentences.
const KEEP_OFF_THE_STICK = ['InteractButton', 'TakeButton', 'UpgradeButton', 'JumpButton', 'RunButton',
                            'CrouchButton'].map((name) => 'MainCanvas/Controls/' + name);

function layoutFaults(screen) {
  const slack = 0.01;
  const rect = ([x, y, width, height]) => ({ x, y, width, height });
  const inside = (r, o) => r.x >= o.x - slack && r.y >= o.y - slack && r.x + r.width <= o.x + o.width + slack &&
                           r.y + r.height <= o.y + o.height + slack;
  const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                             b.y < a.y + a.height;
  const show = (r) => '[' + [r.x, r.y, r.width, r.height].map((v) => +v.toFixed(1)).join(', ') + ']';
  const safe = rect(screen.safeArea);
  const thumb = screen.minTouchPixels;
  const controls = screen.controls.map((c) => ({ ...c, rect: rect(c.rect) }));
  const faults = [];
  controls.forEach((c, i) => {
    if (!inside(c.rect, safe)) faults.push(c.path + ' ' + show(c.rect) + ' is outside the safe area ' + show(safe));
    if (c.rect.width + slack < thumb || c.rect.height + slack < thumb) {
      faults.push(c.path + ' ' + show(c.rect) + ' is smaller than a thumb (' + thumb + ' pixels)');
    }
    for (const other of controls.slice(i + 1)) {
      if (overlaps(c.rect, other.rect)) faults.push(c.path + ' ' + show(c.rect) + ' covers ' + other.path);
    }
  });
  for (const stick of controls.filter((c) => c.kind === 'stick')) {
    const reach = { x: stick.rect.x - thumb, y: stick.rect.y - thumb, width: stick.rect.width + 2 * thumb,
                    height: stick.rect.height + 2 * thumb };
    for (const c of controls.filter((c) => KEEP_OFF_THE_STICK.includes(c.path))) {
      if (overlaps(c.rect, reach)) faults.push(c.path + ' ' + show(c.rect) + ' is within the stick\'s reach');
    }
  }
  return faults;
}

module.exports = { screenRect, layoutFaults };
