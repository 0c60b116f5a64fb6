/*
 * Error and help output shared by the subcommands, with the exit statuses of Command.h: 2 after
 * usageError, 1 after failure, and 128 plus the signal's number after an interruption.
 */
#include "cli/Command.h"

#include "cli/Interruption.h"

#include <cstdio>

void printError(const char* command, const QString& message)
{
    std::fprintf(stderr, "tessary %s: %s\n", command, qPrintable(message));
}

int usageError(const char* command, const char* usage, const QString& message)
{
    printError(command, message);
    std::fprintf(stderr, "\n%s", usage);
    return 2;
}

int failure(const char* command, const QString& message)
{
    // After SIGINT or SIGTERM the failure is the signal's doing, whatever
    // the browser's end made of it.
    if (const int signal = Interruption::signal()) {
        printError(command, QStringLiteral("interrupted"));
        // SIGINT (2) gives 130, SIGTERM (15) gives 143.
        return 128 + signal;
    }
    printError(command, message);
    return 1;
}

bool printedHelp(const QStringList& arguments, const char* usage)
{
    // Either spelling counts anywhere in the arguments.
    if (!arguments.contains(QLatin1String("--help")) && !arguments.contains(QLatin1String("-h"))) return false;
    std::fputs(usage, stdout);
    return true;
}
