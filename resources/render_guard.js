// Installed in every document before the page's own scripts run. Rendering
// parts of the page that lie beyond the viewport briefly resizes the page's
// window; this guard keeps the page from noticing: while a render is under
// way, and whenever the window's size or scroll position is the one the page
// saw last, resize and scroll events and media query changes are stopped by
// listeners that run before any of the page's own.
(() => {
  const NAME = '__ts_RxN4H_engine';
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
  engine.endRender = () => { rendering = false; };
})();
