#include "app/MainController.h"

#include <gtest/gtest.h>

#include <optional>

// The controller's parts that need no browser; the window tests run the rest.
namespace {

TEST(MainController, WindowTitleIsThePagesTitleWithTheProgramsName)
{
    EXPECT_EQ(MainController::windowTitle(QStringLiteral("News")), QStringLiteral("News — Tessary"));
    EXPECT_EQ(MainController::windowTitle(QStringLiteral("  Two\nlines ")), QStringLiteral("Two lines — Tessary"));
    EXPECT_EQ(MainController::windowTitle(std::nullopt), QStringLiteral("Tessary"));
    EXPECT_EQ(MainController::windowTitle(QString()), QStringLiteral("Tessary"));
    EXPECT_EQ(MainController::windowTitle(QStringLiteral(" \t ")), QStringLiteral("Tessary"));
}

} // namespace
