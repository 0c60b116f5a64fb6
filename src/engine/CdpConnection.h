#pragma once

#include "model/Result.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class PipeTransport;

using Json = nlohmann::json;

// The DevTools protocol over one transport. Owns the command ids and the table
// of pending commands, each with its method name and a deadline; one reader
// thread routes every incoming message: a reply to its command by id, an event
// to the handlers of its session. A crashed or detached page fails the
// pending commands of its session, a closed pipe fails all of them; every
// failure names the command.
//
// Reply callbacks and event handlers run on the reader thread. They must not
// block on call(); they may send with sendAsync().
class CdpConnection {
public:
    using Clock = std::chrono::steady_clock;
    using ReplyCallback = std::function<void(Result<Json>)>;
    using EventHandler = std::function<void(const std::string& method, const Json& params)>;

    explicit CdpConnection(std::unique_ptr<PipeTransport> transport);
    ~CdpConnection();
    CdpConnection(const CdpConnection&) = delete;
    CdpConnection& operator=(const CdpConnection&) = delete;

    // Sends a command; `done` runs exactly once, on the reader thread, with
    // the command's result or its failure (error reply, timeout, crash, close).
    void sendAsync(const std::string& method, Json params, const std::string& sessionId,
                   std::chrono::milliseconds timeout, ReplyCallback done);
    // Sends a command and waits for its outcome. Not on the reader thread.
    Result<Json> call(const std::string& method, Json params, const std::string& sessionId,
                      std::chrono::milliseconds timeout);

    // Handlers for the events of one session ("" for the browser's own).
    // Once the pipe has closed, every handler gets kBrowserQuit (no
    // parameters), whatever its session.
    int addEventHandler(const std::string& sessionId, EventHandler handler);
    static constexpr const char* kBrowserQuit = "tessary.browserQuit";
    // Waits for a handler that is running to return.
    void removeEventHandler(int handlerId);

    // Closes our end of the pipe, which asks the browser to quit. The reader
    // stops when the browser has closed its end (the destructor waits for it).
    void requestClose();
    bool isClosed() const;

private:
    struct Pending {
        std::string method;
        std::string sessionId;
        Clock::time_point deadline;
        std::chrono::milliseconds timeout;
        ReplyCallback done;
    };
    struct Handler {
        std::string sessionId;
        EventHandler handler;
    };

    void readLoop();
    void route(std::string text);
    void deliverReply(Json message);
    void deliverEvent(const Json& message);
    void expireOverdue();
    void failSession(const std::string& sessionId, const QString& reason);
    void failAll(const QString& reason);

    std::unique_ptr<PipeTransport> transport_;
    mutable std::mutex mutex_;
    int nextId_ = 1;
    bool closed_ = false;
    std::map<int, Pending> pending_;
    std::map<std::string, QString> deadSessions_;

    std::recursive_mutex handlerMutex_;
    int nextHandlerId_ = 1;
    std::map<int, Handler> handlers_;

    std::thread reader_;
    std::thread::id readerId_;
};

// Parses one protocol message; not JSON gives a discarded value.
Json parseMessage(std::string text);

// "Page.captureScreenshot timed out after 30 s".
QString timeoutMessage(const std::string& method, std::chrono::milliseconds timeout);
