#pragma once

#include <QStringList>

// The desktop application: starts the browser, builds the main window and
// its controller, opens `documents` (files, folders, addresses) or the
// welcome page, and runs until the main window is closed.
class TessaryApplication {
public:
    // Creates the QApplication itself; returns the exit code.
    static int run(int& argc, char** argv, const QStringList& documents);
    // Whether a desktop is there to show a window on.
    static bool hasDisplay();
};
