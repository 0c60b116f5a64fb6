/*
 * Runs the browser as the leader of its own process group, with its output in a log file inside a
 * temporary folder and its protocol on one end of a socket pair. The parent keeps the other end
 * until takePipeFd hands it over. stop and kill end the browser, then endGroup kills and reaps
 * every helper left in its group. After that pid_ is -1, so any later stop, kill or destructor
 * call does nothing.
 */
#include "engine/BrowserProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void execChild(int pipeEnd, int logFd, const std::vector<char*>& argv)
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(logFd, STDOUT_FILENO);
    ::dup2(logFd, STDERR_FILENO);
    ::dup2(pipeEnd, 3);
    ::dup2(pipeEnd, 4);
    // Standard input comes from /dev/null, so the browser never reads this program's terminal.
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    ::execv(argv[0], argv.data());
    // Reached only if execv fails: the message lands in the log, which Browser::launch shows, and
    // 127 is the exit status.
    const char message[] = "could not execute the browser\n";
    [[maybe_unused]] auto ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(127);
}

} // namespace

Result<std::unique_ptr<BrowserProcess>> BrowserProcess::start(const QString& program, QStringList arguments,
                                                              const QString& profileArgument)
{
    // The browser's helpers outlive it by a moment when it ends; as their
    // subreaper this process reaps them itself rather than leaving them as
    // zombies in the browser's group until an init process gets round to it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::unique_ptr<BrowserProcess> process(new BrowserProcess);
    if (!process->folder_.isValid())
        return Error::engine(QStringLiteral("could not create a temporary folder for the browser: %1").arg(process->folder_.errorString()));
    // Profile first: with Browser's prefix this becomes --user-data-dir=<temporary
    // folder>/profile.
    arguments.prepend(profileArgument + process->folder_.filePath(QStringLiteral("profile")));

    const QByteArray logPath = QFile::encodeName(process->folder_.filePath(QStringLiteral("browser.log")));
    // The close-on-exec flags keep these descriptors out of the browser except where dup2 copies
    // them onto 1 to 4, because dup2's copies do not carry the flag.
    const int logFd = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int fds[2];
    if (logFd < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        if (logFd >= 0) ::close(logFd);
        return Error::engine(QStringLiteral("could not prepare the browser's pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }

    // All strings are encoded and argv is built before fork, so the child allocates nothing; argv
    // points into storage, which must stay alive until then.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& a : arguments) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    // The child gets the socket end as descriptors 3 and 4, where --remote-debugging-pipe reads
    // and writes, and the log as standard output and error; execChild never returns.
    if (pid == 0) execChild(fds[1], logFd, argv);
    ::close(fds[1]);
    ::close(logFd);
    if (pid < 0) {
        ::close(fds[0]);
        return Error::engine(QStringLiteral("could not start the browser: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    process->pid_ = pid;
    process->pipeFd_ = fds[0];
    return process;
}

BrowserProcess::~BrowserProcess()
{
    // With zero grace, a running browser gets SIGTERM at once and then up to two seconds before
    // SIGKILL.
    stop(std::chrono::milliseconds(0));
    if (pipeFd_ >= 0) ::close(pipeFd_);
}

int BrowserProcess::takePipeFd()
{
    const int fd = pipeFd_;
    pipeFd_ = -1;
    return fd;
}

QString BrowserProcess::logTail(int lines) const
{
    QFile log(folder_.filePath(QStringLiteral("browser.log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    const QStringList all = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Example: 50 non-empty lines and lines = 20 return the last 20; fewer lines than asked return
    // them all.
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

bool BrowserProcess::hasExited()
{
    if (exited_ || pid_ <= 0) return true;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    // ECHILD means the browser was already reaped, which endGroup's group-wide waitpid can do, so
    // it counts as exited.
    if (r == pid_ || (r < 0 && errno == ECHILD)) exited_ = true;
    return exited_;
}

void BrowserProcess::terminate()
{
    const pid_t pid = pid_;
    // Only signals the group: nothing waits here and exited_ is left alone, so a later stop or
    // kill still reaps the browser.
    if (pid > 0 && !exited_) ::kill(-pid, SIGTERM);
}

void BrowserProcess::stop(std::chrono::milliseconds grace)
{
    if (pid_ <= 0) return;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!hasExited() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The group holds the browser's helpers (zygote, renderers) as well.
    ::kill(-pid_, exited_ ? SIGKILL : SIGTERM);
    if (!exited_) {
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!hasExited() && std::chrono::steady_clock::now() < killAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!exited_) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            exited_ = true;
        }
    }
    endGroup();
}

void BrowserProcess::kill()
{
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    if (!exited_) {
        ::waitpid(pid_, nullptr, 0);
        exited_ = true;
    }
    endGroup();
}

void BrowserProcess::endGroup()
{
    // Helpers that outlive the browser itself are ended too, and waited
    // for: nothing of the group is left once the browser is stopped.
    ::kill(-pid_, SIGKILL);
    const auto goneBy = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Signal 0 only tests whether any process of the group remains; the loop ends when none does
    // or after three seconds.
    while (::kill(-pid_, 0) == 0 && std::chrono::steady_clock::now() < goneBy) {
        // Helpers orphaned by the browser are ours to reap (see start()).
        while (::waitpid(-pid_, nullptr, WNOHANG) > 0) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
}
