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

const QString kUnavailable = QStringLiteral("Details unavailable");

QWidget* durationChip(const QString& text, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* chip = new QLabel(text, holder);
    chip->setObjectName(QStringLiteral("info_value"));
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(kit::ui::theme::textFont(14, QFont::Bold));
    chip->setStyleSheet(QStringLiteral("color: #FFFFFF; background: #26FFFFFF; "
                                       "border-radius: 10px; padding: 3px 12px;"));
    layout->addWidget(chip);
    layout->addStretch(1);
    return holder;
}

QLabel* description(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("description"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kit::ui::theme::textFont(15));
    label->setStyleSheet(QStringLiteral("color: #CCFFFFFF;"));
    return label;
}

}  // namespace

VodDetailsScreen::VodDetailsScreen(kit::state::ProviderContainer& container, VodMovie movie,
                                   QWidget* parent)
    : DetailsPage(container,
                  PageRecord{QStringLiteral("VodDetailsScreen"), movie.name, movie.streamIcon,
                             movie.rating, movie.streamId},
                  vodFavoritesProvider, parent),
      _movie(std::move(movie)) {
    followInfo(vodInfoProvider, _movie.streamId,
               [this](const kit::state::AsyncValue<QJsonObject>& value) { showDetails(value); });
}

void VodDetailsScreen::showDetails(const kit::state::AsyncValue<QJsonObject>& value) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    value.when(
        [&](const QJsonObject& reply) {
            _state = DetailsState::Ready;
            const MovieInfo info = movieInfo(reply);
            auto* rows = new QVBoxLayout;
            rows->setSpacing(4);
            rows->addWidget(
                buildInfoRow(QStringLiteral("Directed By:"), infoText(info.director, nullptr), content));
            rows->addWidget(buildInfoRow(QStringLiteral("Release Date:"),
                                         infoText(formatAddedDate(_movie.added, QStringLiteral("N/A")),
                                                  nullptr),
                                         content));
            rows->addWidget(buildInfoRow(QStringLiteral("Duration:"),
                                         durationChip(info.duration, nullptr), content));
            rows->addWidget(
                buildInfoRow(QStringLiteral("Genre:"), infoText(info.genre, nullptr), content));
            rows->addWidget(
                buildInfoRow(QStringLiteral("Cast:"), infoText(info.cast, nullptr), content));
            layout->addLayout(rows);
            layout->addWidget(buttons(content));
            layout->addWidget(description(info.description, content));
        },
        [&](const std::exception_ptr&) {
            _state = DetailsState::Failed;
            layout->addWidget(::details::failureText(kUnavailable, Qt::AlignLeft, content));
            layout->addWidget(buttons(content));
        },
        [&] {
            _state = DetailsState::Loading;
            layout->addWidget(progressRing(content), 0, Qt::AlignLeft);
        });
    setDetails(content);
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

void VodDetailsScreen::play() {
    VodVideoPlayerArguments player;
    player.id = _movie.streamId;
    player.title = _movie.name;
    player.containerExtension = _movie.containerExtension;
    player.streamType = QStringLiteral("movie");
    player.coverUrl = _movie.streamIcon;
    openPlayer(std::move(player));
}

QString VodDetailsScreen::failureText() const {
    return _state == DetailsState::Failed ? kUnavailable : QString();
}

QString VodDetailsScreen::descriptionText() const {
    auto* label = detailsContent() ? detailsContent()->findChild<QLabel*>("description") : nullptr;
    return label ? label->text() : QString();
}

ActionButton* VodDetailsScreen::playButton() const {
    return detailsContent() ? detailsContent()->findChild<ActionButton*>("details_play") : nullptr;
}

ActionButton* VodDetailsScreen::trailerButton() const {
    return detailsContent() ? detailsContent()->findChild<ActionButton*>("details_trailer")
                            : nullptr;
}
