#pragma once

#include "ProcessRun.h"

#include <QString>
#include <QStringList>

#include <chrono>

// One run of the built command: its exit status and what it printed.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

inline Outcome tessary(const QStringList& arguments)
{
    const ProcessRun run = runProcess(QStringLiteral(TESSARY_BINARY), arguments, std::chrono::minutes(4));
    return {run.exitCode, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}
