// The M3U parser on any bytes, as a download or a local file hands them over.
#include <cstdlib>
#include <string_view>

#include "app/services/m3u_parser_service.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<std::string_view> text =
        utf8Text(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!text) return 0;
    try {
        const M3uPlaylist playlist = parseM3ULines(*text);
        // Every channel is listed under one of the categories.
        for (const Channel& channel : playlist.first) {
            bool listed = false;
            for (const Category& category : playlist.second)
                listed = listed || category.apiId == channel.groupTitle;
            if (!listed) std::abort();
        }
    } catch (const M3uError&) {
    }
    return 0;
}
