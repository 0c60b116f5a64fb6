#pragma once

#include <QString>

// Receives the progress of long work: amounts of work announced and done,
// and the line to show. Called from the main thread and from worker threads.
class ProgressHandler {
public:
    virtual ~ProgressHandler() = default;
    // Announces an amount of work still to come.
    virtual void startWork(double amount) = 0;
    // Reports an amount of work done.
    virtual void worked(double amount) = 0;
    virtual QString message() const = 0;
    virtual void setMessage(const QString& message) = 0;
};
