#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Waiting limits are safety nets against a hang, far beyond any expected
// duration; no test measures time.
inline constexpr std::chrono::seconds kHangLimit{60};

// Raised on any thread, awaited on the main thread with its event loop
// running (so main-queue operations go on while the test waits).
class Flag {
public:
    void raise();
    bool isRaised() const { return raised_.load(); }
    // False if the flag was not raised within the limit.
    bool wait(std::chrono::seconds limit = kHangLimit);

private:
    std::atomic<bool> raised_{false};
};

// Lets `parties` threads meet: each arrival blocks until all have arrived.
// Proves that the parties ran at the same time without measuring anything.
class Rendezvous {
public:
    explicit Rendezvous(int parties) : missing_(parties) {}
    // False if the others did not arrive within the limit.
    bool arriveAndWait(std::chrono::seconds limit = kHangLimit);

private:
    std::mutex mutex_;
    std::condition_variable allThere_;
    int missing_;
};

// An append-only list of events written from any thread.
class Journal {
public:
    void add(std::string entry);
    std::vector<std::string> entries() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

bool onMainThread();
