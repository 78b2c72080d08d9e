#pragma once

// libcurl is loaded at run time, not linked: with its TLS, Kerberos, LDAP and
// SSH libraries it is some 25 libraries, whose loading would otherwise come
// before the program's first frame, on the same thread.

#include <curl/curl.h>

namespace kit::net {

// The libcurl functions the transfer layer calls, under libcurl's names less
// their "curl_" (curl.h makes some of those names macros).
struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_setopt) multi_setopt;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_socket_action) multi_socket_action;
    decltype(&::curl_multi_info_read) multi_info_read;
};

// Loads libcurl on the first call, or waits for the load preloadCurlLibrary
// started; nullptr, with the reason logged, when it cannot be loaded. Any
// thread.
const CurlLibrary* loadCurlLibrary();

// Whether loadCurlLibrary would return at once: a load has ended, loaded or
// not.
bool curlLibraryLoadEnded();

// Starts loading libcurl on a thread of its own (HttpClient::preload).
// Returns at once; later calls do nothing.
void preloadCurlLibrary();

}  // namespace kit::net
