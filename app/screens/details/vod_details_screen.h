#pragma once

// One movie before it is played: poster, stars, title and heart, the
// provider's details with their fallbacks, the description, and the "Play"
// and "Watch Trailer" buttons. The movie browser's poster card pushes it.
//
// While the details load there are no buttons. When they fail, the text
// "Details unavailable" stands in for the rows and the description, and
// "Play" stays: playing needs only the movie of the card.

#include <QJsonObject>
#include <optional>

#include "app/models/vod_movie.h"
#include "app/screens/details/details_page.h"

namespace details {
class ActionButton;
}

class VodDetailsScreen final : public details::DetailsPage {
    Q_OBJECT

public:
    VodDetailsScreen(kit::state::ProviderContainer& container, VodMovie movie,
                     QWidget* parent = nullptr);

    const VodMovie& movie() const { return _movie; }
    // "Details unavailable" while failed, else empty.
    QString failureText() const;
    // Empty unless the details are shown.
    QString descriptionText() const;
    // nullptr while the details load.
    details::ActionButton* playButton() const;
    details::ActionButton* trailerButton() const;

private:
    void showDetails(const kit::state::AsyncValue<QJsonObject>& value);
    QWidget* buttons(QWidget* parent);
    void play();

    VodMovie _movie;
};
