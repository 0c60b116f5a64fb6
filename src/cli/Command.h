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
