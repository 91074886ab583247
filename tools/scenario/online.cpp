// The online steps: scripted fetches and transfers, browsers' addresses and events, and the
// expectations on navigations and requests.
#include <algorithm>

#include "platform/base/text.h"
#include "platform/headless/headless_online.h"
#include "session.h"
#include "testkit/scenario_support.h"

namespace scenario {

namespace {

// What a held transfer delivers when a scenario finishes it without saying what.
std::string heldPicture() {
    // Builds a 320x240, 24-bit jpg with pictureFile and copies its bytes into a string, because
    // transfers.finish takes the delivered body as text.
    const auto bytes = vb::scenario::pictureFile("jpg", 320, 240, 24);
    return std::string(bytes.begin(), bytes.end());
}

// "http://www.host:port/path?q" into its host (without "www.") and its path with query.
void splitAddress(const std::string& url, std::string& host, std::string& path) {
    std::size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const std::size_t slash = url.find('/', start);
    host = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    path = slash == std::string::npos ? "/" : url.substr(slash);
    if (host.rfind("www.", 0) == 0) host.erase(0, 4);
}

}  // namespace

// Returns null in two cases: when controlOf finds no control, and when the control is not a
// browser. Only the second case is reported here.
vb::WebBrowser* Session::browserOf(const Step& s) {
    vb::Control* c = controlOf(s, s.name);
    if (!c) return nullptr;
    if (c->kind() != vb::Kind::WebBrowser) {
        fail(s, "a web browser " + s.name.text(), std::string("a ") + vb::kindName(c->kind()));
        return nullptr;
    }
    return static_cast<vb::WebBrowser*>(c);
}

void Session::onlineAnswer(const Step& s) {
    vb::ScriptedTransfers& transfers = platform_->transfers;
    using Script = vb::ScriptedTransfers::Script;
    switch (s.op) {
        // Answers are keyed by the address exactly as written. A "fail" answer stores nullopt, and
        // a later step for the same address replaces the earlier answer.
        case Op::Http:
            if (s.word == "body")
                platform_->internet.answers[s.path] = s.values[0];
            else
                platform_->internet.answers[s.path] = std::nullopt;
            break;
        case Op::Transfer:
            if (s.word == "picture") {
                // values[0] holds the format, and numbers[0] and numbers[1] hold the width and
                // height, as parseAnswer lays them out for a transfer picture.
                const auto bytes =
                    vb::scenario::pictureFile(s.values[0], int(s.numbers[0]), int(s.numbers[1]), 24);
                std::string file(bytes.begin(), bytes.end());
                // Cut: its first N bytes, delivered as if they were all, as from a server that
                // sent no length and closed the connection there.
                if (s.numbers.size() > 2) file.resize(std::min(file.size(), std::size_t(s.numbers[2])));
                transfers.scripts[s.path] = {Script::Deliver, std::move(file), 0};
            } else if (s.word == "error") {
                transfers.scripts[s.path] = {Script::Fail, "", int(s.numbers[0])};
            } else {
                // A held transfer stays running until a transfer-finish or transfer-error step
                // names the same address.
                transfers.scripts[s.path] = {Script::Hold, "", 0};
            }
            break;
        case Op::TransferFinish:
            // finish returns false when no transfer of that address is running, so finishing it
            // twice fails the second time.
            if (!transfers.finish(s.path, heldPicture())) fail(s, "a running transfer of " + s.path, "none");
            break;
        case Op::TransferError:
            if (!transfers.fail(s.path, int(s.numbers[0])))
                fail(s, "a running transfer of " + s.path, "none");
            break;
        case Op::Browser: {
            vb::WebBrowser* b = browserOf(s);
            if (!b) return;
            if (s.word == "at")
                platform_->browsers.setLocation(vb::qualifiedName(*b), s.values[0]);
            else if (s.word == "begin")
                deliver([b] { b->DownloadBegin(); });
            else
                deliver([b] { b->DownloadComplete(); });
            // Runs after all three browser words, including "at".
            noteEvents();
            break;
        }
        default:
            break;
    }
}

void Session::expectOnline(const Step& s) {
    if (s.op == Op::ExpectRequest) {
        const auto& requests = platform_->requests;
        // Requests recorded since the last check grow the flags with false entries, and earlier
        // flags are kept. Each request can satisfy at most one expectation.
        requestsChecked_.resize(requests.size());
        std::vector<std::string> unchecked;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (requestsChecked_[i]) continue;
            std::string host, path;
            splitAddress(requests[i], host, path);
            // The host is compared without case. The path must match exactly, query included, so
            // "/a?b=1" does not match "/a".
            if (vb::toLowerAscii(host) == vb::toLowerAscii(s.values[0]) && path == s.values[1]) {
                requestsChecked_[i] = true;
                return;
            }
            unchecked.push_back(requests[i]);
        }
        std::string seen;
        // On failure every unchecked request is listed, joined by ", ", because the loop ran to
        // the end without a match.
        for (const auto& r : unchecked) seen += (seen.empty() ? "" : ", ") + r;
        return fail(s, "a request to " + s.values[0] + " " + s.values[1], seen.empty() ? "no request" : seen);
    }
    // Navigations are named by FORM.CONTROL; the browser's form need not be loaded any more.
    Name shown = s.name;
    // With the property dropped, the text is "FORM.CONTROL", which is what navigations record in
    // control.
    shown.property.clear();
    const std::string name = shown.text();
    const auto& navs = platform_->browsers.navigations;
    navigationsChecked_.resize(navs.size());
    std::string last;
    bool any = false;
    // Every unchecked navigation of this control is consumed at once, and only the last one's
    // address is kept. Example: after navigations to a and then b, "navigated b" passes, while
    // "navigated a" fails and shows b.
    for (std::size_t i = 0; i < navs.size(); ++i)
        if (!navigationsChecked_[i] && navs[i].control == name) {
            navigationsChecked_[i] = true;
            last = navs[i].url;
            any = true;
        }
    // A not-navigated expectation also consumes the navigations it finds.
    if (s.op == Op::ExpectNotNavigated) {
        if (any) fail(s, "no navigation of " + name, vb::scenario::quoteWord(last));
    } else if (!any) {
        fail(s, name + " navigated to " + vb::scenario::quoteWord(s.values[0]), "no navigation");
    } else if (last != s.values[0]) {
        fail(s, name + " navigated to " + vb::scenario::quoteWord(s.values[0]),
             vb::scenario::quoteWord(last));
    }
}

}  // namespace scenario
