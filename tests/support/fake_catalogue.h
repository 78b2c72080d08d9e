#pragma once

// A small Xtream catalogue served by a FakePanel, with the images a browser
// shows: channel logos, movie posters and series covers are small PNGs the
// catalogue draws itself. One channel name (110) is long enough for two
// lines on any card. A few images fail on purpose: one address answers
// 404, one answers text that is no image, one answers only after a long
// wait.
//
// The details replies ("get_vod_info", "get_series_info") have the shapes
// panels really send, and some fail on purpose:
//   movies  501, 507 full details; 502 "description" without "plot", no
//           "duration", a null "director"; 503 "info" as an array; 504 no
//           "info" and no "added"; 505 status 500; 506 broken JSON;
//           508 a JSON array, as for an id the panel does not know.
//   series  801 seasons "1" (3 episodes) and "2" (4 episodes), full details;
//           802 "info" as an array, seasons "10", "2", "1", numeric ids;
//           803 seasons "Specials", "2" and "1", no "director" or "genre",
//           empty "releaseDate" and no last change; 804 no "info", one
//           season whose elements are partly no objects, lack "id", "title"
//           or "container_extension"; 805 status 500; 806 broken JSON.
//   Any other id answers a JSON array.
//
//   FakePanel panel;
//   FakeCatalogue catalogue(panel);
//   account.serverUrl = panel.url(); account.username = FakeCatalogue::kUsername; ...

#include <QString>
#include <string>
#include <vector>

#include "tests/support/fake_panel.h"

namespace tavrin::testing {

class FakeCatalogue {
public:
    static inline const QString kUsername = QStringLiteral("viewer");
    static inline const QString kPassword = QStringLiteral("s3cret");

    struct Item {
        std::string id;
        std::string name;
        std::string category;
        std::string image;  // the path on the panel, empty for none
        std::string rating;
        // Unix seconds as text: a movie's "added", a series' "last_modified".
        std::string date;
    };
    struct Group {
        std::string id;
        std::string name;
    };

    explicit FakeCatalogue(FakePanel& panel);

    const std::vector<Group>& liveCategories() const { return _liveCategories; }
    const std::vector<Item>& channels() const { return _channels; }
    const std::vector<Group>& movieCategories() const { return _movieCategories; }
    const std::vector<Item>& movies() const { return _movies; }
    const std::vector<Group>& seriesCategories() const { return _seriesCategories; }
    const std::vector<Item>& series() const { return _series; }

    // The hue of the picture drawn for an item's image (a channel's logo, a
    // movie's poster, a series' cover), for tests that look for it on screen.
    int imageHue(const std::string& id) const;

    // The channels of one live category, in catalogue order.
    std::vector<Item> channelsOf(const std::string& category) const;
    // The address a channel plays from (the panel serves it).
    QString channelUrl(const FakePanel& panel, const Item& channel) const;
    // The same address as the program keeps it (rows, favourites, recents,
    // history): the password's segment holds the program's mark instead.
    QString storedChannelUrl(const FakePanel& panel, const Item& channel) const;

    // The on-demand media at the addresses the player builds from the
    // catalogue's account: the timecoded movie (test_media.h) for every
    // movie, and the timecoded episodes of one season under episodeIds().
    // Answers byte ranges, so players seek over HTTP.
    void serveVodMedia(FakePanel& panel) const;
    static const std::vector<std::string>& episodeIds();
    QString movieUrl(const FakePanel& panel, const Item& movie) const;
    QString episodeUrl(const FakePanel& panel, int number) const;

    // Image paths that fail: not found, not an image, answered only after a long wait.
    static inline const std::string kMissingImage = "/images/missing.png";
    static inline const std::string kBrokenImage = "/images/broken.png";
    static inline const std::string kSlowImage = "/images/slow.png";

private:
    void serve(FakePanel& panel);

    std::vector<Group> _liveCategories;
    std::vector<Item> _channels;
    std::vector<Group> _movieCategories;
    std::vector<Item> _movies;
    std::vector<Group> _seriesCategories;
    std::vector<Item> _series;
};

}  // namespace tavrin::testing
