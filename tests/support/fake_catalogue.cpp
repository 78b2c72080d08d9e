/*
 * FakeCatalogue fills a fake panel with a small catalogue of live channels, movies and series,
 * plus varied detail replies that cover many reply shapes. The constructor builds the three item
 * lists and their categories, marks some images to fail, and calls serve() last. serve() registers
 * the player API actions on the panel, plus one drawn PNG per listed image. List handlers filter
 * by the request's category_id, and info handlers pick a fixed body by id. Images are numbered by
 * one running seed in the order channels, movies, series; imageHue() repeats that numbering, so a
 * test can tell which picture belongs to which item. URL helpers build the stream addresses that
 * serveVodMedia() serves files at.
 */
#include "tests/support/fake_catalogue.h"
#include "tests/support/test_media.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <chrono>

namespace tavrin::testing {

namespace {

// A picture of its own for each image: a gradient in the item's colour with
// a light disc, so screenshots show which card holds which image.
int hueOf(int seed) {
    // The seed is spread over the colour wheel: seed 1 gives hue 47, and seed 8 gives 376 % 360 =
    // 16.
    return (seed * 47) % 360;
}

std::string drawPng(int seed, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    const QColor base = QColor::fromHsv(hueOf(seed), 170, 200);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, base.lighter(130));
    fill.setColorAt(1, base.darker(180));
    p.fillRect(image.rect(), fill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    // The disc's diameter is half the shorter side: 80 for a 160×100 logo and 68 for a 136×200
    // poster.
    const int d = std::min(size.width(), size.height()) / 2;
    p.drawEllipse(QRect((size.width() - d) / 2, (size.height() - d) / 2, d, d));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The image is encoded as PNG into memory and returned as raw bytes for the panel to serve.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Only double quotes and backslashes are escaped; every other character is copied as it
        // is.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string groupsJson(const std::vector<FakeCatalogue::Group>& groups) {
    std::string json = "[";
    for (const auto& g : groups) {
        // A length above 1 means at least one entry follows the "[", so a comma goes before each
        // entry except the first.
        if (json.size() > 1) json += ",";
        json += "{\"category_id\":" + quoted(g.id) + ",\"category_name\":" + quoted(g.name) + "}";
    }
    return json + "]";
}

// One list reply; `idKey`, `imageKey` and `dateKey` are the kind's member names.
std::string itemsJson(const std::vector<FakeCatalogue::Item>& items, const std::string& idKey,
                      const std::string& imageKey, const std::string& dateKey,
                      const std::string& baseUrl, const std::string& category) {
    std::string json = "[";
    for (const auto& item : items) {
        // An empty category lists every item; otherwise items of other categories are left out.
        if (!category.empty() && item.category != category) continue;
        if (json.size() > 1) json += ",";
        // The id goes in unquoted, so its digit string appears as a JSON number, while the name
        // and category are JSON strings.
        json += "{\"" + idKey + "\":" + item.id + ",\"name\":" + quoted(item.name) +
                ",\"category_id\":" + quoted(item.category);
        // Image paths are made absolute by prefixing the panel's address; items without an image
        // have no image member at all.
        if (!item.image.empty()) json += ",\"" + imageKey + "\":" + quoted(baseUrl + item.image);
        if (!item.rating.empty()) json += ",\"rating\":" + quoted(item.rating);
        if (!item.date.empty()) json += ",\"" + dateKey + "\":" + quoted(item.date);
        // Every listed item gets the extension "mp4", whatever its kind.
        json += ",\"container_extension\":\"mp4\"}";
    }
    return json + "]";
}

// Replaces every "{base}" in a reply with the panel's address.
std::string withBase(std::string text, const std::string& base) {
    const std::string mark = "{base}";
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        text.replace(at, mark.size(), base);
        at += base.size();
    }
    return text;
}

// "get_vod_info": the info a panel keeps beside the movie's own record.
FakePanel::Reply movieInfoReply(const std::string& id, const std::string& base) {
    std::string body;
    if (id == "501") {
        body = R"({"info":{"kinopoisk_url":"","tmdb_id":"48120","name":"Night Chase",
            "o_name":"Night Chase","cover_big":"{base}/posters/501.png",
            "movie_image":"{base}/posters/501.png","releasedate":"2019-11-08",
            "episode_run_time":"","youtube_trailer":"x7Qe1Lh0aZs","director":"Alba Ferreira",
            "actors":"Jonah Price, Mei Tanaka","cast":"Jonah Price, Mei Tanaka, Ruth Ode",
            "description":"A courier crosses the city in one night.",
            "plot":"A night courier takes one last parcel across a city that wants it back.",
            "age":"16+","mpaa_rating":"R","rating_count_kinopoisk":0,"country":"Portugal",
            "genre":"Action, Thriller","backdrop_path":["{base}/posters/501.png"],
            "duration_secs":6720,"duration":"01:52:00","bitrate":4210,"rating":"7"},
            "movie_data":{"stream_id":501,"name":"Night Chase","added":"1589470183",
            "category_id":"10","container_extension":"mp4","custom_sid":"","direct_source":""}})";
    } else if (id == "502") {
        // The stream id is a string here and director is null, unlike the 501 reply.
        body = R"({"info":{"name":"Iron Harbour","movie_image":"{base}/posters/502.png",
            "director":null,"cast":"Oskar Lind","genre":"Drama",
            "description":"Dock workers hold their ground as the port is sold."},
            "movie_data":{"stream_id":"502","name":"Iron Harbour","added":"1650000000",
            "category_id":"10","container_extension":"mkv"}})";
    } else if (id == "503") {
        // Here info is an empty array rather than an object.
        body = R"({"info":[],"movie_data":{"stream_id":503,"name":"The Long Road",
            "added":"1420070400","category_id":"10","container_extension":"mp4"}})";
    } else if (id == "504") {
        // A reply with no info member at all.
        body = R"({"movie_data":{"stream_id":504,"name":"Quiet Hours","category_id":"10",
            "container_extension":"mp4"}})";
    } else if (id == "505") {
        // Movie 505's details fail with server error 500.
        return FakePanel::status(500);
    } else if (id == "506") {
        // The body ends inside a string, so it is not valid JSON.
        body = R"({"info":{"name":"Deep Signal","plot":"A radio)";
    } else if (id == "507") {
        // The rating is a number, not a string, in this reply.
        body = R"({"info":{"name":"Last Train","movie_image":"{base}/posters/507.png",
            "director":"Sofia Brandt","cast":"Elin Moss, Karl Aho","genre":"Drama, Romance",
            "plot":"Two strangers share the last train out of a snowed-in town.",
            "duration_secs":5580,"duration":"01:33:00","rating":9.1,"releasedate":"2009-12-30"},
            "movie_data":{"stream_id":507,"name":"Last Train","added":"1262304000",
            "category_id":"11","container_extension":"mp4"}})";
    } else {
        // Any other id gets an empty array.
        body = "[]";
    }
    return FakePanel::json(withBase(body, base));
}

