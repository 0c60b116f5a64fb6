#pragma once

#include <QString>

// Where the page's console reaches the application log: "log" says nothing,
// "info" writes the message as it is, "error" writes "ERROR: <message>".
// Other console methods are treated as "log".
class ConsoleLog {
public:
    static void log(const QString& message);
    static void info(const QString& message);
    static void error(const QString& message);
    // Dispatches by console method name ("log", "info", "error", ...).
    static void message(const QString& level, const QString& message);
};
