/*
 * Tests three string helpers. times repeats a string and gives empty for a count of zero or less.
 * trim strips ASCII and Unicode white space and line breaks from both ends while keeping inner
 * runs. URLByRemovingFragment drops the fragment.
 */
#include "model/StringAdditions.h"

#include <gtest/gtest.h>

namespace {

TEST(StringAdditions, Times)
{
    const struct {
        QString s;
        int n;
        QString expected;
    } cases[] = {
        {"\t", 3, "\t\t\t"},
        {"\t", 0, ""},
        {"\t", -2, ""},
        {"ab", 2, "abab"},
    };
    for (const auto& c : cases) EXPECT_EQ(times(c.s, c.n), c.expected) << c.n;
}

// The Unicode case covers no-break space, em space, line and paragraph separators and next line.
TEST(StringAdditions, TrimRemovesWhiteSpaceAndLineBreaksAtBothEnds)
{
    const struct {
        const char* name;
        QString in;
        QString expected;
    } cases[] = {
        {"onlyBlanks", QString(" \t\n\r \v\f"), ""},
        {"innerStays", QString("  nav  main \n"), "nav  main"},
        {"unicodeSpaces", QString(QChar(0x00A0)) + "x" + QChar(0x2003) + QChar(0x2028) + QChar(0x2029) + QChar(0x0085), "x"},
        {"nothingToTrim", QString("a b"), "a b"},
        {"empty", QString(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.expected) << c.name;
}

// Per these cases only the text after the last '#' goes, and a trailing empty fragment loses its
// '#'.
TEST(StringAdditions, URLByRemovingFragmentCutsAtTheLastHash)
{
    const struct {
        const char* in;
        const char* expected;
    } cases[] = {
        {"http://example.com/a#b#c", "http://example.com/a#b"},
        {"http://example.com/page#top", "http://example.com/page"},
        {"http://example.com/page", "http://example.com/page"},
        {"file:///tmp/x.html#", "file:///tmp/x.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLByRemovingFragment(QUrl(c.in)).toString().toStdString(), c.expected) << c.in;
}

} // namespace
