// The stream-list decoders of the live, movie and series repositories.
#include "app/models/reply_json.h"
#include "app/repositories/live_repository.h"
#include "app/repositories/series_repository.h"
#include "app/repositories/vod_repository.h"
#include "fuzz/fuzz_support.h"

// Drops log output before any input runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceLog();
    return 0;
}

// Hands the same bytes to the three decoders in turn; a JSON syntax error thrown by one skips
// those after it, and any other exception escapes to the fuzzer as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = bytesOf(data, size);
    try {
        LiveRepository::parseLiveStreams(body, {QStringLiteral("http://panel:8080"),
                                                QStringLiteral("user"), QStringLiteral("p/w")});
        VodRepository::parseVodMovies(body);
        SeriesRepository::parseSeries(body);
    } catch (const JsonSyntaxError&) {
    }
    return 0;
}
