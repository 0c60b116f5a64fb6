#include "cli/Command.h"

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
    printError(command, message);
    return 1;
}

bool printedHelp(const QStringList& arguments, const char* usage)
{
    if (!arguments.contains(QLatin1String("--help")) && !arguments.contains(QLatin1String("-h"))) return false;
    std::fputs(usage, stdout);
    return true;
}
