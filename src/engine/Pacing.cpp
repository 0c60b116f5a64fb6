/*
 * Builds the process-wide Pacing once: the struct's defaults, or shorter values for all four waits
 * when TESSARY_TEST_PACING is exactly "quick".
 */
#include "engine/Pacing.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

Pacing chosen()
{
    Pacing pacing;
    if (qgetenv("TESSARY_TEST_PACING") == "quick") {
        pacing.quietWindow = std::chrono::milliseconds(30);
        pacing.longestRequestWait = std::chrono::milliseconds(1500);
        pacing.settleBound = std::chrono::milliseconds(3000);
        pacing.newsOfAMove = std::chrono::milliseconds(500);
    }
    return pacing;
}

} // namespace

const Pacing& Pacing::current()
{
    static const Pacing pacing = chosen();
    return pacing;
}
