#pragma once

#include <mutex>
#include <string>

// Moves NUL-terminated messages over the browser's debugging pipe: one
// connected socket whose far end the browser holds as its descriptors 3 and 4.
// send() may be called from any thread; receive() from one reader thread only.
class PipeTransport {
public:
    enum class ReadStatus { Message, Idle, Closed };

    // Takes ownership of the socket.
    explicit PipeTransport(int fd);
    ~PipeTransport();
    PipeTransport(const PipeTransport&) = delete;
    PipeTransport& operator=(const PipeTransport&) = delete;

    // Writes the message and its terminating NUL; false once the pipe is closed.
    bool send(const std::string& message);
    // Takes the next whole message into `message`; Idle when none arrived
    // within timeoutMs, Closed when the browser closed its end.
    ReadStatus receive(std::string& message, int timeoutMs);
    // Ends our direction of the pipe; the browser takes this as the order to quit.
    void closeWrite();

private:
    bool takeBufferedMessage(std::string& message);

    int fd_ = -1;
    std::mutex writeMutex_;
    bool writeClosed_ = false;
    std::string buffer_;
    std::size_t scanned_ = 0;
};
