#pragma once

#include <QString>

// Load errors as a user reads them: the browser reports codes such as
// "net::ERR_NAME_NOT_RESOLVED"; the common ones get a sentence, with the
// code kept on a second line for those who look it up.
class LoadErrorText {
public:
    static QString describe(const QString& errorText);
};
