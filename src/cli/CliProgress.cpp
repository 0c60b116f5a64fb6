#include "cli/CliProgress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

CliProgress::CliProgress(FILE* out)
    : out_(out), terminal_(isatty(fileno(out)) == 1)
{
}

CliProgress::~CliProgress()
{
    finish();
}

void CliProgress::startWork(double amount)
{
    std::lock_guard guard(lock_);
    total_ += amount;
    draw();
}

void CliProgress::worked(double amount)
{
    std::lock_guard guard(lock_);
    done_ += amount;
    draw();
}

QString CliProgress::message() const
{
    std::lock_guard guard(lock_);
    return message_;
}

void CliProgress::setMessage(const QString& message)
{
    std::lock_guard guard(lock_);
    const bool newKind = message.section(QLatin1Char(' '), 0, 0) != message_.section(QLatin1Char(' '), 0, 0);
    message_ = message;
    if (!terminal_ && newKind) {
        std::fprintf(out_, "%s\n", qPrintable(message_));
        std::fflush(out_);
    }
    draw();
}

void CliProgress::finish()
{
    std::lock_guard guard(lock_);
    if (terminal_ && barShown_) std::fputc('\n', out_);
    barShown_ = false;
}

void CliProgress::draw()
{
    const double fraction = total_ > 0 ? std::clamp(done_ / total_, 0.0, 1.0) : 0.0;
    const int percent = int(fraction * 100);
    if (!terminal_) {
        if (percent / 10 != lastTenth_) {
            lastTenth_ = percent / 10;
            std::fprintf(out_, "%d%%\n", lastTenth_ * 10);
            std::fflush(out_);
        }
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (barShown_ && now - lastDraw_ < std::chrono::milliseconds(80) && fraction < 1.0) return;
    lastDraw_ = now;
    constexpr int kWidth = 30;
    const int filled = int(std::lround(fraction * kWidth));
    QString left;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    if (fraction > 0.02 && fraction < 1.0) left = QStringLiteral(", %1 s left").arg(std::lround(elapsed * (1 - fraction) / fraction));
    std::fprintf(out_, "\r\033[K[%s%s] %3d%% %s%s", QByteArray(filled, '#').constData(),
        QByteArray(kWidth - filled, ' ').constData(), percent, qPrintable(message_), qPrintable(left));
    std::fflush(out_);
    barShown_ = true;
}
