#include "tests/support/fake_catalogue.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <chrono>

namespace tavrin::testing {

namespace {

// A picture of its own for each image: a gradient in the item's colour with
// a light disc, so screenshots show which card holds which image.
std::string drawPng(int seed, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    const QColor base = QColor::fromHsv((seed * 47) % 360, 170, 200);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, base.lighter(130));
    fill.setColorAt(1, base.darker(180));
    p.fillRect(image.rect(), fill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    const int d = std::min(size.width(), size.height()) / 2;
    p.drawEllipse(QRect((size.width() - d) / 2, (size.height() - d) / 2, d, d));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string groupsJson(const std::vector<FakeCatalogue::Group>& groups) {
    std::string json = "[";
    for (const auto& g : groups) {
        if (json.size() > 1) json += ",";
        json += "{\"category_id\":" + quoted(g.id) + ",\"category_name\":" + quoted(g.name) + "}";
    }
    return json + "]";
}

// One list reply; `idKey` and `imageKey` are the kind's member names.
std::string itemsJson(const std::vector<FakeCatalogue::Item>& items, const std::string& idKey,
                      const std::string& imageKey, const std::string& baseUrl,
                      const std::string& category) {
    std::string json = "[";
    for (const auto& item : items) {
        if (!category.empty() && item.category != category) continue;
        if (json.size() > 1) json += ",";
        json += "{\"" + idKey + "\":" + item.id + ",\"name\":" + quoted(item.name) +
                ",\"category_id\":" + quoted(item.category);
        if (!item.image.empty()) json += ",\"" + imageKey + "\":" + quoted(baseUrl + item.image);
        if (!item.rating.empty()) json += ",\"rating\":" + quoted(item.rating);
        json += ",\"container_extension\":\"mp4\"}";
    }
    return json + "]";
}

}  // namespace

FakeCatalogue::FakeCatalogue(FakePanel& panel) {
    _liveCategories = {{"1", "News"}, {"2", "Sports"}, {"3", "Kids & Family"}, {"4", "Music"}};
    const char* names[] = {"World News 24", "City News",     "Business Today", "Weather Now",
                           "Sports Arena 1", "Sports Arena 2", "Football Live",  "Tennis Channel",
                           "Cartoon Club",  "Junior TV",     "Music Hits",     "Classic Rock",
                           "Jazz Lounge",   "Radio Pop"};
    const char* categories[] = {"1", "1", "1", "1", "2", "2", "2", "2", "3", "3", "4", "4", "4", "4"};
    for (int i = 0; i < 14; ++i) {
        Item channel{std::to_string(101 + i), names[i], categories[i],
                     "/logos/" + std::to_string(101 + i) + ".png", ""};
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
    for (int i = 0; i < 8; ++i) {
        _movies.push_back(Item{std::to_string(501 + i), movieNames[i], i < 4 ? "10" : "11",
                               "/posters/" + std::to_string(501 + i) + ".png", ratings[i]});
    }
    _movies[5].image = kMissingImage;

    _seriesCategories = {{"20", "Crime"}, {"21", "Comedy"}};
    const char* seriesNames[] = {"Harbour Police", "Cold Files", "Family Hour", "Flat Share",
                                 "Night Shift", "The Neighbours"};
    for (int i = 0; i < 6; ++i) {
        _series.push_back(Item{std::to_string(801 + i), seriesNames[i], i < 3 ? "20" : "21",
                               "/covers/" + std::to_string(801 + i) + ".png",
                               i % 2 ? "7.5" : "8"});
    }
    serve(panel);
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

void FakeCatalogue::serve(FakePanel& panel) {
    const std::string api = "/player_api.php";
    const std::string base = panel.url().toStdString();
    panel.route(api, FakePanel::kNoAction,
                FakePanel::json(R"({"user_info":{"auth":1,"status":"Active"},"server_info":{}})"));
    panel.route(api, "get_live_categories", FakePanel::json(groupsJson(_liveCategories)));
    panel.route(api, "get_vod_categories", FakePanel::json(groupsJson(_movieCategories)));
    panel.route(api, "get_series_categories", FakePanel::json(groupsJson(_seriesCategories)));
    const auto list = [base](std::vector<Item> items, std::string idKey, std::string imageKey) {
        return FakePanel::Handler([=](const FakePanel::Request& request) {
            return FakePanel::json(
                itemsJson(items, idKey, imageKey, base, request.param("category_id").value_or("")));
        });
    };
    panel.route(api, "get_live_streams", list(_channels, "stream_id", "stream_icon"));
    panel.route(api, "get_vod_streams", list(_movies, "stream_id", "stream_icon"));
    panel.route(api, "get_series", list(_series, "series_id", "cover"));

    int seed = 0;
    const auto draw = [&](const std::vector<Item>& items, QSize size) {
        for (const auto& item : items) {
            ++seed;
            if (item.image.empty() || item.image.rfind("/images/", 0) == 0) continue;
            panel.route(item.image, FakePanel::text(drawPng(seed, size), "image/png"));
        }
    };
    draw(_channels, QSize(160, 100));
    draw(_movies, QSize(136, 200));
    draw(_series, QSize(136, 200));
    panel.route(kBrokenImage, FakePanel::text("this is not an image", "image/png"));
    panel.route(kSlowImage,
                FakePanel::text(drawPng(99, QSize(160, 100)), "image/png")
                    .delayed(std::chrono::minutes(5)));
}

}  // namespace tavrin::testing
