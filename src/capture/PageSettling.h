#pragma once

class WebView;

// Gives a loaded page a bounded time to become what a visitor sees: its web
// fonts loaded, then a short quiet spell in which it requests nothing new
// (late images, lazy scripts). Returns when settled or when the bound is
// reached; a page that never settles is captured as it is then.
void waitForPageToSettle(WebView& view);
