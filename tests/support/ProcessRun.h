#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

// A program run to its end by a test: exit status, both outputs, and why it
// did not run properly (empty when it started, ended within the bound and
// was not killed by a signal).
struct ProcessRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString failure;

    bool succeeded() const { return failure.isEmpty() && exitCode == 0; }
    // The failure, else the exit status and the end of standard error.
    QString describe(const QString& program) const;
};

ProcessRun runProcess(const QString& program, const QStringList& arguments,
                      std::chrono::milliseconds bound = std::chrono::minutes(5),
                      const QString& workingDirectory = {});
