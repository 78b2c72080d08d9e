/*
 * Fills one file-wide CurlLibrary table with libcurl's functions through a LibraryLoader, and
 * hands that table out only when loader.load() reports success. bind resolves each symbol in turn
 * and then runs libcurl's global initialisation, returning false if either step fails. The three
 * public functions pass straight through to the one loader, so a preload and a later
 * loadCurlLibrary share the same load.
 */
#include "kit/net/curl_library.h"

#include "kit/async/library_loader.h"

namespace kit::net {

namespace {

// Filled in place by bind. Callers reach it only through the pointer loadCurlLibrary returns.
CurlLibrary loaded;

bool bind(kit::LibraryLoader& loader, QLibrary& library) {
    CurlLibrary& f = loaded;
    // The && chain stops at the first name that does not resolve, so later members can stay unset.
    // Only a true result leads on to initialisation.
    const bool resolved =
        loader.resolve(library, "curl_global_init", f.global_init) &&
        loader.resolve(library, "curl_easy_init", f.easy_init) &&
        loader.resolve(library, "curl_easy_cleanup", f.easy_cleanup) &&
        loader.resolve(library, "curl_easy_setopt", f.easy_setopt) &&
        loader.resolve(library, "curl_easy_getinfo", f.easy_getinfo) &&
        loader.resolve(library, "curl_easy_strerror", f.easy_strerror) &&
        loader.resolve(library, "curl_slist_append", f.slist_append) &&
        loader.resolve(library, "curl_slist_free_all", f.slist_free_all) &&
        loader.resolve(library, "curl_multi_init", f.multi_init) &&
        loader.resolve(library, "curl_multi_cleanup", f.multi_cleanup) &&
        loader.resolve(library, "curl_multi_setopt", f.multi_setopt) &&
        loader.resolve(library, "curl_multi_add_handle", f.multi_add_handle) &&
        loader.resolve(library, "curl_multi_remove_handle", f.multi_remove_handle) &&
        loader.resolve(library, "curl_multi_socket_action", f.multi_socket_action) &&
        loader.resolve(library, "curl_multi_info_read", f.multi_info_read);
    if (!resolved) return false;
    // Once, before any handle, as libcurl asks; it is not thread-safe itself.
    if (f.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) return true;
    // Every symbol was found but global initialisation failed; this is warned about apart from a
    // missing symbol.
    loader.warn(QStringLiteral("cannot be initialised"));
    return false;
}

kit::LibraryLoader loader("net", QStringLiteral("curl"), 4, bind);

}  // namespace

const CurlLibrary* loadCurlLibrary() {
    return loader.load() ? &loaded : nullptr;
}

bool curlLibraryLoadEnded() {
    return loader.loadEnded();
}

void preloadCurlLibrary() {
    loader.preload();
}

}  // namespace kit::net
