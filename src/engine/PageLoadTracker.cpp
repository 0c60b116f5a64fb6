/*
 * Folds the page's Page, Network and Inspector events into load state. It tracks the main frame's
 * address, the committed loader, the loading flag, the document status, in-flight requests with
 * the time of last activity, and failures per loader. handleEvent() and navigationReplied() return
 * notices for the caller. The kinds are start, finish, failure, failed resource and crash. Each
 * loader gives at most one Failed or Finished, so the error page shown after a failure finishes
 * silently.
 */
#include "engine/PageLoadTracker.h"

namespace {

QString qs(const Json& object, const char* key)
{
    // An absent key gives an empty string.
    return QString::fromStdString(object.value(key, std::string()));
}

} // namespace

std::optional<LoadFailure> PageLoadTracker::failureOf(const std::string& loaderId) const
{
    auto it = failed_.find(loaderId);
    if (it == failed_.end()) return std::nullopt;
    return it->second;
}

void PageLoadTracker::forget(std::map<std::string, Request>::iterator request)
{
    // Streams were never counted, so only other requests lower the count; any end counts as
    // network activity.
    if (!request->second.stream) --inFlight_;
    requests_.erase(request);
    lastActivity_ = std::chrono::steady_clock::now();
}

std::vector<PageLoadTracker::Notice> PageLoadTracker::fail(const std::string& loaderId, LoadFailure failure)
{
    // Only the first failure of a loader is kept and reported.
    if (failed_.count(loaderId)) return {};
    failed_[loaderId] = failure;
    loading_ = false;
    return {Notice{Notice::Kind::Failed, std::move(failure)}};
}

std::vector<PageLoadTracker::Notice> PageLoadTracker::navigationReplied(const std::string& url, const Json& reply)
{
    const std::string errorText = reply.value("errorText", std::string());
    // A navigation reply without errorText means the load is going on and gives no notice.
    if (errorText.empty()) return {};
    const std::string loaderId = reply.value("loaderId", std::string());
    // The address shown becomes the one that failed to load.
    url_ = QString::fromStdString(url);
    return fail(loaderId, LoadFailure{LoadFailure::Kind::Provisional, QString::fromStdString(url), QString::fromStdString(errorText)});
}

std::vector<PageLoadTracker::Notice> PageLoadTracker::handleEvent(const std::string& method, const Json& params)
{
    using Kind = Notice::Kind;
    if (method == "Page.frameStartedLoading") {
        // Subframes starting to load are ignored.
        if (params.value("frameId", std::string()) != mainFrameId_) return {};
        loading_ = true;
        return {Notice{Kind::Started, {}}};
    }
    if (method == "Page.frameStartedNavigating") {
        // Like the address bar, the main frame's address is the one being loaded.
        if (params.value("frameId", std::string()) == mainFrameId_ && params.value("navigationType", std::string()) != "sameDocument")
            url_ = qs(params, "url");
        return {};
    }
    if (method == "Page.frameNavigated") {
        const Json frame = params.value("frame", Json::object());
        // Only the main frame has no parentId; subframe commits change nothing.
        if (frame.contains("parentId")) return {};
        committedLoader_ = frame.value("loaderId", std::string());
        // documents_ counts each committed main-frame document.
        ++documents_;
        // An error page keeps the address that failed.
        const QString url = qs(frame, "url");
        url_ = url.startsWith(QLatin1String("chrome-error:")) ? qs(frame, "unreachableUrl") : url;
        return {};
    }
    if (method == "Page.lifecycleEvent") {
        if (params.value("frameId", std::string()) != mainFrameId_ || params.value("name", std::string()) != "load") return {};
        const std::string loaderId = params.value("loaderId", std::string());
        if (failed_.count(loaderId) || finished_.count(loaderId)) return {}; // the error page of a failed load
        finished_.insert(loaderId);
        loading_ = false;
        return {Notice{Kind::Finished, {}}};
    }
    if (method == "Network.requestWillBeSent") {
        const std::string requestId = params.value("requestId", std::string());
        const bool mainDocument = params.value("type", std::string()) == "Document" &&
                                  params.value("frameId", std::string()) == mainFrameId_;
        const bool stream = params.value("type", std::string()) == "EventSource";
        // A redirect is sent again under the same id.
        if (auto known = requests_.find(requestId); known != requests_.end()) forget(known);
        requests_[requestId] = Request{params.value("request", Json::object()).value("url", std::string()), mainDocument, stream};
        if (!stream) ++inFlight_;
        lastActivity_ = std::chrono::steady_clock::now();
        return {};
    }
    if (method == "Network.responseReceived") {
        if (params.value("type", std::string()) == "Document" && params.value("frameId", std::string()) == mainFrameId_) {
            const Json response = params.value("response", Json::object());
            // A missing status gives 0.
            documentStatus_ = response.value("status", 0);
            documentStatusText_ = qs(response, "statusText");
        }
        return {};
    }
    if (method == "Network.loadingFinished") {
        if (auto it = requests_.find(params.value("requestId", std::string())); it != requests_.end()) forget(it);
        return {};
    }
    if (method == "Network.loadingFailed") {
        const std::string requestId = params.value("requestId", std::string());
        auto it = requests_.find(requestId);
        // An unknown request gives an empty address and counts as a sub-resource.
        const Request request = it != requests_.end() ? it->second : Request{};
        if (it != requests_.end()) forget(it);
        // A canceled request is removed from the count but reported as nothing.
        if (params.value("canceled", false)) return {};
        LoadFailure failure{LoadFailure::Kind::Resource, QString::fromStdString(request.url), qs(params, "errorText")};
        if (!request.mainDocument) return {Notice{Kind::ResourceFailed, failure}};
        // For a document the request id is its loader id.
        failure.kind = requestId == committedLoader_ ? LoadFailure::Kind::AfterCommit : LoadFailure::Kind::Provisional;
        return fail(requestId, failure);
    }
    if (method == "Inspector.targetCrashed") {
        crashed_ = true;
        // A crash ends loading and is always reported, even more than once.
        loading_ = false;
        return {Notice{Kind::Crashed, {}}};
    }
    return {};
}
