#include "kit/net/curl_library.h"

#include <QLibrary>
#include <atomic>
#include <mutex>
#include <thread>

#include "kit/log/log.h"

namespace kit::net {

namespace {

const kit::Log log("net");

CurlLibrary loaded;
bool available = false;
std::once_flag loadOnce;
std::atomic<bool> loadEnded = false;

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.resolve(name));
    if (function == nullptr)
        log.warning(QStringLiteral("libcurl has no %1").arg(QLatin1String(name)));
    return function != nullptr;
}

void loadOnly() {
    // Symbols bound now, on the loading thread; never unloaded, as handles
    // live until the process ends.
    QLibrary library(QStringLiteral("curl"), 4);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (!library.load()) {
        log.warning(QStringLiteral("libcurl cannot be loaded: ") + library.errorString());
        return;
    }
    CurlLibrary& f = loaded;
    available = resolve(library, "curl_global_init", f.global_init) &&
                resolve(library, "curl_easy_init", f.easy_init) &&
                resolve(library, "curl_easy_cleanup", f.easy_cleanup) &&
                resolve(library, "curl_easy_setopt", f.easy_setopt) &&
                resolve(library, "curl_easy_getinfo", f.easy_getinfo) &&
                resolve(library, "curl_easy_strerror", f.easy_strerror) &&
                resolve(library, "curl_slist_append", f.slist_append) &&
                resolve(library, "curl_slist_free_all", f.slist_free_all) &&
                resolve(library, "curl_multi_init", f.multi_init) &&
                resolve(library, "curl_multi_cleanup", f.multi_cleanup) &&
                resolve(library, "curl_multi_setopt", f.multi_setopt) &&
                resolve(library, "curl_multi_add_handle", f.multi_add_handle) &&
                resolve(library, "curl_multi_remove_handle", f.multi_remove_handle) &&
                resolve(library, "curl_multi_socket_action", f.multi_socket_action) &&
                resolve(library, "curl_multi_info_read", f.multi_info_read);
    if (!available) return;
    // Once, before any handle, as libcurl asks; it is not thread-safe itself.
    available = f.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!available) log.warning(QStringLiteral("libcurl cannot be initialised"));
}

void load() {
    loadOnly();
    loadEnded = true;
}

// The preloading thread, joined at exit so that the process never ends in
// the middle of a load.
struct Preloader {
    ~Preloader() {
        if (thread.joinable()) thread.join();
    }
    std::thread thread;
};

}  // namespace

const CurlLibrary* loadCurlLibrary() {
    std::call_once(loadOnce, load);
    return available ? &loaded : nullptr;
}

bool curlLibraryLoadEnded() {
    return loadEnded;
}

void preloadCurlLibrary() {
    static Preloader preloader;
    static std::once_flag started;
    std::call_once(started,
                   [] { preloader.thread = std::thread([] { std::call_once(loadOnce, load); }); });
}

}  // namespace kit::net
