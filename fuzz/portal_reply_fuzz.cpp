// The operator portal's reply reader.
#include <cstdlib>

#include "app/services/portal_reply.h"
#include "fuzz/fuzz_support.h"
#include "kit/net/http_error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        for (const RemotePlaylistItem& item : playlistsInReply(bytesOf(data, size))) {
            // A playlist without a server is never handed on.
            if (item.serverUrl.isEmpty()) std::abort();
        }
    } catch (const kit::net::BodyError&) {
    }
    return 0;
}