// "get_series_info": the series' info, its seasons and its episodes by season.
FakePanel::Reply seriesInfoReply(const std::string& id, const std::string& base) {
    std::string body;
    if (id == "801") {
        body = R"({"seasons":[
            {"air_date":"2021-03-02","episode_count":3,"id":1101,"name":"Season 1",
             "overview":"","season_number":1,"cover":"{base}/covers/801.png"},
            {"air_date":"2022-03-01","episode_count":4,"id":1102,"name":"Season 2",
             "overview":"","season_number":2,"cover":"{base}/covers/801.png"}],
          "info":{"name":"Harbour Police","cover":"{base}/covers/801.png",
            "plot":"A small harbour town's police station takes on cases bigger than the town.",
            "cast":"Mara Olsen, Tomas Berg, Ilse Ward","director":"Jon Halvorsen",
            "genre":"Crime / Drama","releaseDate":"2021-03-02","last_modified":"1700000000",
            "rating":"8","rating_5based":4,"backdrop_path":["{base}/covers/801.png"],
            "youtube_trailer":"","episode_run_time":"45","category_id":"20"},
          "episodes":{
            "1":[
              {"id":"90101","episode_num":1,"title":"Harbour Police - S01E01 - Low Tide",
               "container_extension":"mp4","info":{"duration_secs":2700,"duration":"00:45:00"},
               "custom_sid":"","added":"1614700000","season":1,"direct_source":""},
              {"id":"90102","episode_num":2,"title":"Harbour Police - S01E02 - Fog Bank",
               "container_extension":"mp4","info":{"duration_secs":2640,"duration":"00:44:00"},
               "custom_sid":"","added":"1615300000","season":1,"direct_source":""},
              {"id":"90103","episode_num":3,"title":"Harbour Police - S01E03 - Breakwater",
               "container_extension":"mp4","info":{"duration_secs":2760,"duration":"00:46:00"},
               "custom_sid":"","added":"1615900000","season":1,"direct_source":""}],
            "2":[
              {"id":"90201","episode_num":1,"title":"Harbour Police - S02E01 - New Moorings",
               "container_extension":"mp4","info":{},"season":2},
              {"id":"90202","episode_num":2,"title":"Harbour Police - S02E02 - Salt",
               "container_extension":"mp4","info":{},"season":2},
              {"id":"90203","episode_num":3,"title":"Harbour Police - S02E03 - Lighthouse",
               "container_extension":"mp4","info":{},"season":2},
              {"id":"90204","episode_num":4,"title":"Harbour Police - S02E04 - Open Water",
               "container_extension":"mp4","info":{},"season":2}]}})";
    } else if (id == "802") {
        // Season keys arrive as "10", "2", "1", so textual order and numeric order differ; ids are
        // numbers and info is an empty array.
        body = R"({"seasons":[],"info":[],"episodes":{
            "10":[{"id":91001,"episode_num":1,"title":"Cold Files - S10E01",
                   "container_extension":"mkv"}],
            "2":[{"id":90201,"episode_num":1,"title":"Cold Files - S02E01",
                  "container_extension":"mkv"}],
            "1":[{"id":90101,"episode_num":1,"title":"Cold Files - S01E01",
                  "container_extension":"mkv"},
                 {"id":90102,"episode_num":2,"title":"Cold Files - S01E02",
                  "container_extension":"mkv"}]}})";
    } else if (id == "803") {
        // No seasons member, a "Specials" key that is not a number, and episodes without
        // episode_num.
        body = R"({"info":{"name":"Family Hour","cast":"Ana Ruiz","releaseDate":"",
            "plot":"Three generations under one roof."},
          "episodes":{
            "2":[{"id":"90321","title":"Family Hour - S02E01","container_extension":"mp4"}],
            "Specials":[{"id":"90300","title":"Family Hour - Holiday Special",
                         "container_extension":"mp4"}],
            "1":[{"id":"90311","title":"Family Hour - S01E01","container_extension":"mp4"}]}})";
    } else if (id == "804") {
        // One season list that mixes a full episode with a string, entries missing a title, an
        // extension or an id, a null and a number.
        body = R"({"seasons":[],"episodes":{"1":[
            {"id":"90401","title":"Flat Share - S01E01 - Moving In","container_extension":"mkv"},
            "not an episode",
            {"id":"90403","container_extension":"mp4"},
            {"id":"90404","title":"Flat Share - S01E04 - Rent Day"},
            {"title":"Flat Share - S01E05 - The Lease","container_extension":"mp4"},
            null,
            42]}})";
    } else if (id == "805") {
        // Series 805's details fail with server error 500.
        return FakePanel::status(500);
    } else if (id == "806") {
        // The body ends inside a string, so it is not valid JSON.
        body = R"({"info":{"name":"The Neighbours","plot":"Next door)";
    } else {
        // Any other id gets an empty array.
        body = "[]";
    }
    return FakePanel::json(withBase(body, base));
}

}  // namespace

