/*
 * Registers a gtest global environment that launches one Browser before the tests and destroys it
 * after them, and sharedBrowser hands out that instance.
 */
#include "SharedBrowser.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class BrowserEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        auto launched = Browser::launch();
        // On failure the assertion returns early, leaving browser null, which sharedBrowser turns
        // into an exception.
        ASSERT_TRUE(launched.ok()) << launched.message().toStdString();
        browser = std::move(*launched);
    }
    void TearDown() override { browser.reset(); }

    std::unique_ptr<Browser> browser;
};

BrowserEnvironment* const environment =
    static_cast<BrowserEnvironment*>(testing::AddGlobalTestEnvironment(new BrowserEnvironment));

} // namespace

Browser& sharedBrowser()
{
    if (!environment->browser) throw std::runtime_error("the test browser did not start");
    return *environment->browser;
}
