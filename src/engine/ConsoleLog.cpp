/*
 * Writes page console messages to Qt's info log: "info" as is, "error" prefixed with "ERROR: ",
 * and every other level dropped.
 */
#include "engine/ConsoleLog.h"

#include <QDebug>

void ConsoleLog::log(const QString&) {}

void ConsoleLog::info(const QString& message)
{
    qInfo().noquote() << message;
}

void ConsoleLog::error(const QString& message)
{
    qInfo().noquote() << QStringLiteral("ERROR: %1").arg(message);
}

void ConsoleLog::message(const QString& level, const QString& text)
{
    if (level == QLatin1String("info")) info(text);
    else if (level == QLatin1String("error")) error(text);
    else log(text);
}
