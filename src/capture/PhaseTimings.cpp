/*
 * Keeps a running total of seconds and a run count for each phase, both indexed by the enum's
 * value, behind one mutex so that add may be called from any thread. The getters each take the
 * lock themselves, and table() builds its text only through them.
 */
#include "capture/PhaseTimings.h"

#include <QStringList>

void PhaseTimings::add(Phase phase, std::chrono::steady_clock::duration took, int count)
{
    std::lock_guard locked(mutex_);
    // The duration is turned into seconds as a double, so ticks of any clock period add up the
    // same.
    seconds_[int(phase)] += std::chrono::duration<double>(took).count();
    counts_[int(phase)] += count;
}

double PhaseTimings::seconds(Phase phase) const
{
    std::lock_guard locked(mutex_);
    return seconds_[int(phase)];
}

int PhaseTimings::count(Phase phase) const
{
    std::lock_guard locked(mutex_);
    return counts_[int(phase)];
}

QString PhaseTimings::nameOf(Phase phase)
{
    switch (phase) {
    case Phase::BrowserStart: return QStringLiteral("browser start");
    case Phase::Navigation: return QStringLiteral("navigation");
    case Phase::Settling: return QStringLiteral("settling");
    case Phase::Reveal: return QStringLiteral("scroll-through");
    case Phase::Rest: return QStringLiteral("rest");
    case Phase::Preparation: return QStringLiteral("page preparation");
    case Phase::Measuring: return QStringLiteral("measuring");
    case Phase::Planning: return QStringLiteral("planning");
    case Phase::Showing: return QStringLiteral("showing elements");
    case Phase::Rendering: return QStringLiteral("rendering");
    case Phase::Cutting: return QStringLiteral("cutting");
    case Phase::Tidying: return QStringLiteral("tidying the tree");
    case Phase::Writing: return QStringLiteral("writing");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

QString PhaseTimings::table() const
{
    // A negative field width left-aligns, so "phase" is padded on the right to 18 characters,
    // while the numbers are right-aligned to 9 and 7.
    QStringList lines{QStringLiteral("%1 %2 %3").arg(QStringLiteral("phase"), -18).arg(QStringLiteral("seconds"), 9).arg(QStringLiteral("times"), 7)};
    double total = 0;
    for (int i = 0; i < kPhases; ++i) {
        const auto phase = Phase(i);
        // Phases that never ran get no row and add nothing to the total.
        if (count(phase) == 0) continue;
        total += seconds(phase);
        lines << QStringLiteral("%1 %2 %3").arg(nameOf(phase), -18).arg(seconds(phase), 9, 'f', 3).arg(count(phase), 7);
    }
    lines << QStringLiteral("%1 %2").arg(QStringLiteral("total"), -18).arg(total, 9, 'f', 3);
    return lines.join(QLatin1Char('\n'));
}
