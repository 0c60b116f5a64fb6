/*
 * Keeps one progress state that threads report to, either for the whole command or per page
 * through Page handles, and shows it on out_. Each call takes lock_, updates the counters and
 * calls draw() with the lock still held. On a terminal draw() redraws a bar in place; otherwise it
 * prints a line for each new tenth, and noteLocked() adds plain message lines. Pages reach the
 * shared state through their owner pointer and an index into pages_, so startPage() needs the
 * object to be held by a shared_ptr already.
 */
#include "cli/CliProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// Messages are compared by this word, so "Capturing layer 12 of 40" followed by "Capturing layer
// 13 of 40" count as one kind and print no new plain line.
QString firstWord(const QString& text)
{
    return text.section(QLatin1Char(' '), 0, 0);
}

} // namespace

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
    const bool newKind = firstWord(message) != firstWord(message_);
    message_ = message;
    if (newKind) noteLocked(message_);
    draw();
}

void CliProgress::finish()
{
    std::lock_guard guard(lock_);
    if (terminal_ && barShown_) std::fputc('\n', out_);
    barShown_ = false;
}

void CliProgress::setPageCount(int count, const QString& unit)
{
    std::lock_guard guard(lock_);
    pageCount_ = count;
    unit_ = unit;
}

std::shared_ptr<CliProgress::Page> CliProgress::startPage(const QString& name)
{
    std::lock_guard guard(lock_);
    pages_.push_back(PageState{name, QStringLiteral("Loading..."), 0, 0, false});
    current_ = int(pages_.size()) - 1;
    noteLocked(lineLocked());
    draw();
    return std::make_shared<Page>(shared_from_this(), current_);
}

void CliProgress::Page::startWork(double amount)
{
    std::lock_guard guard(owner_->lock_);
    owner_->pages_[index_].total += amount;
    owner_->draw();
}

void CliProgress::Page::worked(double amount)
{
    std::lock_guard guard(owner_->lock_);
    owner_->pages_[index_].done += amount;
    owner_->current_ = index_;
    owner_->draw();
}

QString CliProgress::Page::message() const
{
    std::lock_guard guard(owner_->lock_);
    return owner_->pages_[index_].message;
}

void CliProgress::Page::setMessage(const QString& message)
{
    std::lock_guard guard(owner_->lock_);
    PageState& page = owner_->pages_[index_];
    const bool newKind = firstWord(message) != firstWord(page.message);
    page.message = message;
    owner_->current_ = index_;
    if (newKind) owner_->noteLocked(owner_->lineLocked());
    owner_->draw();
}

void CliProgress::Page::setName(const QString& name)
{
    std::lock_guard guard(owner_->lock_);
    owner_->pages_[index_].name = name;
}

void CliProgress::Page::done()
{
    std::lock_guard guard(owner_->lock_);
    PageState& page = owner_->pages_[index_];
    // Repeated calls are ignored, so pagesDone_ counts each page once.
    if (page.finished) return;
    page.finished = true;
    ++owner_->pagesDone_;
    owner_->current_ = index_;
    page.message = QStringLiteral("done");
    owner_->noteLocked(owner_->lineLocked());
    owner_->draw();
}

double CliProgress::fractionLocked() const
{
    // Without a page count the fraction is done over total. With one, each finished page counts 1
    // and each unfinished page its own share: 1 page done and another half done out of 4 gives (1
    // + 0.5) / 4 = 0.375, drawn as 37%.
    if (pageCount_ <= 0) return total_ > 0 ? std::clamp(done_ / total_, 0.0, 1.0) : 0.0;
    double pages = pagesDone_;
    for (const PageState& page : pages_)
        if (!page.finished && page.total > 0) pages += std::clamp(page.done / page.total, 0.0, 1.0);
    return std::clamp(pages / pageCount_, 0.0, 1.0);
}

QString CliProgress::lineLocked() const
{
    if (pageCount_ <= 0) return message_;
    const QString counted = QStringLiteral("(%1 of %2 %3 done)").arg(pagesDone_).arg(pageCount_).arg(unit_);
    if (current_ < 0) return counted;
    const PageState& page = pages_[size_t(current_)];
    return QStringLiteral("%1: %2 %3").arg(page.name, page.message, counted);
}

void CliProgress::noteLocked(const QString& line)
{
    if (terminal_) return;
    std::fprintf(out_, "%s\n", qPrintable(line));
    std::fflush(out_);
}

void CliProgress::draw()
{
    const double fraction = fractionLocked();
    const int percent = int(fraction * 100);
    if (!terminal_) {
        // Plain output gets a line only when the percentage enters a new tenth: going from 37% to
        // 41% prints "40%", and the first draw prints "0%".
        if (percent / 10 != lastTenth_) {
            lastTenth_ = percent / 10;
            std::fprintf(out_, "%d%%\n", lastTenth_ * 10);
            std::fflush(out_);
        }
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most every 80 ms, but the first draw and a full bar are always drawn.
    if (barShown_ && now - lastDraw_ < std::chrono::milliseconds(80) && fraction < 1.0) return;
    lastDraw_ = now;
    constexpr int kWidth = 30;
    const int filled = int(std::lround(fraction * kWidth));
    QString left;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    // Time left extrapolates the elapsed rate: 20 s elapsed at 25% gives 20 × 0.75 / 0.25 = 60 s.
    // It is left out below 2% and at 100%.
    if (fraction > 0.02 && fraction < 1.0) left = QStringLiteral(", %1 s left").arg(std::lround(elapsed * (1 - fraction) / fraction));
    QString text = lineLocked() + left;
    // A line wider than the terminal would wrap, and the next one could not
    // take its place.
    struct winsize size {};
    // The fixed part ("[", 30 marks, "] " and "%3d%% ") takes 38 = kWidth + 8 columns, so on a
    // 100-column terminal the text keeps 62 characters.
    if (::ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > kWidth + 8)
        text.truncate(qsizetype(size.ws_col) - kWidth - 8);
    // \r returns to the line's start and ESC[K clears the rest, so each draw replaces the last.
    std::fprintf(out_, "\r\033[K[%s%s] %3d%% %s", QByteArray(filled, '#').constData(),
        QByteArray(kWidth - filled, ' ').constData(), percent, qPrintable(text));
    std::fflush(out_);
    barShown_ = true;
}
