// Settling, installed in every document: window[TESSARY_ENGINE].settle(quiet)
// resolves once the fonts are ready, the images the browser would load only
// when scrolled near ("lazy") have loaded (at most 4 s), and the number of
// resources the page has fetched has not changed for `quiet` ms (half a
// second unless given; at most 3 s of watching).
(() => {
  const NAME = TESSARY_ENGINE;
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

  const networkQuiet = (window) => new Promise((resolve) => {
    const tick = Math.min(100, window);
    let last = -1;
    let quiet = 0;
    const start = performance.now();
    (function look() {
      const n = performance.getEntriesByType('resource').length;
      if (n === last) quiet += tick; else { quiet = 0; last = n; }
      if (quiet >= window || performance.now() - start > 3000) resolve(true); else setTimeout(look, tick);
    })();
  });

  engine.settle = async (quiet) => {
    await Promise.race([Promise.all([document.fonts.ready, loadLazyContent()]), later(4000)]);
    await networkQuiet(quiet || 500);
    return true;
  };
})();
