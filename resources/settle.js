// Settling, installed in every document: window.__ts_RxN4H_engine.settle()
// resolves once the fonts are ready, the images the browser would load only
// when scrolled near ("lazy") have loaded (at most 4 s), and the number of
// resources the page has fetched has not changed for half a second (at most
// 3 s of watching).
(() => {
  const NAME = '__ts_RxN4H_engine';
  if (!window[NAME]) Object.defineProperty(window, NAME, { value: {}, enumerable: false });
  const engine = window[NAME];

  const later = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // Lazy images and frames load now; resolves when the images have.
  const loadLazyContent = () => {
    const lazy = Array.from(document.querySelectorAll('img[loading="lazy"], iframe[loading="lazy"]'));
    lazy.forEach((element) => { element.loading = 'eager'; });
    return Promise.all(lazy.filter((e) => e.tagName.toUpperCase() === 'IMG' && !e.complete).map((image) => new Promise((resolve) => {
      image.addEventListener('load', resolve, { once: true });
      image.addEventListener('error', resolve, { once: true });
    })));
  };

  const networkQuiet = () => new Promise((resolve) => {
    let last = -1;
    let quiet = 0;
    const start = performance.now();
    (function tick() {
      const n = performance.getEntriesByType('resource').length;
      if (n === last) quiet += 100; else { quiet = 0; last = n; }
      if (quiet >= 500 || performance.now() - start > 3000) resolve(true); else setTimeout(tick, 100);
    })();
  });

  engine.settle = async () => {
    await Promise.race([Promise.all([document.fonts.ready, loadLazyContent()]), later(4000)]);
    await networkQuiet();
    return true;
  };
})();
