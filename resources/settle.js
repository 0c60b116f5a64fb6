// Settling, installed in every document: window[TESSARY_ENGINE].settle(bound)
// resolves once the fonts are ready, the images the browser would load only
// when scrolled near ("lazy") have loaded, and the short timers the page had
// set before settling began have run (all within `bound` ms). The network's
// quiet is watched by the engine itself, from the requests it sees.
(() => {
  const NAME = TESSARY_ENGINE;
  if (!window[NAME]) Object.defineProperty(window, NAME, { value: {}, enumerable: false });
  const engine = window[NAME];

  const nativeSetTimeout = window.setTimeout;
  const nativeClearTimeout = window.clearTimeout;
  const later = (ms) => new Promise((resolve) => nativeSetTimeout.call(window, resolve, ms));

  // Timers of up to a second are what a page uses to start something just
  // after it loads (a request, a chart, a font swap): each is known until it
  // runs or is cleared, with the time it is due.
  const SHORT_TIMER = 1000;
  const pendingTimers = new Map();
  window.setTimeout = function setTimeout(handler, delay, ...rest) {
    const ms = Number(delay) || 0;
    if (ms > SHORT_TIMER || typeof handler !== 'function') return nativeSetTimeout.call(window, handler, delay, ...rest);
    let id = 0;
    const run = function (...args) {
      pendingTimers.delete(id);
      return handler.apply(this, args);
    };
    id = nativeSetTimeout.call(window, run, delay, ...rest);
    pendingTimers.set(id, { set: performance.now(), due: performance.now() + ms });
    return id;
  };
  window.clearTimeout = function clearTimeout(id) {
    pendingTimers.delete(id);
    return nativeClearTimeout.call(window, id);
  };

  // Resolves once no timer set before `since` is still to run: one cleared
  // some other way is forgotten a little after it was due. A timer that
  // sets itself again starts after `since` and is not waited for.
  const timersRun = (since) => new Promise((resolve) => {
    (function look() {
      const now = performance.now();
      let waiting = false;
      for (const [id, timer] of pendingTimers) {
        if (now > timer.due + 250) pendingTimers.delete(id);
        else if (timer.set <= since) waiting = true;
      }
      if (!waiting) resolve(true); else nativeSetTimeout.call(window, look, 10);
    })();
  });

  // Lazy images and frames load now; resolves when the images have.
  const loadLazyContent = () => {
    const lazy = Array.from(document.querySelectorAll('img[loading="lazy"], iframe[loading="lazy"]'));
    lazy.forEach((element) => { element.loading = 'eager'; });
    return Promise.all(lazy.filter((e) => e.tagName.toUpperCase() === 'IMG' && !e.complete).map((image) => new Promise((resolve) => {
      image.addEventListener('load', resolve, { once: true });
      image.addEventListener('error', resolve, { once: true });
    })));
  };

  engine.settle = async (bound) => {
    const since = performance.now();
    await Promise.race([Promise.all([document.fonts.ready, loadLazyContent(), timersRun(since)]), later(bound || 4000)]);
    return true;
  };
})();
