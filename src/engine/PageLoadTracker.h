#pragma once

#include "engine/CdpConnection.h"
#include "engine/LoadFailure.h"

#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The load state of one page, read from its protocol events: which document
// the main frame shows, whether it is loading, and how each navigation
// (known by its loader id) ended. Not thread-safe: its owner locks.
class PageLoadTracker {
public:
    // What the owner should announce after an event.
    struct Notice {
        enum class Kind { Started, Finished, Failed, ResourceFailed, Crashed } kind;
        LoadFailure failure;
    };

    void setMainFrameId(std::string id) { mainFrameId_ = std::move(id); }
    const std::string& mainFrameId() const { return mainFrameId_; }

    std::vector<Notice> handleEvent(const std::string& method, const Json& params);
    // The reply of Page.navigate: a failure it names fails that navigation.
    std::vector<Notice> navigationReplied(const std::string& url, const Json& reply);

    bool isLoading() const { return loading_; }
    // How many documents the main frame has committed so far.
    int documentsCommitted() const { return documents_; }
    bool isCrashed() const { return crashed_; }
    const QString& url() const { return url_; }
    bool hasFinished(const std::string& loaderId) const { return finished_.count(loaderId) != 0; }
    std::optional<LoadFailure> failureOf(const std::string& loaderId) const;
    // Requests sent and not yet answered, leaving out streams that stay open
    // (event sources): what a page still waits for from the network.
    int requestsInFlight() const { return inFlight_; }
    // The HTTP status of the main frame's document (0 before its response,
    // and for files), and the status text the server gave.
    int documentStatus() const { return documentStatus_; }
    const QString& documentStatusText() const { return documentStatusText_; }
    // When a request last started or ended.
    std::chrono::steady_clock::time_point lastNetworkActivity() const { return lastActivity_; }

private:
    struct Request {
        std::string url;
        bool mainDocument = false;
        bool stream = false;
    };

    void forget(std::map<std::string, Request>::iterator request);

    std::vector<Notice> fail(const std::string& loaderId, LoadFailure failure);

    std::string mainFrameId_;
    std::string committedLoader_;
    QString url_;
    bool loading_ = false;
    bool crashed_ = false;
    int documents_ = 0;
    std::map<std::string, Request> requests_;
    int inFlight_ = 0;
    int documentStatus_ = 0;
    QString documentStatusText_;
    std::chrono::steady_clock::time_point lastActivity_ = std::chrono::steady_clock::now();
    std::set<std::string> finished_;
    std::map<std::string, LoadFailure> failed_;
};
