#include "PageSettling.h"

#include "WebView.h"

#include <chrono>

namespace {

constexpr auto kBound = std::chrono::seconds(8);

// Resolves once the fonts are ready and the number of resources the page
// has fetched has not changed for half a second (at most 3 s of watching).
const char* const kSettle = R"((async () => {
    await Promise.race([document.fonts.ready, new Promise(r => setTimeout(r, 4000))]);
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
