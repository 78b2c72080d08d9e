#pragma once

// A small Xtream catalogue served by a FakePanel, with the images a browser
// shows: channel logos, movie posters and series covers are small PNGs the
// catalogue draws itself. A few images fail on purpose: one address answers
// 404, one answers text that is no image, one answers only after a long
// wait.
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

    // The channels of one live category, in catalogue order.
    std::vector<Item> channelsOf(const std::string& category) const;
    // The address the live repository builds for a channel.
    QString channelUrl(const FakePanel& panel, const Item& channel) const;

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
