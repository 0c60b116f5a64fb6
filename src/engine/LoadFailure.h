#pragma once

#include <QMetaType>
#include <QString>

// A load that went wrong, as the web view reports it.
struct LoadFailure {
    enum class Kind {
        Provisional, // the main frame's document failed before the page committed
        AfterCommit, // the main frame's document failed after the page committed
        Resource,    // a sub-resource (image, script, style, sub-frame) failed
    };

    Kind kind = Kind::Provisional;
    QString url;
    // The browser's own text, e.g. "net::ERR_CONNECTION_REFUSED".
    QString errorText;

    bool isFileURL() const { return url.startsWith(QLatin1String("file:")); }
};

Q_DECLARE_METATYPE(LoadFailure)
