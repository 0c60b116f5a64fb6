#include "engine/PipeTransport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Our end of a socket pair as a transport, and the browser's end as a socket
// the test writes raw bytes to.
struct Pair {
    Pair()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
        transport = std::make_unique<PipeTransport>(fds[0]);
        far = fds[1];
    }
    ~Pair()
    {
        if (far >= 0) ::close(far);
    }
    std::unique_ptr<PipeTransport> transport;
    int far = -1;
};

// Writes from a thread, so that messages larger than the socket's buffer
// can be sent while the transport reads.
std::thread writeAll(int fd, std::string bytes)
{
    return std::thread([fd, bytes = std::move(bytes)] {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += std::size_t(n);
        }
    });
}

std::vector<std::string> receiveAll(PipeTransport& transport, std::size_t count)
{
    std::vector<std::string> got;
    std::string message;
    while (got.size() < count && transport.receive(message, 5000) == PipeTransport::ReadStatus::Message) got.push_back(message);
    return got;
}

} // namespace

// Short and long messages (longer than one read, and than the socket's
// buffer) arrive whole and in order, however the bytes are split between
// reads: several in one write, and a long one followed at once by the
// start of the next.
TEST(PipeTransport, MessagesArriveWholeAndInOrder)
{
    const std::vector<std::string> sent = {"{\"id\":1}", std::string(3 << 20, 'a'), "{\"id\":2}", std::string(5 << 20, 'b') + "end",
                                           "", "{\"id\":3}"};
    std::string bytes;
    for (const std::string& m : sent) bytes += m + '\0';
    Pair pair;
    std::thread writer = writeAll(pair.far, bytes);
    const std::vector<std::string> got = receiveAll(*pair.transport, sent.size());
    writer.join();
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(got[i] == sent[i]) << "message " << i << " (" << got[i].size() << " bytes)";
}

TEST(PipeTransport, ClosedEndAndSilenceAreToldApart)
{
    Pair pair;
    std::string message;
    EXPECT_EQ(pair.transport->receive(message, 10), PipeTransport::ReadStatus::Idle);
    ::close(pair.far);
    pair.far = -1;
    EXPECT_EQ(pair.transport->receive(message, 1000), PipeTransport::ReadStatus::Closed);
}