FakeCatalogue::FakeCatalogue(FakePanel& panel) {
    _liveCategories = {{"1", "News"}, {"2", "Sports"}, {"3", "Kids & Family"}, {"4", "Music"}};
    const char* names[] = {"World News 24",  "City News",      "Business Today", "Weather Now",
                           "Sports Arena 1", "Sports Arena 2", "Football Live",  "Tennis Channel",
                           "Cartoon Club",   "Junior TV Cartoons, Stories and Songs All Day",
                           "Music Hits",     "Classic Rock",   "Jazz Lounge",    "Radio Pop"};
    const char* categories[] = {"1", "1", "1", "1", "2", "2", "2", "2", "3", "3", "4", "4", "4", "4"};
    // Channel ids run from 101 to 114. Categories follow the table: four News, four Sports, two
    // Kids & Family and four Music. Both trailing fields are left empty.
    for (int i = 0; i < 14; ++i) {
        Item channel{std::to_string(101 + i), names[i], categories[i],
                     "/logos/" + std::to_string(101 + i) + ".png", "", ""};
        _channels.push_back(channel);
    }
    // Logos that fail, and one channel without a logo.
    _channels[3].image = kMissingImage;
    _channels[7].image = kBrokenImage;
    _channels[11].image = kSlowImage;
    _channels[13].image.clear();

    _movieCategories = {{"10", "Action"}, {"11", "Drama"}};
    const char* movieNames[] = {"Night Chase", "Iron Harbour", "The Long Road", "Quiet Hours",
                                "Summer Letters", "Deep Signal", "Last Train", "Paper Moons"};
    const char* ratings[] = {"7", "8.5", "0", "", "6.2", "n/a", "9.1", "5"};
    const char* added[] = {"1589470183", "1650000000", "1420070400", "",
                           "1700000000", "1600000000", "1262304000", "1500000000"};
    for (int i = 0; i < 8; ++i) {
        // Movies 501–504 go in category "10" and 505–508 in "11".
        _movies.push_back(Item{std::to_string(501 + i), movieNames[i], i < 4 ? "10" : "11",
                               "/posters/" + std::to_string(501 + i) + ".png", ratings[i],
                               added[i]});
    }
    // Index 5 is movie 506.
    _movies[5].image = kMissingImage;

    _seriesCategories = {{"20", "Crime"}, {"21", "Comedy"}};
    const char* seriesNames[] = {"Harbour Police", "Cold Files", "Family Hour", "Flat Share",
                                 "Night Shift", "The Neighbours"};
    const char* lastModified[] = {"1700000000", "1690000000", "",
                                  "1680000000", "1670000000", "1660000000"};
    for (int i = 0; i < 6; ++i) {
        // Series 801–803 go in category "20" and 804–806 in "21"; even indexes get the rating "8"
        // and odd ones "7.5".
        _series.push_back(Item{std::to_string(801 + i), seriesNames[i], i < 3 ? "20" : "21",
                               "/covers/" + std::to_string(801 + i) + ".png",
                               i % 2 ? "7.5" : "8", lastModified[i]});
    }
    // Routes are registered last, once every list is final. list() copies the items into each
    // handler, so changes made after this are not served.
    serve(panel);
}

