/*
 * Frames NUL-terminated messages over one socket descriptor that it owns and closes on
 * destruction. send writes each message with its NUL under a lock. receive reads in chunks into
 * one buffer, hands out whole messages one at a time and keeps any partial tail for the next call.
 * Once closeWrite runs or a send fails, the writing side counts as closed and send returns false
 * at once.
 */
#include "engine/PipeTransport.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Both the size of each read and the message length from which the buffer's storage is handed over
// instead of copied.
constexpr std::size_t kReadChunk = 1 << 20;
}

PipeTransport::PipeTransport(int fd) : fd_(fd) {}

PipeTransport::~PipeTransport()
{
    if (fd_ >= 0) ::close(fd_);
}

bool PipeTransport::send(const std::string& message)
{
    std::lock_guard lock(writeMutex_);
    if (writeClosed_) return false;
    const char* data = message.c_str();
    std::size_t left = message.size() + 1; // with the NUL of c_str()
    while (left > 0) {
        // MSG_NOSIGNAL turns a write to a closed far end into an error return instead of a
        // SIGPIPE; a short write loops on with the rest of the bytes.
        const ssize_t n = ::send(fd_, data, left, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            writeClosed_ = true;
            return false;
        }
        data += n;
        left -= std::size_t(n);
    }
    return true;
}

bool PipeTransport::takeBufferedMessage(std::string& message)
{
    // The search starts where the last one stopped, so the bytes of a long message that arrives
    // over many reads are each searched only once.
    const std::size_t end = buffer_.find('\0', scanned_);
    if (end == std::string::npos) {
        scanned_ = buffer_.size();
        return false;
    }
    if (end < kReadChunk) {
        message.assign(buffer_, 0, end);
        buffer_.erase(0, end + 1);
    } else {
        // A long message (a screenshot, a page's records) takes the buffer's
        // storage with it instead of being copied, and leaves no buffer of
        // its size behind once it is read.
        std::string rest(buffer_, end + 1);
        message = std::move(buffer_);
        message.resize(end);
        buffer_ = std::move(rest);
    }
    scanned_ = 0;
    return true;
}

PipeTransport::ReadStatus PipeTransport::receive(std::string& message, int timeoutMs)
{
    if (takeBufferedMessage(message)) return ReadStatus::Message;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return ReadStatus::Idle;
        if (ready < 0) return ReadStatus::Closed;
        const std::size_t old = buffer_.size();
        buffer_.resize(old + kReadChunk);
        const ssize_t n = ::read(fd_, buffer_.data() + old, kReadChunk);
        buffer_.resize(old + std::size_t(n > 0 ? n : 0));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ReadStatus::Closed;
        if (takeBufferedMessage(message)) return ReadStatus::Message;
        timeoutMs = 1000; // the rest of a long message follows closely
    }
}

void PipeTransport::closeWrite()
{
    std::lock_guard lock(writeMutex_);
    if (writeClosed_) return;
    writeClosed_ = true;
    ::shutdown(fd_, SHUT_WR);
}
