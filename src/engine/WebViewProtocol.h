#pragma once

#include "engine/WebView.h"

class CdpSession;
class Browser;

// The protocol session behind a web view, for the engine's own tests and
// benchmarks, which drive the browser below the web view's operations.
struct WebViewProtocol {
    static CdpSession& session(WebView& view) { return view.session(); }
};
