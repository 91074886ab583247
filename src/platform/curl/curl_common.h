#pragma once
// What the libcurl services share: libcurl itself, loaded with the first transfer, and an easy
// handle set up the way all of them fetch. Internal to platform/curl/.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <type_traits>

namespace vb::curl {

// The parts of libcurl we use. The library is loaded, and set up, when first asked for: with its
// TLS, name and directory libraries it was a good third of what the program loaded before its
// first window could be shown, for a transfer that may never come. Throws Error(InetFailed) when
// it cannot be loaded.
struct Library {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_easy_init) init;
    decltype(&::curl_easy_cleanup) cleanup;
    decltype(&::curl_easy_setopt) setopt;
    decltype(&::curl_easy_getinfo) getinfo;
    decltype(&::curl_easy_perform) perform;
    decltype(&::curl_easy_strerror) strerror;
};
const Library& library();

// Setting an option: value is a long, a curl_off_t or a pointer, as the option asks.
template <class T>
CURLcode setopt(CURL* c, CURLoption option, T value) {
    static_assert(!std::is_integral_v<T> || std::is_same_v<T, long> || std::is_same_v<T, curl_off_t>,
                  "libcurl reads a number as a long or a curl_off_t");
    return library().setopt(c, option, value);
}
// Reading what a transfer found: out points to what the item asks for.
template <class T>
CURLcode getinfo(CURL* c, CURLINFO item, T* out) {
    return library().getinfo(c, item, out);
}
inline CURLcode perform(CURL* c) {
    return library().perform(c);
}
inline std::string errorText(CURLcode code) {
    return library().strerror(code);
}

struct EasyDeleter {
    void operator()(CURL* c) const { library().cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// A handle for url: http and https only, redirects (to those) followed, no signals (worker
// threads), connect time bounded.
Easy makeEasy(const std::string& url, long connectTimeoutMs);

long httpStatus(CURL* c);

}  // namespace vb::curl
