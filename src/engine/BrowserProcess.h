#pragma once

#include "model/Result.h"

#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>
#include <sys/types.h>

// The browser as a child process: started in its own process group with its
// output in a log file and a fresh profile folder, both in a temporary folder
// removed with this object. The child dies with the thread that started it
// (PR_SET_PDEATHSIG), so a crashed test leaves no browser behind.
class BrowserProcess {
public:
    // Starts `program` with `arguments`; the child gets one end of a socket
    // pair as its descriptors 3 and 4, the other end is returned by pipeFd().
    // `profileArgument` receives the profile folder (e.g. "--user-data-dir=").
    static Result<std::unique_ptr<BrowserProcess>> start(const QString& program, QStringList arguments,
                                                         const QString& profileArgument);
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Our end of the debugging pipe; the caller takes ownership.
    int takePipeFd();
    // The last lines of the browser's output.
    QString logTail(int lines = 12) const;
    // Waits up to `grace` for the browser to exit (after its pipe was closed),
    // then ends its whole process group by signal.
    void stop(std::chrono::milliseconds grace);
    // Ends the whole process group by SIGKILL at once: for a browser whose
    // profile is thrown away, so that nothing of it needs saving.
    void kill();
    // Sends SIGTERM to the whole process group, from any thread, unless
    // stop() has run; stop() still reaps the browser.
    void terminate();
    bool hasExited();

private:
    BrowserProcess() = default;
    // Kills what is left of the process group and waits until it is gone.
    void endGroup();

    QTemporaryDir folder_;
    std::atomic<pid_t> pid_ = -1;
    int pipeFd_ = -1;
    std::atomic<bool> exited_ = false;
};
