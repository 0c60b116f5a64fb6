/*
 * Checks that Error::tessary fills in the "Tessary" domain, the enum's numeric code and the given
 * text, and that errors differing only in domain compare unequal.
 */
#include "model/Error.h"

#include <gtest/gtest.h>

namespace {

TEST(Error, TessaryErrorsCarryTheSystemDomainCodeAndText)
{
    const Error refused = Error::tessary(Error::PageRefusedCapture, QStringLiteral("Frames are not supported."));
    EXPECT_EQ(refused.domain(), QStringLiteral("Tessary"));
    EXPECT_EQ(refused.code(), 5);
    EXPECT_EQ(refused.localizedDescription(), QStringLiteral("Frames are not supported."));
    // A null description is accepted here; only the code is checked.
    EXPECT_EQ(Error::tessary(Error::OutputFileNotCreated, QString()).code(), 4);
    EXPECT_EQ(refused, Error(QStringLiteral("Tessary"), 5, QStringLiteral("Frames are not supported.")));
    EXPECT_NE(refused, Error(QStringLiteral("Other"), 5, QStringLiteral("Frames are not supported.")));
}

} // namespace