int FakeCatalogue::imageHue(const std::string& id) const {
    // The seeds serve() draws with: channels, movies, series, from 1.
    int seed = 0;
    for (const auto* items : {&_channels, &_movies, &_series}) {
        for (const Item& item : *items) {
            ++seed;
            if (item.id == id) return hueOf(seed);
        }
    }
    return -1;
}

std::vector<FakeCatalogue::Item> FakeCatalogue::channelsOf(const std::string& category) const {
    std::vector<Item> kept;
    for (const auto& c : _channels) {
        if (c.category == category) kept.push_back(c);
    }
    return kept;
}

QString FakeCatalogue::channelUrl(const FakePanel& panel, const Item& channel) const {
    return panel.url() + "/live/" + kUsername + "/" + kPassword + "/" +
           QString::fromStdString(channel.id) + ".ts";
}

QString FakeCatalogue::storedChannelUrl(const FakePanel& panel, const Item& channel) const {
    // The same address as channelUrl, but with the literal "~password~" in place of the password.
    return panel.url() + "/live/" + kUsername + "/~password~/" + QString::fromStdString(channel.id) +
           ".ts";
}

const std::vector<std::string>& FakeCatalogue::episodeIds() {
    static const std::vector<std::string> ids = {"9001", "9002", "9003"};
    return ids;
}

