#include "tests/app/search_history/screens_fixture.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/repositories/history_repository.h"
#include "app/screens/history/history_screen.h"
#include "app/screens/lists/category_list_screen.h"
#include "app/screens/lists/channel_list_screen.h"
#include "app/screens/details/series_details_screen.h"
#include "app/screens/vod_player/vod_video_player_screen.h"
#include "tests/support/run_task.h"
#include "kit/routing/router_view.h"
#include "kit/ui/network_image.h"
#include "kit/ui/snack_bar.h"
#include "tests/support/focus_keys.h"

using kit::routing::Route;
using kit::routing::RouteMatch;
using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakeCatalogue;

void ScreensFixture::SetUp() {
    ShellFixture::SetUp();
    kit::ui::ImageCache::openInstance(dir.filePath("images"));
    catalogue.emplace(panel);
}

void ScreensFixture::TearDown() {
    closeWindow();
    ShellFixture::TearDown();
}

void ScreensFixture::closeWindow() {
    window.reset();
    _router.reset();
    // The router's pages go on the next turn; they must not outlive the container.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Account ScreensFixture::saveCataloguePlaylist(const QString& name) {
    Account account;
    account.name = name;
    account.serverUrl = panel.url();
    account.username = FakeCatalogue::kUsername;
    account.password = FakeCatalogue::kPassword;
    Account saved = runTask(isar->saveAccount(account, true));
    auto active = container->read(activePlaylistIdProvider.notifier());
    runTask(active->setActive(saved.playlistId()));
    return saved;
}

void ScreensFixture::storeChannels(QList<Channel>& channels, const QString& playlistId) {
    runTask(isar->saveChannels(channels, playlistId));
}

void ScreensFixture::storeCategories(QList<Category>& categories, const QString& playlistId) {
    runTask(isar->saveCategories(categories, playlistId));
}

void ScreensFixture::addHistory(const QList<HistoryItem>& items) {
    const HistoryRepository repository(runTask(isar->getActivePlaylistId()));
    for (const HistoryItem& item : items) runTask(repository.addToHistory(item));
}

void ScreensFixture::setLanguage(const QString& code) {
    auto language = container->read(languageProvider.notifier());
    if (container->read(languageProvider) != code) runTask(language->toggleLanguage());
}

void ScreensFixture::open(QSize size) {
    const auto home = [](const RouteMatch&) -> QWidget* {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("DashboardScreen"));
        return page;
    };
    const auto recorder = [](std::optional<RouteMatch>& into, const char* name) {
        return [&into, name](const RouteMatch& match) -> QWidget* {
            into = match;
            auto* page = new QWidget;
            page->setObjectName(QString::fromLatin1(name));
            return page;
        };
    };
    QList<Route> routes{
        {"/dashboard", home},
        {"/history",
         [this](const RouteMatch&) -> QWidget* { return new HistoryScreen(*container); }},
        {"/categories/:type",
         [this](const RouteMatch& m) -> QWidget* {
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
    _router = std::make_shared<kit::routing::Router>(routes, QStringLiteral("/dashboard"));
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("window"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new kit::routing::RouterView;
    layout->addWidget(view);
    view->setRouter(_router);
    window->resize(size);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    kit::ui::SnackBarHost* host = kit::ui::SnackBarHost::of(window.get());
    QObject::connect(host, &kit::ui::SnackBarHost::shown, window.get(),
                     [this](const QString& text) { _snacks.append(text); });
}

QVariantMap ScreensFixture::seriesArguments() const {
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
    if (item.coverUrl) arguments.insert("coverUrl", *item.coverUrl);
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

bool ScreensFixture::focusIs(const QWidget* widget, int timeoutMs) const {
    return tavrin::testing::focusReaches(widget, timeoutMs);
}

QStringList ScreensFixture::snackTexts() const {
    QStringList texts = _snacks;
    if (!window) return texts;
    if (auto* host = kit::ui::SnackBarHost::find(window.get())) {
        if (host->isShowing() && !texts.contains(host->currentText()))
            texts.append(host->currentText());
        texts += host->queuedTexts();
    }
    return texts;
}
