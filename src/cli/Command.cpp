#include "Command.h"

#include <cstdio>

void printError(const char* command, const QString& message)
{
    std::fprintf(stderr, "tessary %s: %s\n", command, qPrintable(message));
}
