#pragma once

#include <QStringList>

// One subcommand of the tessary program. run() gets the arguments after the
// command's name and returns the exit status: 0 done, 1 failed, 2 bad arguments.
struct Command {
    const char* name;
    const char* summary;
    int (*run)(const QStringList& arguments);
};

// Prints "tessary <command>: <message>" on one line to standard error.
void printError(const char* command, const QString& message);
// printError, then the usage; returns 2, the status of bad arguments.
int usageError(const char* command, const char* usage, const QString& message);
// printError; returns 1, the status of a failed command. After SIGINT or
// SIGTERM: says "interrupted" instead and returns 128 + the signal's number.
int failure(const char* command, const QString& message);
// Whether the arguments ask for help; prints the usage when they do.
bool printedHelp(const QStringList& arguments, const char* usage);
