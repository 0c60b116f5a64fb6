/*
 * Binds a connection, one session id and a default timeout, so that every command and handler
 * forwards to the connection under that id. The connection is held by reference and must outlive
 * the session.
 */
#pragma once

#include "engine/CdpConnection.h"

#include <chrono>
#include <string>

// One attached target (a page) on a connection: the same calls, with the
// session id added.
class CdpSession {
public:
    CdpSession(CdpConnection& connection, std::string sessionId, std::chrono::milliseconds defaultTimeout)
        : connection_(connection), id_(std::move(sessionId)), timeout_(defaultTimeout) {}

    const std::string& id() const { return id_; }
    CdpConnection& connection() { return connection_; }
    std::chrono::milliseconds defaultTimeout() const { return timeout_; }

    // Without a timeout the session's default is used.
    Result<Json> call(const std::string& method, Json params = Json::object()) { return call(method, std::move(params), timeout_); }
    Result<Json> call(const std::string& method, Json params, std::chrono::milliseconds timeout)
    {
        return connection_.call(method, std::move(params), id_, timeout);
    }
    void sendAsync(const std::string& method, Json params, CdpConnection::ReplyCallback done)
    {
        // Asynchronous commands always get the default timeout.
        connection_.sendAsync(method, std::move(params), id_, timeout_, std::move(done));
    }
    // Events are matched by this session's id. Removal goes by handler id alone, as the
    // connection's ids are shared across sessions.
    int addEventHandler(CdpConnection::EventHandler handler) { return connection_.addEventHandler(id_, std::move(handler)); }
    void removeEventHandler(int handlerId) { connection_.removeEventHandler(handlerId); }

private:
    CdpConnection& connection_;
    std::string id_;
    std::chrono::milliseconds timeout_;
};
