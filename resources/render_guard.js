// Installed in every document before the page's own scripts run. Rendering
// parts of the page that lie beyond the viewport briefly resizes the page's
// window; this guard keeps the page from noticing: while a render is under
// way, and whenever the window's size or scroll position is the one the page
// saw last, resize and scroll events and media query changes are stopped by
// listeners that run before any of the page's own.
(() => {
  const NAME = TESSARY_ENGINE;
  if (!window[NAME]) Object.defineProperty(window, NAME, { value: {}, enumerable: false });
  const engine = window[NAME];
  if (engine.beginRender) return;

  let rendering = false;
  let seen = { width: window.innerWidth, height: window.innerHeight, x: window.scrollX, y: window.scrollY };

  window.addEventListener('resize', (event) => {
    if (rendering || (window.innerWidth === seen.width && window.innerHeight === seen.height)) {
      event.stopImmediatePropagation();
      return;
    }
    seen.width = window.innerWidth;
    seen.height = window.innerHeight;
  }, true);

  window.addEventListener('scroll', (event) => {
    const ofWindow = event.target === document || event.target === window;
    if (rendering || (ofWindow && window.scrollX === seen.x && window.scrollY === seen.y)) {
      event.stopImmediatePropagation();
      return;
    }
    if (ofWindow) {
      seen.x = window.scrollX;
      seen.y = window.scrollY;
    }
  }, true);

  if (window.visualViewport) {
    const viewport = window.visualViewport;
    let seenViewport = { width: viewport.width, height: viewport.height };
    viewport.addEventListener('resize', (event) => {
      if (rendering || (viewport.width === seenViewport.width && viewport.height === seenViewport.height)) {
        event.stopImmediatePropagation();
        return;
      }
      seenViewport = { width: viewport.width, height: viewport.height };
    }, true);
    viewport.addEventListener('scroll', (event) => {
      if (rendering) event.stopImmediatePropagation();
    }, true);
  }

  // Every media query list the page makes gets a first listener that holds
  // back changes made while rendering, and changes back to the state the page
  // last saw.
  const matchMedia = window.matchMedia;
  const guarded = {
    matchMedia(query) {
      const list = matchMedia.call(window, query);
      let matches = list.matches;
      list.addEventListener('change', (event) => {
        if (rendering || event.matches === matches) {
          event.stopImmediatePropagation();
          return;
        }
        matches = event.matches;
      }, true);
      return list;
    },
  };
  Object.defineProperty(window, 'matchMedia', { value: guarded.matchMedia, writable: true, configurable: true });

  // Observers hear of a size or an intersection only when it differs from
  // the last one their callback was given: rendering beyond the viewport
  // grows the window for a moment, and a chart that redraws or a section
  // that hides again on the way back would change what is captured.
  const sizeKey = (entry) => {
    const box = entry.borderBoxSize && entry.borderBoxSize[0];
    return box ? box.inlineSize + 'x' + box.blockSize : entry.contentRect.width + 'x' + entry.contentRect.height;
  };
  const guardObserver = (name, keyOf) => {
    const Original = window[name];
    if (!Original) return;
    const Guarded = function (callback, options) {
      const delivered = new WeakMap();
      const filtered = (entries, observer) => {
        if (rendering) return;
        const changed = entries.filter((entry) => {
          const key = keyOf(entry);
          if (delivered.has(entry.target) && delivered.get(entry.target) === key) return false;
          delivered.set(entry.target, key);
          return true;
        });
        if (changed.length) return callback.call(observer, changed, observer);
      };
      return Reflect.construct(Original, [filtered, options], new.target || Guarded);
    };
    Guarded.prototype = Original.prototype;
    Object.setPrototypeOf(Guarded, Original);
    Object.defineProperty(window, name, { value: Guarded, writable: true, configurable: true });
  };
  guardObserver('ResizeObserver', sizeKey);
  guardObserver('IntersectionObserver', (entry) => entry.isIntersecting + ':' + entry.intersectionRatio.toFixed(2));

  // Starts a render of the rectangle (x, y, width, height) in document
  // coordinates; answers whether the rectangle reaches beyond the visible part
  // of the page, in which case the guard stays up until endRender().
  engine.beginRender = (x, y, width, height) => {
    const beyond = x < window.scrollX || y < window.scrollY ||
      x + width > window.scrollX + window.innerWidth || y + height > window.scrollY + window.innerHeight;
    if (beyond) {
      seen = { width: window.innerWidth, height: window.innerHeight, x: window.scrollX, y: window.scrollY };
      rendering = true;
    }
    return beyond;
  };
  // Scrolls the window, unseen by the page, so that the rectangle (x, y,
  // width, height) in document coordinates lies inside the viewport if it
  // can; answers where the viewport then is. endRender() scrolls back.
  engine.scrollForRender = (x, y, width, height) => {
    if (!rendering) {
      seen = { width: window.innerWidth, height: window.innerHeight, x: window.scrollX, y: window.scrollY };
      rendering = true;
    }
    const left = Math.max(0, Math.min(x, x + width - window.innerWidth));
    window.scrollTo({ left: left, top: y, behavior: 'instant' });
    return { x: window.scrollX, y: window.scrollY, width: window.innerWidth, height: window.innerHeight };
  };
  // Frames from another origin are not painted while they lie outside the
  // viewport (the browser throttles them), so a rendering beyond the
  // viewport leaves them blank. Answers the parts of the rectangle (x, y,
  // width, height, document coordinates) where a visible such frame lies
  // outside the viewport: each part is rendered again after scrolling it
  // into view.
  engine.framesOutOfView = (x, y, width, height) => {
    const parts = [];
    for (const frame of document.querySelectorAll('iframe, frame')) {
      let ours = false;
      try { ours = !!frame.contentDocument; } catch (e) { ours = false; }
      if (ours || getComputedStyle(frame).visibility !== 'visible') continue;
      const box = frame.getBoundingClientRect();
      const left = box.left + frame.clientLeft;
      const top = box.top + frame.clientTop;
      const right = left + frame.clientWidth;
      const bottom = top + frame.clientHeight;
      if (right <= left || bottom <= top) continue;
      if (left >= 0 && top >= 0 && right <= window.innerWidth && bottom <= window.innerHeight) continue;
      const part = {
        x: Math.max(x, left + window.scrollX), y: Math.max(y, top + window.scrollY),
        right: Math.min(x + width, right + window.scrollX), bottom: Math.min(y + height, bottom + window.scrollY),
      };
      if (part.right > part.x && part.bottom > part.y) parts.push({ x: part.x, y: part.y, width: part.right - part.x, height: part.bottom - part.y });
    }
    return parts;
  };

  // Fixed and sticky elements would lie over a frame scrolled into view:
  // they are hidden while it is rendered, then shown as they were.
  let pinnedStyles = null;
  engine.hidePinned = () => {
    pinnedStyles = new Map();
    for (const element of document.querySelectorAll('*')) {
      const position = getComputedStyle(element).position;
      if (position !== 'fixed' && position !== 'sticky') continue;
      pinnedStyles.set(element, element.getAttribute('style'));
      element.style.setProperty('visibility', 'hidden', 'important');
    }
  };
  engine.showPinned = () => {
    if (!pinnedStyles) return;
    pinnedStyles.forEach((style, element) => {
      if (style === null) element.removeAttribute('style'); else element.setAttribute('style', style);
    });
    pinnedStyles = null;
  };

  engine.endRender = () => {
    if (window.scrollX !== seen.x || window.scrollY !== seen.y) window.scrollTo({ left: seen.x, top: seen.y, behavior: 'instant' });
    rendering = false;
  };
})();
