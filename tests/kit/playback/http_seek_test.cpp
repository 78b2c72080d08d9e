/*
 * Checks seeking over HTTP against a fake panel that serves a test movie with its second count
 * burned into the picture. One test checks that the panel answers byte ranges as HTTP range
 * requests define them. The other plays the movie from the panel, seeks far into it and reads the
 * shown second off the picture, then uses the recorded requests to check that the seek asked for a
 * range.
 */
#include "tests/kit/playback/playback_fixture.h"
#include "tests/support/fake_panel.h"

#include <httplib.h>

#include <fstream>
#include <iterator>

namespace {

using kit::playback::AddressSource;
using kit::testing::waitUntil;
using namespace tavrin::testing;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps the bytes unchanged, so they can be compared with the bodies served.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HttpSeekTest : public PlaybackFixture {
protected:
    void SetUp() override {
        PlaybackFixture::SetUp();
        panel.serveFile("/movie/u/p/1.mp4", timecodedMovie(), "video/mp4");
    }
    // Reads the second burned into the current frame; the result is empty when none can be read.
    std::optional<int> shownSecond() { return burnedInSecond(view->grabFrame()); }

    FakePanel panel;
};

}  // namespace

TEST_F(HttpSeekTest, ThePanelAnswersByteRanges) {
    const std::string whole = fileBytes(timecodedMovie());
    httplib::Client client("127.0.0.1", panel.port());
    struct Case {
        const char* range;
        int status;
        std::size_t from;
        std::size_t length;
    };
    const Case cases[] = {
        {"", 200, 0, whole.size()},
        {"bytes=0-", 206, 0, whole.size()},
        {"bytes=100-199", 206, 100, 100},
        {"bytes=1000000-", 206, 1000000, whole.size() - 1000000},
    };
    for (const Case& c : cases) {
        httplib::Headers headers;
        // An empty range sends no Range header and expects the whole file with status 200.
        if (*c.range) headers.emplace("Range", c.range);
        const auto reply = client.Get("/movie/u/p/1.mp4", headers);
        ASSERT_TRUE(reply) << c.range;
        EXPECT_EQ(reply->status, c.status) << c.range;
        EXPECT_EQ(reply->get_header_value("Accept-Ranges"), "bytes") << c.range;
        // EXPECT_TRUE prints only the range on a mismatch rather than both bodies.
        EXPECT_TRUE(reply->body == whole.substr(c.from, c.length)) << c.range;
        if (c.status == 206) {
            // The end is from + length - 1, so bytes=100-199 expects bytes 100-199/ followed by
            // the file size.
            EXPECT_EQ(reply->get_header_value("Content-Range"),
                      "bytes " + std::to_string(c.from) + "-" +
                          std::to_string(c.from + c.length - 1) + "/" +
                          std::to_string(whole.size()))
                << c.range;
        }
    }
}

TEST_F(HttpSeekTest, APlayerSeeksOverHttpToTheFrameOfTheTarget) {
    player->open(panel.url() + "/movie/u/p/1.mp4", AddressSource::Network);
    ASSERT_TRUE(waitUntil([&] { return player->duration() > 0 && shownSecond().has_value(); }));
    EXPECT_EQ(player->duration() / 1000, kMovieSeconds);
    EXPECT_LT(*shownSecond(), 5);
    // Requests made while opening are dropped, so only those after the seek are checked.
    panel.clearRequests();
    player->seek(437'000);
    ASSERT_TRUE(waitUntil([&] { return shownSecond() == 437; }, 10000)) << shownSecond().value_or(-1);
    // mpv went to the target's bytes rather than reading the file from the start.
    bool ranged = false;
    for (const auto& request : panel.requests()) {
        const auto range = request.header("Range");
        // bytes=0- asks for the whole file, so only a range starting later shows a jump to the
        // target.
        if (range && *range != "bytes=0-") ranged = true;
    }
    EXPECT_TRUE(ranged);
}
