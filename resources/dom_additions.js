// Style operations on elements, installed in every document: the capture and
// the scroll-bar removal call them through window[TESSARY_ENGINE].
(() => {
  const NAME = TESSARY_ENGINE;
  if (!window[NAME]) Object.defineProperty(window, NAME, { value: {}, enumerable: false });
  const engine = window[NAME];

  // Whether the page has a global of that name.
  engine.defined = (name) => typeof window[name] !== 'undefined';

  // Resolves once the window has the given size and pixel ratio and two
  // frames have been made at it (at most `bound` ms): a change of the
  // device metrics reaches the page and its surface a little later.
  const requestFrame = window.requestAnimationFrame.bind(window);
  const frame = () => new Promise((resolve) => {
    const timer = setTimeout(resolve, 100);
    requestFrame(() => { clearTimeout(timer); resolve(); });
  });
  engine.whenSized = async (width, height, ratio, bound) => {
    const start = performance.now();
    while (performance.now() - start < bound) {
      if (window.innerWidth === width && window.innerHeight === height && window.devicePixelRatio === ratio) {
        await frame();
        await frame();
        return true;
      }
      await frame();
    }
    return false;
  };

  // The style attribute becomes its old value, ";" and the text.
  engine.addStyle = (element, css) => {
    element.setAttribute('style', (element.getAttribute('style') || '') + ';' + css);
  };

  // Adds the class unless the class attribute holds its name anywhere already.
  engine.addCssClass = (element, name) => {
    const old = element.getAttribute('class') || '';
    if (old.indexOf(name) >= 0) return;
    element.setAttribute('class', old + ' ' + name);
  };

  // Removes every occurrence of the name, leaving the blanks around it.
  engine.removeCssClass = (element, name) => {
    const old = element.getAttribute('class');
    if (old === null) return;
    element.setAttribute('class', old.split(name).join(''));
  };

  // Elements that always show scroll bars stop doing so: the body's overflow
  // becomes visible, every other element's hidden.
  engine.disableScrollbars = () => {
    const all = document.querySelectorAll('*');
    for (let i = 0; i < all.length; i++) {
      const element = all[i];
      if (getComputedStyle(element).overflow !== 'scroll') continue;
      const value = element.tagName.toUpperCase() === 'BODY' ? 'visible' : 'hidden';
      engine.addStyle(element, 'overflow: ' + value + '!important;');
    }
  };
})();
