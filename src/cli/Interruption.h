#pragma once

class Browser;

// SIGINT and SIGTERM while a command runs. The first one ends the command's
// browsers (one per page captured at the same time), so that whatever waits for it (a load, a capture, a render) ends
// within moments and the command unwinds the usual way: temporary files are
// removed, the browser is reaped, nothing is written. The command then says
// "interrupted" and exits with 128 + the signal's number. A second signal
// ends the program at once.
class Interruption {
public:
    // Installs the handlers and starts the thread that acts on them. Once,
    // before a command runs.
    static void install();
    // The signal that arrived first; 0 when none did.
    static int signal();
    // A browser a signal ends: watched once it is launched, unwatched before
    // it is destroyed. Watching it after a signal ends it at once.
    static void watch(Browser* browser);
    static void unwatch(Browser* browser);
};
