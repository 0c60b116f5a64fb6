#pragma once

#include "jobs/ProgressHandler.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

// Progress on standard error: a bar with the count, the percentage and the
// time left when it is a terminal, plain lines (one per message and tenth of
// the work) otherwise. Safe to call from any thread.
//
// Many pages (setPageCount): each page reports to a handler of its own
// (startPage); the line names the page that reported last and counts the
// pages done ("Alpha: Capturing layer 12 of 40... (3 of 12 pages done)"),
// and the bar is every page's share of the work done.
class CliProgress : public ProgressHandler, public std::enable_shared_from_this<CliProgress> {
public:
    explicit CliProgress(FILE* out = stderr);
    ~CliProgress() override;

    void startWork(double amount) override;
    void worked(double amount) override;
    QString message() const override;
    void setMessage(const QString& message) override;
    // Ends the bar's line.
    void finish();

    // One page of many: its own work and message; setName() once its title
    // is known, done() when it is written or has failed.
    class Page : public ProgressHandler {
    public:
        Page(std::shared_ptr<CliProgress> owner, int index) : owner_(std::move(owner)), index_(index) {}
        void startWork(double amount) override;
        void worked(double amount) override;
        QString message() const override;
        void setMessage(const QString& message) override;
        void setName(const QString& name);
        void done();

    private:
        std::shared_ptr<CliProgress> owner_;
        int index_;
    };
    // `unit` names the pages in the count ("pages", "widths").
    void setPageCount(int count, const QString& unit = QStringLiteral("pages"));
    // Made with std::make_shared only: the pages hold their owner.
    std::shared_ptr<Page> startPage(const QString& name);

private:
    struct PageState {
        QString name;
        QString message;
        double total = 0;
        double done = 0;
        bool finished = false;
    };

    void draw();
    double fractionLocked() const;
    QString lineLocked() const;
    // Prints a plain line when the output is no terminal.
    void noteLocked(const QString& line);

    FILE* out_;
    bool terminal_;
    mutable std::mutex lock_;
    double total_ = 0;
    double done_ = 0;
    QString message_;
    int pageCount_ = 0;
    QString unit_;
    int pagesDone_ = 0;
    int current_ = -1;
    std::vector<PageState> pages_;
    int lastTenth_ = -1;
    bool barShown_ = false;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw_;
};
