#pragma once

#include <QString>

// The application name the web view adds to the engine's user agent:
// "Version/<Safari version> Safari/<WebKit version>", both versions read from
// the engine's own user agent.
QString applicationNameForUserAgent(const QString& engineUserAgent);
