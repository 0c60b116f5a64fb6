/*
 * Small QString and QUrl helpers, with trimming that uses a fixed set of white space and line
 * break characters.
 */
#include "model/StringAdditions.h"

namespace {
bool isWhiteOrNewline(QChar c)
{
    const char16_t u = c.unicode();
    // Tab, LF, VT, FF, CR and NEL.
    if (u == 0x09 || u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85) return true;
    // Line and paragraph separators are not in Separator_Space, so they are checked by code point.
    return c.category() == QChar::Separator_Space || u == 0x2028 || u == 0x2029;
}
}

QString times(const QString& s, int n)
{
    return n > 0 ? s.repeated(n) : QString();
}

QString trim(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isWhiteOrNewline(s[begin])) ++begin;
    while (end > begin && isWhiteOrNewline(s[end - 1])) --end;
    return s.mid(begin, end - begin);
}

QUrl URLByRemovingFragment(const QUrl& url)
{
    const QString text = url.toString();
    // Only the last "#" counts; the text before it is parsed again as a new address.
    const qsizetype hash = text.lastIndexOf(QLatin1Char('#'));
    if (hash < 0) return url;
    return QUrl(text.left(hash));
}
