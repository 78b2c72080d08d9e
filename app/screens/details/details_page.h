#pragma once

// What the movie and series details screens share: a near-black page that
// scrolls as a whole; at the left the back arrow, the poster and the stars;
// at the right the title with the favourite heart and the details below it;
// under both, room for the series' seasons and episodes.
//
// No control takes the focus when the page opens: the page holds it itself,
// so the first arrow key reaches the nearest control from that side.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "app/providers/favorites_provider.h"
#include "app/screens/vod_player/vod_video_player_screen.h"
#include "kit/state/providers.h"

class QVBoxLayout;
namespace kit::state {
class ProviderContainer;
}
namespace kit::ui {
class ElidedLabel;
class FocusableControl;
class NetworkImage;
}  // namespace kit::ui

namespace details {

class FavoriteToggle;
class StarRow;

enum class DetailsState { Loading, Failed, Ready };

struct PageRecord {
    QString screenName;
    QString title;
    QString image;
    QString rating;
    QString favoriteKey;
};

class DetailsPage : public QWidget {
    Q_OBJECT

public:
    kit::ui::FocusableControl* backButton() const;
    FavoriteToggle* favoriteToggle() const { return _heart; }
    StarRow* stars() const { return _stars; }
    kit::ui::NetworkImage* poster() const { return _poster; }
    QString titleText() const;
    DetailsState detailsState() const { return _state; }

    // The details rows as shown: label and value, in order.
    QList<std::pair<QString, QString>> infoRows() const;

protected:
    DetailsPage(kit::state::ProviderContainer& container, const PageRecord& record,
                const kit::state::StateNotifierProvider<FavoritesNotifier>& favorites,
                QWidget* parent);

    kit::state::ProviderContainer& container() const { return _container; }
    // Hands `show` the provider's details reply for the item as it comes;
    // a value read again keeps the last one shown until it arrives.
    void followInfo(const kit::state::FutureProviderFamily<QJsonObject, QString>& info,
                    const QString& id,
                    std::function<void(const kit::state::AsyncValue<QJsonObject>&)> show);
    // A column for the details area as the reply stands: filled by `ready`
    // from the reply or by `failed` from its error, a progress ring while it
    // loads. detailsState() follows.
    QWidget* detailsColumn(
        const kit::state::AsyncValue<QJsonObject>& value, int spacing,
        const std::function<void(QVBoxLayout& column, const QJsonObject& reply)>& ready,
        const std::function<void(QVBoxLayout& column, const std::exception_ptr& error)>& failed);
    // Shows `content` in the details area (right of the poster, below the
    // title) or across the width below, in place of what was there.
    void setDetails(QWidget* content);
    // The movie and episode player on top, unless another page lies over this one.
    void openPlayer(VodVideoPlayerArguments item);
    void setLower(QWidget* content);
    QWidget* detailsContent() const { return _details; }
    QWidget* lowerContent() const { return _lower; }
    // The text of the label of that name within the area; empty without one.
    static QString labelText(const QWidget* area, const QString& name);

    void showEvent(QShowEvent* event) override;

private:
    kit::state::ProviderContainer& _container;
    kit::ui::FocusableControl* _back = nullptr;
    FavoriteToggle* _heart = nullptr;
    StarRow* _stars = nullptr;
    kit::ui::NetworkImage* _poster = nullptr;
    kit::ui::ElidedLabel* _title = nullptr;
    QVBoxLayout* _detailsSlot = nullptr;
    QVBoxLayout* _lowerSlot = nullptr;
    QWidget* _details = nullptr;
    QWidget* _lower = nullptr;
    DetailsState _state = DetailsState::Loading;
    std::optional<kit::state::AsyncValue<QJsonObject>> _shownInfo;
};

// A red message: the details or episodes that failed.
QWidget* failureText(const QString& text, Qt::Alignment alignment, QWidget* parent);
// A cyan progress ring.
QWidget* progressRing(QWidget* parent);

}  // namespace details
