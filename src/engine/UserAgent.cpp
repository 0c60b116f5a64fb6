/*
 * Builds the web view's application-name suffix from the engine's user agent, with fixed versions
 * used when the agent is empty or lacks what is looked for.
 */
#include "engine/UserAgent.h"

namespace {

const char* const kDefaultSafari = "7.0.6";
const char* const kDefaultWebKit = "537.78.2";

QString webKitVersion(const QString& agent)
{
    const QString marker = QStringLiteral("AppleWebKit/");
    const qsizetype start = agent.indexOf(marker);
    if (start < 0) return QLatin1String(kDefaultWebKit);
    const qsizetype from = start + marker.size();
    const qsizetype space = agent.indexOf(QLatin1Char(' '), from);
    if (space < 0) return QLatin1String(kDefaultWebKit);
    // The version runs from the marker to the next space; with no space after it, the default is
    // used.
    return agent.mid(from, space - from);
}

QString safariVersion(const QString& agent)
{
    // Agents naming OS X 10_6, 10_7 or 10_8 get older fixed versions; every other agent gets the
    // default.
    if (agent.contains(QLatin1String("OS X 10_6"))) return QStringLiteral("5.1.10");
    if (agent.contains(QLatin1String("OS X 10_8")) || agent.contains(QLatin1String("OS X 10_7"))) return QStringLiteral("6.1.6");
    return QLatin1String(kDefaultSafari);
}

} // namespace

QString applicationNameForUserAgent(const QString& engineUserAgent)
{
    if (engineUserAgent.isEmpty())
        return QStringLiteral("Version/%1 Safari/%2").arg(QLatin1String(kDefaultSafari), QLatin1String(kDefaultWebKit));
    return QStringLiteral("Version/%1 Safari/%2").arg(safariVersion(engineUserAgent), webKitVersion(engineUserAgent));
}
