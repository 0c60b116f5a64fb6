#pragma once

#include <chrono>

// How long the engine gives a page to become still before it is measured:
// the waits a page on the web needs. The test suite, whose pages are small
// local files, shortens some of them through the environment variable
// TESSARY_TEST_PACING=quick (a setting for tests, not for users), read once.
struct Pacing {
    // The network counts as quiet once no request was in flight for this long.
    std::chrono::milliseconds quietWindow{50};
    // The longest settling waits for requests that do not end (long polls).
    std::chrono::milliseconds longestRequestWait{3000};
    // The most settling (fonts, lazy images, a quiet network) may take.
    std::chrono::milliseconds settleBound{8000};
    // How long to listen for news of a navigation after a call into the
    // page failed: what broke it may come before the news.
    std::chrono::milliseconds newsOfAMove{2000};

    // The pacing of this process.
    static const Pacing& current();
};
