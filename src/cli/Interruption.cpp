/*
 * Turns the first SIGINT or SIGTERM into a call to interrupt() on every watched browser. The
 * handler only records the signal and writes a byte to a pipe; a detached thread blocked reading
 * that pipe does the interrupting under browserLock.
 */
#include "cli/Interruption.h"

#include "engine/Browser.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> received{0};
int wakeFds[2] = {-1, -1};

std::mutex browserLock;
std::set<Browser*> watched;

// Only async-signal-safe calls: the signal is noted and the watching thread
// woken through the pipe.
void onSignal(int number)
{
    int none = 0;
    // Only the first signal is stored; any later one restores the default action and raises itself
    // again, ending the program.
    if (!received.compare_exchange_strong(none, number)) {
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    const char byte = char(number);
    [[maybe_unused]] auto ignored = ::write(wakeFds[1], &byte, 1);
}

void watchSignals()
{
    char byte = 0;
    // The thread acts once and returns; browsers watched afterwards are interrupted by watch()
    // itself.
    while (::read(wakeFds[0], &byte, 1) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(browserLock);
    for (Browser* browser : watched) browser->interrupt();
}

} // namespace

void Interruption::install()
{
    // A second call, or a failed pipe, installs nothing.
    if (wakeFds[0] >= 0 || ::pipe2(wakeFds, O_CLOEXEC) != 0) return;
    // Detached: it waits for a signal for as long as the program runs.
    std::thread(watchSignals).detach();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int Interruption::signal()
{
    return received.load();
}

void Interruption::watch(Browser* browser)
{
    std::lock_guard lock(browserLock);
    watched.insert(browser);
    if (received.load() != 0) browser->interrupt();
}

void Interruption::unwatch(Browser* browser)
{
    std::lock_guard lock(browserLock);
    watched.erase(browser);
}
