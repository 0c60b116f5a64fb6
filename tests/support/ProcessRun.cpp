/*
 * Runs a program to its end with a time bound and collects its exit code and both outputs in a
 * ProcessRun, which also phrases its failure as a message.
 */
#include "ProcessRun.h"

#include <QProcess>

QString ProcessRun::describe(const QString& program) const
{
    if (!failure.isEmpty()) return failure;
    // Only the last 4000 bytes of standard error are kept, so long logs do not flood the message.
    return QStringLiteral("%1 exited with %2: %3").arg(program).arg(exitCode).arg(QString::fromUtf8(err.right(4000)));
}

ProcessRun runProcess(const QString& program, const QStringList& arguments, std::chrono::milliseconds bound,
                      const QString& workingDirectory)
{
    ProcessRun run;
    QProcess process;
    if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        run.failure = program + QStringLiteral(" did not start: ") + process.errorString();
        return run;
    }
    if (!process.waitForFinished(int(bound.count()))) {
        // After a timeout the process is killed and then waited for, so it is reaped before its
        // outputs are read.
        process.kill();
        process.waitForFinished();
        run.failure = program + QStringLiteral(" timed out");
    } else if (process.exitStatus() != QProcess::NormalExit) {
        run.failure = program + QStringLiteral(" crashed");
    }
    // The exit code is -1 unless the program ended normally, so a crash or kill never passes for
    // exit 0.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
