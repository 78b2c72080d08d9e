/*
 * Shows the channels of one category. Live channels appear as a numbered vertical list; other
 * kinds appear as a three-column poster grid. makeView builds either view, and both are filled
 * from _channels by index. The constructor starts load(), which reads through ListPage::readRows
 * and, when there are rows, resets the view. Activation goes to open(): for live, it hands the
 * whole list and the index to the live player. For other kinds, openPlain resolves a playback
 * address asynchronously and then pushes /player.
 */
#include "app/screens/lists/channel_list_screen.h"

#include <QPointer>
#include <QVariantMap>

#include "app/screens/lists/list_controls.h"
#include "app/screens/open_pages.h"
#include "app/screens/player/playable_address.h"
#include "app/services/isar_service.h"
#include "app/widgets/app_bar.h"
#include "kit/async/async.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/ui/virtual_grid.h"
#include "kit/ui/virtual_list.h"

using namespace kit::ui;

namespace {

// Picks the view by kind. The constructor casts content() back to VirtualView, so both branches
// must return one.
VirtualView* makeView(CategoryType type) {
    if (type == CategoryType::Live) {
        auto* list = new VirtualList(QStringLiteral("channel_list"));
        list->setRowHeight(lists::ChannelRow::kHeight);
        list->setSpacing(8);
        list->setPadding(QMargins(20, 8, 20, 20));
        return list;
    }
    auto* grid = new VirtualGrid(QStringLiteral("poster_grid"));
    grid->setColumnCount(3);
    grid->setItemAspectRatio(0.65);
    grid->setSpacing(16);
    grid->setPadding(QMargins(20, 8, 20, 20));
    // Posters answer the pointer only.
    grid->setActivationSet(std::nullopt);
    return grid;
}

}  // namespace

ChannelListScreen::ChannelListScreen(kit::state::ProviderContainer& container, QString categoryId,
                                     CategoryType type, QString title, QWidget* parent)
    : ListPage(QStringLiteral("ChannelListScreen"), makeView(type), parent),
      _container(container),
      _categoryId(std::move(categoryId)),
      _type(type),
      _view(static_cast<VirtualView*>(content())) {
    appBar()->setTitle(title);
    if (_type == CategoryType::Live) {
        _view->setItemWidgets<lists::ChannelRow>(
            [](QWidget* parent) { return new lists::ChannelRow(parent); },
            [this](int index, lists::ChannelRow* row) {
                if (index >= 0 && index < _channels.size()) row->bind(index, _channels.at(index));
            });
    } else {
        _view->setItemWidgets<lists::PosterTile>(
            [](QWidget* parent) { return new lists::PosterTile(parent); },
            [this](int index, lists::PosterTile* tile) {
                if (index >= 0 && index < _channels.size()) tile->bind(_channels.at(index));
            });
    }
    connect(_view, &VirtualView::activated, this, &ChannelListScreen::open);
    kit::fireAndForget(load(), "reading the channels");
}

QCoro::Task<void> ChannelListScreen::load() {
    QPointer<ChannelListScreen> alive(this);
    // Copied so that the read lambda holds its own id instead of reaching into a screen that may
    // be gone when it runs.
    const QString categoryId = _categoryId;
    auto read = readRows<Channel>(
        _container,
        [categoryId](IsarService& isar) { return isar.getChannelsByCategory(categoryId); },
        Icon::TvOff, {QStringLiteral("No items in this category.")});
    std::optional<QList<Channel>> channels = co_await std::move(read);
    if (!alive || !channels) co_return;
    _channels = std::move(*channels);
    _view->reset(int(_channels.size()));
    // Posters take no focus, so only the live list has its first item focused.
    if (_type == CategoryType::Live) focusFirstItem(_view);
}

void ChannelListScreen::open(int index) {
    auto* router = kit::routing::Router::of(this);
    if (!router || index < 0 || index >= _channels.size()) return;
    if (_type == CategoryType::Live) {
        openLivePlayer(*router, _channels, index);
        return;
    }
    kit::fireAndForget(openPlain(_channels.at(index)), "opening the player");
}

// Takes the channel by value because the screen, and _channels with it, may be deleted before the
// address arrives.
QCoro::Task<void> ChannelListScreen::openPlain(Channel channel) {
    QPointer<ChannelListScreen> alive(this);
    const PlaybackAddress address = co_await playbackAddress(_container, channel.url);
    auto* router = alive ? kit::routing::Router::of(this) : nullptr;
    // Stops if the screen was deleted, or the router reports it closed, while the address was
    // awaited.
    if (!router || kit::routing::Router::isClosed(this)) co_return;
    router->push(QStringLiteral("/player"),
                 QVariantMap{{QStringLiteral("url"), address.address},
                             {QStringLiteral("title"), lists::channelName(channel)},
                             {QStringLiteral("localFiles"),
                              address.source == kit::playback::AddressSource::Local}});
}
