// A browser that fetches without rendering, over libcurl: what the integration tests use for
// the browser controls, so the demo gallery really receives each navigation.
#include <atomic>
#include <thread>

#include "platform/base/error.h"
#include "platform/curl/curl_common.h"
#include "platform/curl/curl_online.h"
#include "platform/model/services.h"

namespace vb {

// The state of one fetch. The worker thread and the posted callbacks each hold it through a
// shared_ptr, so it outlives whichever of them ends last. The browser's Page holds it as its
// running fetch until it is stopped.
struct CurlPageFetcher::Fetch {
    // User-interface thread only.
    WebBrowser* browser = nullptr;  // null once the browser is gone
    // Set either by stop or by the posted completion, whichever comes first. It lets each fetch
    // raise DownloadComplete at most once.
    bool over = false;              // DownloadComplete already raised
    std::thread thread;
    // Shared with the worker.
    std::atomic<bool> cancel{false};
    // The worker sets this as its very last step, after posting its completion. reap joins only
    // such threads, so that join returns at once.
    std::atomic<bool> finished{false};
    std::string url;
    // The worker's until it posts its end.
    std::size_t keep = 0;  // how much of the body to keep
    std::string body, contentType;
    // ok is set only when curl_easy_perform returns CURLE_OK. whole stays true only while every
    // chunk has fit under keep.
    bool ok = false, whole = false;
};

namespace {

// Keeps the body while it fits; past that it is still read (the fetch goes on) but dropped.
size_t keepBody(char* data, size_t size, size_t n, void* user) {
    auto* f = static_cast<CurlPageFetcher::Fetch*>(user);
    // Once one chunk overflows, later chunks are dropped even if they would fit. With keep 10 and
    // chunks of 6, 6 and 2 bytes, the first is kept, the second clears whole, and the third is
    // skipped, leaving a 6-byte body.
    if (f->whole) {
        if (f->body.size() + size * n <= f->keep)
            f->body.append(data, size * n);
        else
            f->whole = false;
    }
    // It always claims the whole chunk, because returning less would make libcurl end the transfer
    // with a write error.
    return size * n;
}

int stopWhenCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK. perform then fails, so
    // ok stays false.
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

CurlPageFetcher::CurlPageFetcher(EventLoop& loop, CurlLimits limits, std::size_t keepBytes)
    : loop_(loop), limits_(limits), keepBytes_(keepBytes) {}

// The browsers are cleared first, so any completion already queued does nothing. cancel stops each
// worker at its next progress callback before the join.
CurlPageFetcher::~CurlPageFetcher() {
    for (auto& f : fetches_) {
        f->browser = nullptr;
        f->cancel = true;
    }
    for (auto& f : fetches_)
        if (f->thread.joinable()) f->thread.join();
}

void CurlPageFetcher::reap() {
    for (auto it = fetches_.begin(); it != fetches_.end();) {
        if ((*it)->finished) {
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = fetches_.erase(it);
        } else {
            ++it;
        }
    }
}

void CurlPageFetcher::fetch(WebBrowser& b, Page& p, const std::string& url) {
    reap();
    // The running fetch of b is stopped before this one starts. Its DownloadComplete is therefore
    // posted ahead of this fetch's DownloadBegin.
    stop(b);
    auto f = std::make_shared<Fetch>();
    f->browser = &b;
    f->url = url;
    f->keep = keepBytes_;
    f->whole = keepBytes_ > 0;
    p.running = f;
    // Clearing the document means a page from the previous address is never shown during or after
    // this fetch.
    p.document.reset();
    loop_.post([f] {
        if (f->browser && !f->over) f->browser->DownloadBegin();
    });
    const CurlLimits limits = limits_;
    EventLoop* loop = &loop_;
    f->thread = std::thread([f, limits, loop, this] {
        // location starts as the requested address and becomes the effective address after
        // redirects, but only when the fetch succeeds.
        std::string location = f->url;
        try {
            curl::Easy e = curl::makeEasy(f->url, limits.fetchTimeoutMs);
            CURL* c = e.get();
            curl::setopt(c, CURLOPT_TIMEOUT_MS, limits.fetchTimeoutMs);
            curl::setopt(c, CURLOPT_WRITEFUNCTION, keepBody);
            curl::setopt(c, CURLOPT_WRITEDATA, f.get());
            curl::setopt(c, CURLOPT_NOPROGRESS, 0L);
            curl::setopt(c, CURLOPT_XFERINFOFUNCTION, stopWhenCancelled);
            curl::setopt(c, CURLOPT_XFERINFODATA, &f->cancel);
            if (curl::perform(c) == CURLE_OK) {
                char* effective = nullptr;
                curl::getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
                if (effective) location = effective;
                char* type = nullptr;
                curl::getinfo(c, CURLINFO_CONTENT_TYPE, &type);
                if (type) f->contentType = type;
                f->ok = true;
            }
        } catch (const Error&) {
        }
        loop->post([f, location, this] {
            // A fetch that was stopped, or whose browser is gone, reports nothing more. A failed
            // fetch stores an empty final address.
            if (!f->browser || f->over) return;
            f->over = true;
            WebBrowser* b = f->browser;
            auto it = pages_.find(b);
            if (it != pages_.end()) {
                Page& page = it->second;
                page.location = location;
                page.document = std::make_unique<Document>(Document{f->url, f->ok ? location : std::string(),
                                                                    f->contentType, std::move(f->body),
                                                                    f->ok && f->whole});
            }
            b->DownloadComplete();
            // onFinished runs only if DownloadComplete did not start another fetch of b.
            if (onFinished && f->browser && !fetching(*b)) onFinished(*b);
        });
        f->finished = true;
    });
    fetches_.push_back(f);
}

void CurlPageFetcher::navigate(WebBrowser& b, const std::string& url) {
    Page& p = pages_[&b];
    // Forward history is cut off before the new address is added. For example, history [a, b, c]
    // at 0 followed by navigating to d gives [a, d] at 1.
    p.history.resize(std::size_t(p.at + 1));
    p.history.push_back(url);
    p.at = int(p.history.size()) - 1;
    fetch(b, p, url);
}

void CurlPageFetcher::goBack(WebBrowser& b) {
    Page& p = pages_[&b];
    // Going back does nothing at the first entry, and nothing with an empty history, where at is
    // -1.
    if (p.at <= 0) return;
    --p.at;
    fetch(b, p, p.history[std::size_t(p.at)]);
}

void CurlPageFetcher::goForward(WebBrowser& b) {
    Page& p = pages_[&b];
    if (p.at + 1 >= int(p.history.size())) return;
    ++p.at;
    fetch(b, p, p.history[std::size_t(p.at)]);
}

void CurlPageFetcher::stop(WebBrowser& b) {
    auto it = pages_.find(&b);
    if (it == pages_.end() || !it->second.running) return;
    // Moving the pointer out makes fetching false at once. The worker still runs until its cancel
    // check.
    std::shared_ptr<Fetch> f = std::move(it->second.running);
    f->cancel = true;
    if (!f->over) {
        // The stopped fetch ends now, before anything a later navigation raises.
        f->over = true;
        loop_.post([f] {
            if (f->browser) f->browser->DownloadComplete();
        });
    }
}

void CurlPageFetcher::refresh(WebBrowser& b) {
    Page& p = pages_[&b];
    if (p.at < 0) return;
    fetch(b, p, p.history[std::size_t(p.at)]);
}

bool CurlPageFetcher::fetching(const WebBrowser& b) const {
    auto it = pages_.find(&b);
    return it != pages_.end() && it->second.running && !it->second.running->over;
}

const CurlPageFetcher::Document* CurlPageFetcher::document(const WebBrowser& b) const {
    auto it = pages_.find(&b);
    // While a fetch runs there is no document, even if an older one is stored.
    return it == pages_.end() || fetching(b) ? nullptr : it->second.document.get();
}

void CurlPageFetcher::release(WebBrowser& b) {
    // release raises DownloadComplete for a running fetch before dropping the page. forget below
    // detaches every fetch of b without any event.
    stop(b);
    pages_.erase(&b);
}

std::string CurlPageFetcher::locationURL(const WebBrowser& b) const {
    auto it = pages_.find(&b);
    return it == pages_.end() ? "" : it->second.location;
}

void CurlPageFetcher::forget(WebBrowser& b) {
    for (auto& f : fetches_)
        if (f->browser == &b) {
            f->browser = nullptr;
            f->cancel = true;
        }
    pages_.erase(&b);
}

}  // namespace vb
