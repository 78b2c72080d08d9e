/*
 * Builds the movie details page on top of DetailsPage. The constructor hands the base the card's
 * record and the VOD favourites provider, then follows the movie's info so that each value
 * delivered passes through showDetails and replaces the details column. The ready branch lays out
 * the info rows, the button row and the description. The failed branch shows the unavailable text
 * and still adds the buttons. The accessors search the current details content, so they return
 * empty text or nullptr until that content holds the matching widgets.
 */
#include "app/screens/details/vod_details_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/providers/catalogue_providers.h"
#include "app/screens/details/details_controls.h"
#include "app/screens/vod_player/vod_video_player_screen.h"
#include "kit/ui/theme.h"

using namespace details;

namespace {

// One constant serves both the failed column and failureText, so the text shown and the text
// reported always match.
const QString kUnavailable = QStringLiteral("Details unavailable");

// The label sits in a holder with a trailing stretch, so the pill keeps the width of its text
// instead of filling the whole value cell of the info row.
QWidget* durationChip(const QString& text, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* chip = new QLabel(text, holder);
    chip->setObjectName(QStringLiteral("info_value"));
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(kit::ui::theme::textFont(14, QFont::Bold));
    chip->setStyleSheet(
        QStringLiteral("color: #FFFFFF; background: #26FFFFFF; "
                       "border-radius: 10px; padding: 3px 12px;"));
    layout->addWidget(chip);
    layout->addStretch(1);
    return holder;
}

}  // namespace

VodDetailsScreen::VodDetailsScreen(kit::state::ProviderContainer& container, VodMovie movie,
                                   QWidget* parent)
    : DetailsPage(container,
                  PageRecord{QStringLiteral("VodDetailsScreen"), movie.name, movie.streamIcon,
                             movie.rating, movie.streamId},
                  vodFavoritesProvider, parent),
      _movie(std::move(movie)) {
    // The info is keyed by the movie's stream id, and every value delivered goes through
    // showDetails, which rebuilds the column.
    followInfo(vodInfoProvider, _movie.streamId,
               [this](const kit::state::AsyncValue<QJsonObject>& value) { showDetails(value); });
}

void VodDetailsScreen::showDetails(const kit::state::AsyncValue<QJsonObject>& value) {
    const auto ready = [this](QVBoxLayout& column, const QJsonObject& reply) {
        QWidget* content = column.parentWidget();
        const MovieInfo info = movieInfo(reply);
        // The release date comes from the card's added time rather than from the reply, with "N/A"
        // as its fallback.
        const QString released = formatAddedDate(_movie.added, QStringLiteral("N/A"));
        column.addLayout(
            buildInfoRows({{QStringLiteral("Directed By:"), infoText(info.director, nullptr)},
                           {QStringLiteral("Release Date:"), infoText(released, nullptr)},
                           {QStringLiteral("Duration:"), durationChip(info.duration, nullptr)},
                           {QStringLiteral("Genre:"), infoText(info.genre, nullptr)},
                           {QStringLiteral("Cast:"), infoText(info.cast, nullptr)}},
                          content));
        column.addWidget(buttons(content));
        column.addWidget(plainText(QStringLiteral("description"), info.description, 15,
                                   QFont::Normal, QStringLiteral("#CCFFFFFF"), content));
    };
    // The exception itself is ignored. The button row is still added, since play reads only the
    // card's movie.
    const auto failed = [this](QVBoxLayout& column, const std::exception_ptr&) {
        column.addWidget(
            ::details::failureText(kUnavailable, Qt::AlignLeft, column.parentWidget()));
        column.addWidget(buttons(column.parentWidget()));
    };
    setDetails(detailsColumn(value, 16, ready, failed));
}

QWidget* VodDetailsScreen::buttons(QWidget* parent) {
    // Room for the focus glow around the buttons.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 10, 6, 10);
    layout->setSpacing(16);
    auto* play = new ActionButton(QStringLiteral("details_play"), QStringLiteral("Play"), row);
    connect(play, &kit::ui::FocusableControl::activated, this, &VodDetailsScreen::play);
    layout->addWidget(play);
    // Shown, focusable and pressable; no trailer is played.
    layout->addWidget(
        new ActionButton(QStringLiteral("details_trailer"), QStringLiteral("Watch Trailer"), row));
    layout->addStretch(1);
    return row;
}

// Every argument comes from the card's movie and none from the details reply, so playing works the
// same whether the details loaded or failed.
void VodDetailsScreen::play() {
    VodVideoPlayerArguments player;
    player.id = _movie.streamId;
    player.title = _movie.name;
    player.containerExtension = _movie.containerExtension;
    player.streamType = QStringLiteral("movie");
    player.coverUrl = _movie.streamIcon;
    openPlayer(std::move(player));
}

// This reads the page state rather than the widgets, so the result is empty while the details are
// loading and after they are ready.
QString VodDetailsScreen::failureText() const {
    return detailsState() == DetailsState::Failed ? kUnavailable : QString();
}

QString VodDetailsScreen::descriptionText() const {
    return labelText(detailsContent(), QStringLiteral("description"));
}

// findChild returns nullptr when the content holds no button, as while the details load.
ActionButton* VodDetailsScreen::playButton() const {
    return detailsContent() ? detailsContent()->findChild<ActionButton*>("details_play") : nullptr;
}

ActionButton* VodDetailsScreen::trailerButton() const {
    return detailsContent() ? detailsContent()->findChild<ActionButton*>("details_trailer")
                            : nullptr;
}
