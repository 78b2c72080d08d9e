// The category list readers and the details maps.
#include "app/models/reply_json.h"
#include "app/repositories/live_repository.h"
#include "app/repositories/series_repository.h"
#include "app/repositories/vod_repository.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceLog();
    return 0;
}

// A reader may refuse the body with its own error, nothing else.
template <typename Read>
void read(Read read) {
    try {
        read();
    } catch (const JsonSyntaxError&) {
    } catch (const SeriesError&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = bytesOf(data, size);
    read([&] { LiveRepository::parseCategories(body); });
    read([&] { VodRepository::parseCategories(body); });
    read([&] { SeriesRepository::parseSeriesCategories(body); });
    read([&] { SeriesRepository::parseSeriesInfo(body); });
    read([&] { decodeJson(body); });
    return 0;
}
