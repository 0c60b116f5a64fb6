#pragma once

#include <QString>
#include <QUrl>

// The receiver repeated n times; empty when n <= 0.
QString times(const QString& s, int n);
// Without leading and trailing white space and line breaks (Unicode space
// separators, tab, LF, VT, FF, CR, NEL, line and paragraph separators).
QString trim(const QString& s);
// The address up to its last "#"; the address itself when it has none.
QUrl URLByRemovingFragment(const QUrl& url);
