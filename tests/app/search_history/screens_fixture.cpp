/*
 * Implements the helpers the screen tests share. Rows and history go into the app's database
 * layer, and each write is awaited with runTask so a test reads only finished state. open builds
 * the route table: history, category and channel paths make the real screens, while the two player
 * routes store their RouteMatch in liveMatch or playerMatch and show an empty placeholder named
 * after the screen. The argument readers look only at the page on top, and the key and focus
 * helpers act on whatever widget holds the focus.
 */
#include "tests/app/search_history/screens_fixture.h"

#include <QApplication>

#include "app/providers/language_provider.h"
#include "app/repositories/history_repository.h"
#include "app/screens/history/history_screen.h"
#include "app/screens/lists/category_list_screen.h"
#include "app/screens/lists/channel_list_screen.h"
#include "app/screens/details/series_details_screen.h"
#include "app/screens/vod_player/vod_video_player_screen.h"
#include "tests/support/run_task.h"
#include "tests/support/focus_keys.h"

using kit::routing::Route;
using kit::routing::RouteMatch;
using kit::testing::runTask;
using kit::testing::waitUntil;

// The list is taken by non-const reference because the save writes the stored ids back into it.
void ScreensFixture::storeChannels(QList<Channel>& channels, const QString& playlistId) {
    runTask(isar->saveChannels(channels, playlistId));
}

void ScreensFixture::storeCategories(QList<Category>& categories, const QString& playlistId) {
    runTask(isar->saveCategories(categories, playlistId));
}

void ScreensFixture::addHistory(const QList<HistoryItem>& items) {
    // The repository is bound to the playlist that is active when this is called. Items are added
    // in list order, each awaited before the next.
    const HistoryRepository repository(runTask(isar->getActivePlaylistId()));
    for (const HistoryItem& item : items) runTask(repository.addToHistory(item));
}

void ScreensFixture::setLanguage(const QString& code) {
    auto language = container->read(languageProvider.notifier());
    // One toggle is issued only when the current language differs from code; asking for the
    // current language does nothing.
    if (container->read(languageProvider) != code) runTask(language->toggleLanguage());
}

void ScreensFixture::open(QSize size) {
    // Makes a route factory that captures the fixture's optional by reference. Each push
    // overwrites it with the latest match, and the placeholder's object name lets tests check
    // which player was opened.
    const auto recorder = [](std::optional<RouteMatch>& into, const char* name) {
        return [&into, name](const RouteMatch& match) -> QWidget* {
            into = match;
            auto* page = new QWidget;
            page->setObjectName(QString::fromLatin1(name));
            return page;
        };
    };
    QList<Route> routes{
        {"/dashboard", homeStandIn},
        {"/history",
         [this](const RouteMatch&) -> QWidget* { return new HistoryScreen(*container); }},
        {"/categories/:type",
         [this](const RouteMatch& m) -> QWidget* {
             // The ":type" segment is converted by categoryListType. The channel route takes its
             // id, type and title, the last from the push payload, through channelListArguments.
             return new CategoryListScreen(*container, categoryListType(m));
         }},
        {"/channels/:apiId/:type",
         [this](const RouteMatch& m) -> QWidget* {
             const ChannelListArguments a = channelListArguments(m);
             return new ChannelListScreen(*container, a.apiId, a.type, a.title);
         }},
        {"/live_player", recorder(liveMatch, "LiveVideoPlayerScreen")},
        {"/player", recorder(playerMatch, "VideoPlayerScreen")},
    };
    // A fatal failure inside openWindow ends open here instead of going unnoticed.
    ASSERT_NO_FATAL_FAILURE(openWindow(routes, QStringLiteral("/dashboard"), size));
}

QVariantMap ScreensFixture::seriesArguments() const {
    // Returns an empty map when the top page is not series details, so a comparison with the
    // expected map fails visibly.
    auto* details = qobject_cast<SeriesDetailsScreen*>(top());
    if (!details) return {};
    const TvSeries& series = details->series();
    return QVariantMap{{"seriesId", series.seriesId}, {"name", series.name}, {"cover", series.cover}};
}

QVariantMap ScreensFixture::vodArguments() const {
    auto* player = qobject_cast<VodVideoPlayerScreen*>(top());
    if (!player) return {};
    const VodVideoPlayerArguments& item = player->item();
    QVariantMap arguments{{"id", item.id},
                          {"title", item.title},
                          {"containerExtension", item.containerExtension},
                          {"streamType", item.streamType}};
    // coverUrl is added only when set, so expected maps leave it out for movies without a cover.
    if (item.coverUrl) arguments.insert("coverUrl", *item.coverUrl);
    // A movie opened as a single item must carry no episode list, episode index or series id.
    EXPECT_FALSE(item.episodes || item.episodeIndex || item.seriesId) << "no episode list";
    return arguments;
}

void ScreensFixture::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    tavrin::testing::pressOnFocus(window.get(), key, modifiers);
}

void ScreensFixture::type(const QString& text) {
    tavrin::testing::typeOnFocus(text);
}

QWidget* ScreensFixture::focused() const {
    return QApplication::focusWidget();
}

// Waits up to timeoutMs for the focus to reach widget instead of checking once.
bool ScreensFixture::focusIs(const QWidget* widget, int timeoutMs) const {
    return tavrin::testing::focusReaches(widget, timeoutMs);
}
