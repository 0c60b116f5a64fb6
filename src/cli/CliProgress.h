#pragma once

#include "jobs/ProgressHandler.h"

#include <chrono>
#include <cstdio>
#include <mutex>

// Progress on standard error: a bar with the count, the percentage and the
// time left when it is a terminal, plain lines (one per message and tenth of
// the work) otherwise. Safe to call from any thread.
class CliProgress : public ProgressHandler {
public:
    explicit CliProgress(FILE* out = stderr);
    ~CliProgress() override;

    void startWork(double amount) override;
    void worked(double amount) override;
    QString message() const override;
    void setMessage(const QString& message) override;
    // Ends the bar's line.
    void finish();

private:
    void draw();

    FILE* out_;
    bool terminal_;
    mutable std::mutex lock_;
    double total_ = 0;
    double done_ = 0;
    QString message_;
    int lastTenth_ = -1;
    bool barShown_ = false;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw_;
};