QString FakeCatalogue::movieUrl(const FakePanel& panel, const Item& movie) const {
    return panel.url() + "/movie/" + kUsername + "/" + kPassword + "/" +
           QString::fromStdString(movie.id) + ".mp4";
}

QString FakeCatalogue::episodeUrl(const FakePanel& panel, int number) const {
    return panel.url() + "/series/" + kUsername + "/" + kPassword + "/" +
           QString::fromStdString(episodeIds().at(std::size_t(number - 1))) + ".mp4";
}

void FakeCatalogue::serveVodMedia(FakePanel& panel) const {
    const auto pathOf = [&](const QString& url) {
        // Keeps only the path after the panel's address, which is the form the panel routes by.
        return url.mid(panel.url().size()).toStdString();
    };
    for (const Item& movie : _movies)
        panel.serveFile(pathOf(movieUrl(panel, movie)), timecodedMovie(), "video/mp4");
    for (int number = 1; number <= kEpisodeCount; ++number)
        panel.serveFile(pathOf(episodeUrl(panel, number)), timecodedEpisode(number), "video/mp4");
}

void FakeCatalogue::serve(FakePanel& panel) {
    const std::string api = "/player_api.php";
    const std::string base = panel.url().toStdString();
    // A request with no action gets the account reply with auth 1 and status "Active".
    panel.route(api, FakePanel::kNoAction,
                FakePanel::json(R"({"user_info":{"auth":1,"status":"Active"},"server_info":{}})"));
    panel.route(api, "get_live_categories", FakePanel::json(groupsJson(_liveCategories)));
    panel.route(api, "get_vod_categories", FakePanel::json(groupsJson(_movieCategories)));
    panel.route(api, "get_series_categories", FakePanel::json(groupsJson(_seriesCategories)));
    const auto list = [base](std::vector<Item> items, std::string idKey, std::string imageKey,
                             std::string dateKey) {
        // The handler reads category_id from each request, so one route serves both the full list
        // and each category's list.
        return FakePanel::Handler([=](const FakePanel::Request& request) {
            return FakePanel::json(itemsJson(items, idKey, imageKey, dateKey, base,
                                             request.param("category_id").value_or("")));
        });
    };
    panel.route(api, "get_live_streams", list(_channels, "stream_id", "stream_icon", "added"));
    panel.route(api, "get_vod_streams", list(_movies, "stream_id", "stream_icon", "added"));
    panel.route(api, "get_series", list(_series, "series_id", "cover", "last_modified"));
    panel.route(api, "get_vod_info", FakePanel::Handler([base](const FakePanel::Request& request) {
                    return movieInfoReply(request.param("vod_id").value_or(""), base);
                }));
    panel.route(api, "get_series_info",
                FakePanel::Handler([base](const FakePanel::Request& request) {
                    return seriesInfoReply(request.param("series_id").value_or(""), base);
                }));

    int seed = 0;
    const auto draw = [&](const std::vector<Item>& items, QSize size) {
        for (const auto& item : items) {
            ++seed;
            // The seed still advances for skipped items, so imageHue() stays in step. rfind(…, 0)
            // == 0 is a prefix test, so paths under "/images/" are not routed here.
            if (item.image.empty() || item.image.rfind("/images/", 0) == 0) continue;
            panel.route(item.image, FakePanel::text(drawPng(seed, size), "image/png"));
        }
    };
    draw(_channels, QSize(160, 100));
    draw(_movies, QSize(136, 200));
    draw(_series, QSize(136, 200));
    // Served as image/png, although the body is plain text that does not decode as a PNG.
    panel.route(kBrokenImage, FakePanel::text("this is not an image", "image/png"));
    panel.route(kSlowImage,
                FakePanel::text(drawPng(99, QSize(160, 100)), "image/png")
                    .delayed(std::chrono::minutes(5)));
}

}  // namespace tavrin::testing
