#include "capture/PageSettling.h"

#include "engine/WebView.h"

#include <chrono>

namespace {

constexpr auto kBound = std::chrono::seconds(8);

// Resolves once the fonts are ready, the images the browser would load only
// when scrolled near ("lazy") have loaded, and the number of resources the
// page has fetched has not changed for half a second (at most 3 s of watching).
const char* const kSettle = R"((async () => {
    const later = ms => new Promise(r => setTimeout(r, ms));
    const lazy = Array.from(document.querySelectorAll('img[loading="lazy"], iframe[loading="lazy"]'));
    lazy.forEach(e => { e.loading = 'eager'; });
    const images = lazy.filter(e => e.tagName === 'IMG' && !e.complete).map(e => new Promise(r => {
        e.addEventListener('load', r, {once: true});
        e.addEventListener('error', r, {once: true});
    }));
    await Promise.race([Promise.all([document.fonts.ready, ...images]), later(4000)]);
    await new Promise(resolve => {
        let last = -1, quiet = 0;
        const start = performance.now();
        (function tick() {
            const n = performance.getEntriesByType('resource').length;
            if (n === last) quiet += 100; else { quiet = 0; last = n; }
            if (quiet >= 500 || performance.now() - start > 3000) resolve(true); else setTimeout(tick, 100);
        })();
    });
    return true;
})())";

} // namespace

void waitForPageToSettle(WebView& view)
{
    view.session().call("Runtime.evaluate", {{"expression", kSettle}, {"awaitPromise", true}, {"returnByValue", true}}, kBound);
}
