// Bringing a page to the state a reader who scrolled through it sees,
// installed in every document: window[TESSARY_ENGINE], the engine object.
//
// reveal(limits) scrolls the page from top to bottom in real steps, so that
// scroll handlers and intersection observers show what they show a reader
// (sections fading in, images swapped in near the viewport, feeds growing),
// then returns to the top and waits until the page is at rest there. What a
// section showed while it was in view and took back once it was out of view
// again (libraries that hide it when scrolled back up) is put back.
//
// rest(bound) resolves once no transition or animation with an end is
// running and the page has asked for no animation frame for a while.
(() => {
  const NAME = TESSARY_ENGINE;
  if (!window[NAME]) Object.defineProperty(window, NAME, { value: {}, enumerable: false });
  const engine = window[NAME];
  if (engine.reveal) return;

  const later = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // When the page last asked for an animation frame; our own frames do
  // not count.
  let lastFrameRequest = 0;
  const requestFrame = window.requestAnimationFrame;
  const frame = () => new Promise((resolve) => {
    // A page in the background gets no frames; the timer ends the wait.
    const timer = setTimeout(resolve, 100);
    requestFrame.call(window, () => { clearTimeout(timer); resolve(); });
  });
  Object.defineProperty(window, 'requestAnimationFrame', {
    value: function (callback) {
      lastFrameRequest = performance.now();
      return requestFrame.call(window, callback);
    },
    writable: true,
    configurable: true,
  });

  const runningAnimations = () => document.getAnimations().filter((animation) => {
    if (animation.playState !== 'running') return false;
    const end = animation.effect && animation.effect.getComputedTiming().endTime;
    return Number.isFinite(end);
  });

  engine.rest = async (bound) => {
    const start = performance.now();
    await frame();
    await frame();
    // A page that has never asked for a frame, with nothing running, is at
    // rest as soon as its pending changes have been drawn.
    if (lastFrameRequest === 0 && runningAnimations().length === 0) return true;
    while (performance.now() - start < bound) {
      // Quiet means no request over two of our own frames, not only for a
      // while: on a busy machine a page's frames can be far apart.
      const mark = performance.now();
      await frame();
      await frame();
      const quietFrames = lastFrameRequest < mark && performance.now() - lastFrameRequest > 150;
      if (quietFrames && runningAnimations().length === 0) return true;
      if (performance.now() - mark < 50) await later(50);
    }
    return false;
  };

  // Every scroll of ours is instant: a page that asks for smooth scrolling
  // (scroll-behavior: smooth on the root) would otherwise still be on its
  // way when the next step, or the capture, measures it.
  const scrollInstantly = (y) => window.scrollTo({ left: 0, top: y, behavior: 'instant' });
  // Waits (at most `bound` ms) until the page is at the top: a page may
  // move itself after our scroll (its own smooth scrolling, a handler).
  const atTop = async (bound) => {
    const start = performance.now();
    while (window.scrollY !== 0 || window.scrollX !== 0) {
      if (performance.now() - start > bound) return false;
      scrollInstantly(0);
      await frame();
    }
    return true;
  };

  const scroller = () => document.scrollingElement || document.documentElement;
  const pageHeight = () => Math.max(scroller().scrollHeight, document.body ? document.body.scrollHeight : 0);

  // Images in or near the viewport have loaded (at most `bound` ms).
  const imagesNearViewport = (bound) => {
    const reach = window.innerHeight * 1.5;
    const waiting = Array.from(document.images).filter((image) => {
      if (image.complete) return false;
      const box = image.getBoundingClientRect();
      return box.bottom > -reach && box.top < window.innerHeight + reach;
    });
    if (!waiting.length) return Promise.resolve();
    return Promise.race([later(bound), Promise.all(waiting.map((image) => new Promise((resolve) => {
      image.addEventListener('load', resolve, { once: true });
      image.addEventListener('error', resolve, { once: true });
    })))]);
  };

  const inViewport = (element) => {
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && box.bottom > 0 && box.top < window.innerHeight &&
      box.right > 0 && box.left < window.innerWidth;
  };

  // Whether the element moves with the document (no fixed or sticky box
  // on its way up): only those are out of view at the top for good.
  const scrollsWithPage = (element) => {
    for (let e = element; e && e.nodeType === 1; e = e.parentElement) {
      const position = getComputedStyle(e).position;
      if (position === 'fixed' || position === 'sticky') return false;
    }
    return true;
  };

  const attributes = (element) => ({ cls: element.getAttribute('class'), style: element.getAttribute('style') });
  const setAttribute = (element, name, value) => {
    if (value === null) element.removeAttribute(name); else element.setAttribute(name, value);
  };

  // limits: { maxHeight (CSS pixels), maxMilliseconds, stepPause (ms) }.
  // Answers { height, cut, unseenFrom, steps, restored }: cut when the page
  // grew past the height limit, which is then its height; unseenFrom, when
  // time ran out before the walk reached the bottom, how far it came (else
  // 0). A page already taller than the limit is walked through whole, time
  // allowing: the limit stops a page that grows, not one that is long.
  engine.reveal = async (limits) => {
    const start = performance.now();
    const limit = Math.max(limits.maxHeight, pageHeight());
    const pause = limits.stepPause || 250;
    // What an element looked like after its last change made while it was
    // in view (noted as the change happens, however late the page's
    // handlers run).
    const shown = new Map();
    const mutations = new MutationObserver((records) => {
      for (const record of records) {
        const element = record.target;
        if (element.nodeType === 1 && element.isConnected && inViewport(element)) shown.set(element, attributes(element));
      }
    });
    mutations.observe(document.documentElement, { attributes: true, attributeFilter: ['class', 'style'], subtree: true });

    let cut = false;
    let unseenFrom = 0;
    let steps = 0;
    let y = 0;
    scrollInstantly(0);
    for (;;) {
      await frame();
      await later(pause);
      await imagesNearViewport(1500);
      const height = pageHeight();
      if (height > limit) { cut = true; break; }
      if (performance.now() - start > limits.maxMilliseconds) {
        if (y + window.innerHeight < height) unseenFrom = y + window.innerHeight;
        break;
      }
      if (y + window.innerHeight >= height) {
        // At the bottom: a feed that loads more gets a moment to do so.
        await later(pause);
        if (pageHeight() <= height) break;
      }
      y = Math.min(y + Math.max(1, Math.floor(window.innerHeight * 0.8)), Math.max(0, pageHeight() - window.innerHeight));
      scrollInstantly(y);
      ++steps;
    }

    scrollInstantly(0);
    // Throttled scroll handlers answer the way back to the top first.
    await frame();
    await later(pause);
    await engine.rest(3000);
    await atTop(1000);
    mutations.disconnect();
    // Sections taken back once out of view are shown as the reader saw them.
    let restored = 0;
    for (const [element, seen] of shown) {
      if (!element.isConnected || inViewport(element) || !scrollsWithPage(element)) continue;
      const now = attributes(element);
      if (now.cls === seen.cls && now.style === seen.style) continue;
      setAttribute(element, 'class', seen.cls);
      setAttribute(element, 'style', seen.style);
      ++restored;
    }
    if (restored) await engine.rest(3000);
    return { height: cut ? limit : pageHeight(), cut, unseenFrom, steps, restored };
  };
})();
