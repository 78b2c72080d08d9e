/*
 * Drives the movie and series details screens inside BrowseFixture's window, with the fake panel
 * and fake catalogue supplying the replies. Each test rebuilds a card's VodMovie or TvSeries from
 * the catalogue, pushes the screen through the router over the dashboard, waits until its details
 * state leaves Loading, then checks rows, texts, focus moves under key presses and the arguments
 * handed to the player page pushed on top. The fixture pins TZ to UTC for its whole life so shown
 * dates match the UTC dates written here. Failure paths come from a container of the test's own, a
 * filled small filesystem, or a panel route replaced mid-test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <ctime>

#include "app/providers/catalogue_providers.h"
#include "app/providers/favorites_provider.h"
#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/screens/details/details_controls.h"
#include "app/screens/details/series_details_screen.h"
#include "app/screens/details/vod_details_screen.h"
#include "app/screens/vod_player/vod_video_player_screen.h"
#include "tests/support/run_task.h"
#include "kit/storage/preferences.h"
#include "kit/ui/network_image.h"
#include "tests/support/app/browse_fixture.h"
#include "tests/support/small_filesystem.h"

using details::DetailsState;
using details::StarFill;
using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakeCatalogue;
using tavrin::testing::FakePanel;
using Rows = QList<std::pair<QString, QString>>;

namespace {

// The one panel path every request here is routed and counted under.
const std::string kApi = "/player_api.php";

// One letter per star, F full, H half, - empty, as the page's star row reports them.
std::string starsText(const details::StarRow* stars) {
    std::string text;
    for (StarFill f : stars->fills())
        text += f == StarFill::Full ? 'F' : f == StarFill::Half ? 'H' : '-';
    return text;
}

// Each test starts on the dashboard with the catalogue playlist saved.
class DetailsScreens : public BrowseFixture {
protected:
    void SetUp() override {
        // Dates are shown in local time; the expected ones are UTC dates.
        if (const char* zone = std::getenv("TZ")) _zone = zone;
        // TZ is switched before the fixture starts and put back only after it ends, so everything
        // the fixture runs sees UTC.
        setenv("TZ", "UTC", 1);
        tzset();
        BrowseFixture::SetUp();
        // Every details page is pushed over the dashboard, which the back arrow and the back
        // request return to.
        saveCataloguePlaylist();
        open(QStringLiteral("/dashboard"));
    }
    void TearDown() override {
        // A player still open records its opening on a later turn: let it,
        // and let its page go, while the state it records into still lives.
        closeWindow();
        // Delivers queued events, including a player's recording of its opening.
        QCoreApplication::sendPostedEvents();
        // Then deletes objects queued by deleteLater, so pages go before the containers they read
        // from.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Pages opened with this container hold a reference to it, so it is freed only after they
        // are gone.
        failing.reset();
        BrowseFixture::TearDown();
        if (_zone)
            setenv("TZ", _zone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // The movie or series as the browser's card hands it over.
    VodMovie movie(const std::string& id) const {
        for (const auto& item : catalogue->movies()) {
            if (item.id != id) continue;
            VodMovie m;
            m.streamId = QString::fromStdString(item.id);
            m.name = QString::fromStdString(item.name);
            // The poster URL points at the fake panel so the page fetches it there; every movie
            // gets mp4 as its extension.
            m.streamIcon = panel.url() + QString::fromStdString(item.image);
            m.rating = QString::fromStdString(item.rating);
            m.added = QString::fromStdString(item.date);
            m.containerExtension = QStringLiteral("mp4");
            return m;
        }
        // A missing id fails the test but returns an empty movie so the caller carries on.
        ADD_FAILURE() << "no movie " << id;
        return {};
    }
    TvSeries series(const std::string& id) const {
        for (const auto& item : catalogue->series()) {
            if (item.id != id) continue;
            TvSeries s;
            s.seriesId = QString::fromStdString(item.id);
            s.name = QString::fromStdString(item.name);
            s.cover = panel.url() + QString::fromStdString(item.image);
            s.rating = QString::fromStdString(item.rating);
            // The catalogue date goes into lastModified, which the series release date falls back
            // to when the reply has none.
            s.lastModified = QString::fromStdString(item.date);
            return s;
        }
        ADD_FAILURE() << "no series " << id;
        return {};
    }

    VodDetailsScreen* openMovie(const VodMovie& m,
                                kit::state::ProviderContainer* in = nullptr) {
        // With in given, the page reads that container instead of the fixture's; the cast of the
        // top page checks the push really put this page on top.
        router().pushPage(new VodDetailsScreen(in ? *in : *container, m));
        auto* page = qobject_cast<VodDetailsScreen*>(router().topPage());
        EXPECT_NE(page, nullptr);
        return page;
    }
    SeriesDetailsScreen* openSeries(const TvSeries& s) {
        router().pushPage(new SeriesDetailsScreen(*container, s));
        auto* page = qobject_cast<SeriesDetailsScreen*>(router().topPage());
        EXPECT_NE(page, nullptr);
        return page;
    }
    template <typename Screen>
    bool loaded(Screen* page) {
        // True once the page is Ready or Failed; false when waitUntil gives up.
        return waitUntil([&] { return page->detailsState() != DetailsState::Loading; });
    }

    // What the player page pushed on top was handed, once it is there.
    std::optional<VodVideoPlayerArguments> playerItem() {
        VodVideoPlayerScreen* player = nullptr;
        // Polls up to 3000 ms for a player page on top; nullopt if none comes, which the tests
        // assert against.
        if (!waitUntil([&] {
                player = qobject_cast<VodVideoPlayerScreen*>(router().topPage());
                return player != nullptr;
            }, 3000))
            return std::nullopt;
        return player->item();
    }

    // A container of the test's own; TearDown closes the window's pages (and
    // players) before it goes.
    std::unique_ptr<kit::state::ProviderContainer> failing;

private:
    // Empty when TZ was unset, so TearDown unsets it rather than setting an empty zone.
    std::optional<std::string> _zone;
};

// Chip labels as shown, such as "Season 2".
QStringList chipLabels(const SeriesDetailsScreen* page) {
    QStringList labels;
    for (auto* chip : page->seasonChips()) labels.append(chip->label());
    return labels;
}

// Season keys, not labels, of the selected chips, so checks compare with "2" rather than "Season
// 2".
QStringList selectedChips(const SeriesDetailsScreen* page) {
    QStringList selected;
    for (auto* chip : page->seasonChips())
        if (chip->isSelected()) selected.append(chip->season());
    return selected;
}

QStringList episodeTitles(const SeriesDetailsScreen* page) {
    QStringList titles;
    for (auto* row : page->episodeRows()) titles.append(row->title());
    return titles;
}

}  // namespace

TEST_F(DetailsScreens, EachMovieReplyShowsItsRowsOrTheirFallbacksAndAlwaysPlay) {
    struct Case {
        const char* id;
        Rows rows;
        const char* description;
    };
    // The all-fallback rows; the release date is left blank for withDate to fill per case.
    const Rows unknown{{"Directed By:", "Unknown"}, {"Release Date:", ""}, {"Duration:", "N/A"},
                       {"Genre:", "Unknown"},       {"Cast:", "Unknown"}};
    // Replaces the second row, the release date, since each card keeps its own added date even
    // when the reply gives nothing.
    const auto withDate = [](Rows rows, const char* date) {
        rows[1].second = date;
        return rows;
    };
    const QString none = QStringLiteral("No description available.");
    const Case cases[] = {
        {"501",
         {{"Directed By:", "Alba Ferreira"},
          {"Release Date:", "2020-05-14"},
          {"Duration:", "01:52:00"},
          {"Genre:", "Action, Thriller"},
          {"Cast:", "Jonah Price, Mei Tanaka, Ruth Ode"}},
         "A night courier takes one last parcel across a city that wants it back."},
        {"502",
         {{"Directed By:", "Unknown"},
          {"Release Date:", "2022-04-15"},
          {"Duration:", "N/A"},
          {"Genre:", "Drama"},
          {"Cast:", "Oskar Lind"}},
         "Dock workers hold their ground as the port is sold."},
        // "info" as an array, no "info", 500, broken JSON, a JSON array.
        {"503", withDate(unknown, "2015-01-01"), "No description available."},
        {"504", withDate(unknown, "N/A"), "No description available."},
        {"505", withDate(unknown, "2023-11-14"), "No description available."},
        {"506", withDate(unknown, "2020-09-13"), "No description available."},
        {"508", withDate(unknown, "2017-07-14"), "No description available."},
    };
    // Each page is popped before the next, so every case opens over the dashboard; Play and Watch
    // Trailer appear whatever the reply was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        VodDetailsScreen* page = openMovie(movie(c.id));
        ASSERT_TRUE(loaded(page));
        EXPECT_EQ(page->detailsState(), DetailsState::Ready);
        EXPECT_EQ(page->infoRows(), c.rows);
        EXPECT_EQ(page->descriptionText(), c.description);
        ASSERT_NE(page->playButton(), nullptr);
        EXPECT_EQ(page->playButton()->label(), "Play");
        ASSERT_NE(page->trailerButton(), nullptr);
        EXPECT_EQ(page->trailerButton()->label(), "Watch Trailer");
        router().pop();
    }
    // Shows the rows came from panel replies and not from the card alone.
    EXPECT_FALSE(panel.requests(kApi, "get_vod_info").empty());
}

TEST_F(DetailsScreens, TheMovieShowsItsPosterStarsAndTitleAndNothingTakesTheFocus) {
    // Title and stars come from the card, so they show before loading ends; rating 7 halves to 3.5
    // stars, FFFH-.
    VodDetailsScreen* page = openMovie(movie("501"));
    EXPECT_EQ(page->titleText(), "Night Chase");
    EXPECT_EQ(starsText(page->stars()), "FFFH-") << "rating 7";
    EXPECT_EQ(page->poster()->url(), panel.url() + "/posters/501.png");
    EXPECT_TRUE(waitUntil(
        [&] { return page->poster()->state() == kit::ui::NetworkImage::State::Ready; }));
    // Only the page holds the focus, so the first key press moves from the page itself.
    EXPECT_TRUE(page->hasFocus()) << "the page holds the focus, no control";

    // Card 506 has rating n/a, so no stars, and its poster fetch ends Failed.
    VodDetailsScreen* missing = openMovie(movie("506"));
    EXPECT_EQ(starsText(missing->stars()), "-----") << "rating n/a";
    EXPECT_TRUE(waitUntil(
        [&] { return missing->poster()->state() == kit::ui::NetworkImage::State::Failed; }));
}

TEST_F(DetailsScreens, KeysReachPlayAndTrailerWhichDoesNothingAndPlayOpensThePlayer) {
    VodDetailsScreen* page = openMovie(movie("501"));
    ASSERT_TRUE(loaded(page));
    // From the page, Right reaches the back arrow, then Play, then Watch Trailer.
    press(Qt::Key_Right);
    ASSERT_TRUE(focusIs(page->backButton()));
    press(Qt::Key_Right);
    ASSERT_TRUE(focusIs(page->playButton()));
    press(Qt::Key_Right);
    ASSERT_TRUE(focusIs(page->trailerButton()));
    // Both activation keys on the trailer leave this page on top.
    press(Qt::Key_Return);
    press(Qt::Key_Space);
    EXPECT_EQ(router().topPage(), page) << "no trailer is played";

    press(Qt::Key_Left);
    ASSERT_TRUE(focusIs(page->playButton()));
    press(Qt::Key_Return);
    // A movie hands the player its card fields and stream type movie, with no episode list, index
    // or series id.
    const auto player = playerItem();
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(player->id, "501");
    EXPECT_EQ(player->title, "Night Chase");
    EXPECT_EQ(player->containerExtension, "mp4");
    EXPECT_EQ(player->streamType, "movie");
    EXPECT_EQ(player->coverUrl, panel.url() + "/posters/501.png");
    EXPECT_EQ(player->episodes, std::nullopt);
    EXPECT_EQ(player->episodeIndex, std::nullopt);
    EXPECT_EQ(player->seriesId, std::nullopt);

    // Back from the player returns to the details with Play focused.
    router().pop();
    // Popping the player gives the focus back to Play, the control that opened it.
    ASSERT_TRUE(focusIs(page->playButton()));
}

TEST_F(DetailsScreens, TheHeartTogglesTheStoredFavouriteTwiceBackToWhereItWas) {
    VodDetailsScreen* page = openMovie(movie("502"));
    // The stored favourite ids, in the order they were added.
    auto favourites = [&] { return container->read(vodFavoritesProvider); };
    EXPECT_FALSE(page->favoriteToggle()->isFavorite());
    page->favoriteToggle()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->favoriteToggle()->isFavorite(); }));
    EXPECT_EQ(favourites(), QStringList{"502"});
    // A favourite made elsewhere shows at once.
    runTask(container->read(vodFavoritesProvider.notifier())->toggleFavorite("501"));
    // A toggle from outside the page appends and shows at once, so the order is 502 then 501.
    EXPECT_EQ(favourites(), (QStringList{"502", "501"}));
    // Space toggles like Return: 502 goes and 501 stays.
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !page->favoriteToggle()->isFavorite(); }));
    EXPECT_EQ(favourites(), QStringList{"501"});

    // Stored: a restart reads it back.
    restart();
    // After the restart the dashboard is opened again, as SetUp does, before the list is read.
    open(QStringLiteral("/dashboard"));
    // Waits for the stored list to be read back after the restart.
    ASSERT_TRUE(waitUntil([&] { return favourites() == QStringList{"501"}; }));
    VodDetailsScreen* again = openMovie(movie("501"));
    // The page opens with the heart on for a favourite read from storage.
    ASSERT_TRUE(waitUntil([&] { return again->favoriteToggle()->isFavorite(); }));
}

TEST_F(DetailsScreens, ChangesThatCannotBeSavedOnAFullDiskAreToldOnceInTheLanguageShown) {
    kit::testing::SmallFilesystem disk;
    // Skipped where the small filesystem cannot be mounted.
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    // The preferences, where favourites, recents and history are kept, go
    // onto the small disk.
    const QString kept = disk.filePath(QStringLiteral("preferences.json"));
    ASSERT_TRUE(keepPreferencesAt(kept));
    // The preferences file as bytes, empty if it cannot be opened.
    const auto keptBytes = [&] {
        QFile file(kept);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    auto favourites = [&] { return container->read(vodFavoritesProvider); };
    // 501 is saved while there is room; every failed change below must leave it in place.
    runTask(container->read(vodFavoritesProvider.notifier())->toggleFavorite("501"));

    struct Case {
        const char* language;
        QString favourites;
        QString opening;
    };
    const std::vector<Case> cases = {
        {"en", "Your favorites could not be saved. They stay as they were.",
         "What you are watching could not be saved to your recents and history."},
        {"fr", "Vos favoris n'ont pas pu être enregistrés. Ils restent inchangés.",
         "Ce que vous regardez n'a pas pu être enregistré dans vos récents et votre "
         "historique."},
    };
    VodDetailsScreen* page = openMovie(movie("502"));
    ASSERT_TRUE(loaded(page));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Switches language only when the shown one differs, so each case runs in its own
        // language.
        if (container->read(languageProvider) != QLatin1String(c.language))
            runTask(container->read(languageProvider.notifier())->toggleLanguage());
        // The disk is filled before the snapshot, so before holds what the failing writes must not
        // change.
        ASSERT_TRUE(disk.fill());
        const QByteArray before = keptBytes();

        page->favoriteToggle()->setFocus();
        press(Qt::Key_Return);
        // The failure message lists every snack shown, so a wrong or untranslated text is visible.
        ASSERT_TRUE(waitForSnack(c.favourites)) << snackTexts().join(" / ").toStdString();
        // A change that could not be saved is undone on screen and in the list.
        EXPECT_FALSE(page->favoriteToggle()->isFavorite());
        EXPECT_EQ(favourites(), QStringList{"501"});

        // Playing adds to the recents and the history: two writes that
        // fail, one notice.
        page->playButton()->setFocus();
        press(Qt::Key_Return);
        ASSERT_TRUE(playerItem().has_value());
        ASSERT_TRUE(waitForSnack(c.opening)) << snackTexts().join(" / ").toStdString();
        router().pop();
        ASSERT_TRUE(waitUntil([&] { return router().topPage() == page; }));
        // A failed write leaves the kept file as it was.
        EXPECT_EQ(keptBytes(), before) << "nothing kept before is lost";
        // Room is given back before the next language, so each case starts from an unfilled disk.
        disk.unfill();
    }
    // Each notice shows exactly once per language: the two failing writes of one play give a
    // single notice.
    for (const Case& c : cases) {
        EXPECT_EQ(snackTexts().count(c.favourites), 1) << c.language;
        EXPECT_EQ(snackTexts().count(c.opening), 1) << c.language;
    }

    // With room again the same change is kept.
    page->favoriteToggle()->setFocus();
    press(Qt::Key_Return);
    // With room again the same press is kept and 502 is appended after 501.
    ASSERT_TRUE(waitUntil([&] { return page->favoriteToggle()->isFavorite(); }));
    EXPECT_EQ(favourites(), (QStringList{"501", "502"}));
    // Closes the window and points the preferences back at the fixture's path before disk goes out
    // of scope.
    closeWindow();
    kit::storage::Preferences::openInstance(prefsPath());
}

TEST_F(DetailsScreens, LoadingShowsARingWithoutPlayAndAFailureShowsItsTextWithPlay) {
    VodDetailsScreen* page = openMovie(movie("501"));
    // Read right after the push, before the reply arrives: loading shows the ring and no Play
    // button.
    EXPECT_EQ(page->detailsState(), DetailsState::Loading);
    EXPECT_EQ(page->playButton(), nullptr);
    EXPECT_NE(page->findChild<QWidget*>("progress_ring"), nullptr);
    ASSERT_TRUE(loaded(page));
    router().pop();

    // The details cannot be read at all (the database fails).
    std::vector<kit::state::Override> overrides;
    // The fixture's database handle is shared; only the details read is made to fail.
    overrides.push_back(isarServiceProvider.overrideWithValue(isar));
    overrides.push_back(vodInfoProvider.overrideWith(
        [](kit::state::Ref&, const QString&) -> QCoro::Task<QJsonObject> {
            // The co_return makes the lambda a coroutine, so the throw is raised inside the task
            // when it is awaited rather than when the provider calls the lambda.
            throw std::runtime_error("database disk image is malformed");
            co_return QJsonObject();
        }));
    failing = std::make_unique<kit::state::ProviderContainer>(std::move(overrides));
    // The page reads the failing container, which TearDown frees only after the page is gone.
    VodDetailsScreen* failed = openMovie(movie("501"), failing.get());
    ASSERT_TRUE(loaded(failed));
    // A failure shows its text with no rows or description, keeps the card's title and still
    // offers Play, which opens the player with the card's id.
    EXPECT_EQ(failed->detailsState(), DetailsState::Failed);
    EXPECT_EQ(failed->failureText(), "Details unavailable");
    EXPECT_TRUE(failed->infoRows().isEmpty());
    EXPECT_EQ(failed->descriptionText(), "");
    EXPECT_EQ(failed->titleText(), "Night Chase");
    ASSERT_NE(failed->playButton(), nullptr);
    failed->playButton()->setFocus();
    press(Qt::Key_Return);
    const auto player = playerItem();
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(player->id, "501");
    router().pop();
    // Popping the player returns to the failed page.
    ASSERT_TRUE(waitUntil([&] { return router().topPage() == failed; }));
}

TEST_F(DetailsScreens, APlaylistWithoutXtreamCredentialsShowsTheFallbacksAndPlays) {
    Account local = saveLocalPlaylist(QStringLiteral("Films at home"), "films.m3u");
    // A local playlist made active has no Xtream credentials for the page to ask the panel with.
    runTask(container->read(activePlaylistIdProvider.notifier())->setActive(local.playlistId()));
    // Clears earlier requests so the check below counts only this page's.
    panel.clearRequests();

    // A movie made from a stored row.
    VodMovie stored;
    // A file URL as the id, no icon and no added date, so the poster stays Empty and the release
    // date is N/A.
    stored.streamId = QStringLiteral("file:///films/one.mp4");
    stored.name = QStringLiteral("One");
    stored.containerExtension = QStringLiteral("mp4");
    VodDetailsScreen* page = openMovie(stored);
    ASSERT_TRUE(loaded(page));
    EXPECT_EQ(page->infoRows(), (Rows{{"Directed By:", "Unknown"},
                                      {"Release Date:", "N/A"},
                                      {"Duration:", "N/A"},
                                      {"Genre:", "Unknown"},
                                      {"Cast:", "Unknown"}}));
    EXPECT_EQ(page->descriptionText(), "No description available.");
    EXPECT_EQ(page->poster()->state(), kit::ui::NetworkImage::State::Empty);
    // No details request reaches the panel for this playlist.
    EXPECT_TRUE(panel.requests(kApi, "get_vod_info").empty());
    page->playButton()->setFocus();
    press(Qt::Key_Return);
    const auto player = playerItem();
    ASSERT_TRUE(player.has_value());
    // The id goes to the player unchanged, with an empty cover.
    EXPECT_EQ(player->id, "file:///films/one.mp4");
    EXPECT_EQ(player->coverUrl, "");
}

TEST_F(DetailsScreens, TheBackArrowAndTheBackRequestLeaveTheDetails) {
    VodDetailsScreen* page = openMovie(movie("501"));
    // On the movie page Down also reaches the back arrow.
    press(Qt::Key_Down);
    ASSERT_TRUE(focusIs(page->backButton()));
    press(Qt::Key_Return);
    // Leaving is checked both by route and by the page on top.
    ASSERT_TRUE(waitUntil([&] { return router().location() == "/dashboard" &&
                                       router().topPage()->objectName() == "DashboardScreen"; }));

    // this-> names the helper, since the local pointer series is already in scope in its own
    // initializer and would hide it; 805 is a series whose details fail, and Back leaves it too.
    SeriesDetailsScreen* series = openSeries(this->series("805"));
    ASSERT_TRUE(loaded(series));
    press(Qt::Key_Back);
    ASSERT_TRUE(waitUntil([&] { return router().topPage()->objectName() == "DashboardScreen"; }));
}

TEST_F(DetailsScreens, EachSeriesReplyShowsItsDetailsSeasonsAndEpisodes) {
    struct Case {
        const char* id;
        Rows rows;
        const char* plot;
        QStringList chips;
        QStringList episodes;
        const char* message;
    };
    // Series rows have no Duration, four in all; an empty message means episodes were found.
    const Case cases[] = {
        {"801",
         {{"Directed By:", "Jon Halvorsen"},
          {"Release Date:", "2021-03-02"},
          {"Genre:", "Crime / Drama"},
          {"Cast:", "Mara Olsen, Tomas Berg, Ilse Ward"}},
         "A small harbour town's police station takes on cases bigger than the town.",
         {"Season 1", "Season 2"},
         {"Harbour Police - S01E01 - Low Tide", "Harbour Police - S01E02 - Fog Bank",
          "Harbour Police - S01E03 - Breakwater"},
         ""},
        // "info" as an array; seasons 10, 2 and 1 in the order 1, 2, 10.
        {"802",
         {{"Directed By:", "Unknown"},
          {"Release Date:", "2023-07-22"},
          {"Genre:", "Unknown"},
          {"Cast:", "Unknown"}},
         "No description available.",
         {"Season 1", "Season 2", "Season 10"},
         {"Cold Files - S01E01", "Cold Files - S01E02"},
         ""},
        // Missing members, an empty release date and no last change; a
        // season of letters first.
        {"803",
         {{"Directed By:", "Unknown"},
          {"Release Date:", "N/A"},
          {"Genre:", "Unknown"},
          {"Cast:", "Ana Ruiz"}},
         "Three generations under one roof.",
         {"Season Specials", "Season 1", "Season 2"},
         {"Family Hour - Holiday Special"},
         ""},
        // No "info"; elements that are no objects and lack members.
        {"804",
         {{"Directed By:", "Unknown"},
          {"Release Date:", "2023-03-28"},
          {"Genre:", "Unknown"},
          {"Cast:", "Unknown"}},
         "No description available.",
         {"Season 1"},
         {"Flat Share - S01E01 - Moving In", "Episode 2", "Episode 3",
          "Flat Share - S01E04 - Rent Day", "Flat Share - S01E05 - The Lease", "Episode 6",
          "Episode 7"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SeriesDetailsScreen* page = openSeries(series(c.id));
        ASSERT_TRUE(loaded(page));
        EXPECT_EQ(page->detailsState(), DetailsState::Ready);
        EXPECT_EQ(page->infoRows(), c.rows);
        EXPECT_EQ(page->plotText(), c.plot);
        EXPECT_EQ(chipLabels(page), c.chips);
        // Exactly the first chip starts selected, whatever its season.
        EXPECT_EQ(selectedChips(page), QStringList{page->seasonChips().first()->season()});
        EXPECT_EQ(episodeTitles(page), c.episodes);
        EXPECT_EQ(page->episodesMessage(), c.message);
        // The divider shows in every case.
        EXPECT_NE(page->findChild<QWidget*>("divider"), nullptr);
        router().pop();
    }
}

TEST_F(DetailsScreens, EverySeriesFailureShowsBothTextsAndKeepsTheHeader) {
    struct Case {
        const char* id;
        QString details;
    };
    // Each text carries the error's own wording after "Details unavailable: ".
    const Case cases[] = {
        {"805", "Details unavailable: Exception: Failed to load series info for series 805"},
        {"806", "Details unavailable: Invalid JSON: A string is opened, but never closed."},
        {"899", "Details unavailable: Exception: Expected a Map object for series info, but "
                "received: array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // 899 has no card in the catalogue, so 801's card is reused with its id swapped.
        TvSeries s = c.id == std::string("899") ? series("801") : series(c.id);
        s.seriesId = QString::fromLatin1(c.id);
        SeriesDetailsScreen* page = openSeries(s);
        ASSERT_TRUE(loaded(page));
        EXPECT_EQ(page->detailsState(), DetailsState::Failed);
        EXPECT_EQ(page->detailsFailureText(), c.details);
        // The episodes part fails with its own fixed text beside the details text.
        EXPECT_EQ(page->episodesFailureText(), "Failed to load episodes");
        EXPECT_TRUE(page->seasonChips().isEmpty());
        EXPECT_TRUE(page->episodeRows().isEmpty());
        EXPECT_TRUE(page->infoRows().isEmpty());
        // The header keeps the card's title.
        EXPECT_EQ(page->titleText(), s.name);
        // The heart still works on a failed page.
        page->favoriteToggle()->setFocus();
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return page->favoriteToggle()->isFavorite(); }));
        router().pop();
    }
    // All three ids are stored in the order they were toggled on.
    EXPECT_EQ(container->read(seriesFavoritesProvider), (QStringList{"805", "806", "899"}));
}

TEST_F(DetailsScreens, ASeriesWithoutEpisodesShowsTheDividerAndTheEmptySeasonText) {
    // An episodes array gives no seasons, as the season-order rule reads it.
    panel.route(kApi, "get_series_info",
                FakePanel::json(R"({"info":{"plot":"Soon."},"episodes":[]})"));
    SeriesDetailsScreen* page = openSeries(series("801"));
    ASSERT_TRUE(loaded(page));
    EXPECT_NE(page->findChild<QWidget*>("divider"), nullptr);
    EXPECT_TRUE(page->seasonChips().isEmpty());
    // No season is shown, yet the empty-season text appears.
    EXPECT_EQ(page->shownSeason(), std::nullopt);
    EXPECT_EQ(page->episodesMessage(), "No episodes available for this season.");
}

TEST_F(DetailsScreens, AChosenSeasonPlaysItsEpisodeWithTheSeasonsListAndPosition) {
    SeriesDetailsScreen* page = openSeries(series("801"));
    ASSERT_TRUE(loaded(page));
    ASSERT_EQ(page->seasonChips().size(), 2);
    // The second chip, season 2 in the numeric order.
    details::SeasonChip* second = page->seasonChips()[1];
    second->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->shownSeason() == "2"; }));
    EXPECT_EQ(selectedChips(page), QStringList{"2"});
    EXPECT_TRUE(focusIs(second)) << "the chosen chip keeps the focus";
    ASSERT_EQ(page->episodeRows().size(), 4);
    EXPECT_EQ(page->episodeRows()[0]->title(), "Harbour Police - S02E01 - New Moorings");

    // Down from the chip goes to the first episode row, then the second.
    press(Qt::Key_Down);
    ASSERT_TRUE(focusIs(page->episodeRows()[0]));
    press(Qt::Key_Down);
    ASSERT_TRUE(focusIs(page->episodeRows()[1]));
    press(Qt::Key_Return);
    // The second row plays with index 1, counted from zero, and only season 2's four episodes.
    const auto player = playerItem();
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(player->id, "90202");
    EXPECT_EQ(player->title, "Harbour Police - S02E02 - Salt");
    EXPECT_EQ(player->containerExtension, "mp4");
    EXPECT_EQ(player->streamType, "series");
    EXPECT_EQ(player->coverUrl, panel.url() + "/covers/801.png");
    EXPECT_EQ(player->seriesId, "801");
    EXPECT_EQ(player->episodeIndex, 1);
    ASSERT_TRUE(player->episodes.has_value());
    ASSERT_EQ(player->episodes->size(), 4) << "only the episodes of season 2";
    // Episodes are handed as the reply's raw JSON objects.
    EXPECT_EQ(player->episodes->at(3).toObject().value("id").toString(), "90204");
    EXPECT_EQ(player->episodes->at(0).toObject().value("info"), QJsonObject())
        << "as the provider sent them";

    // Back keeps the chosen season.
    router().pop();
    // Back puts the focus on the row that played and keeps season 2.
    ASSERT_TRUE(focusIs(page->episodeRows()[1]));
    EXPECT_EQ(page->shownSeason(), "2");
}

TEST_F(DetailsScreens, EpisodesWithoutAnIdDoNothingAndMissingMembersFallBack) {
    // Card 804's reply holds one season of seven entries, some non-objects and some without
    // members.
    SeriesDetailsScreen* page = openSeries(series("804"));
    ASSERT_TRUE(loaded(page));
    const auto rows = page->episodeRows();
    ASSERT_EQ(rows.size(), 7);
    // Not an object, no "id", null, a number.
    for (int position : {1, 4, 5, 6}) {
        // Neither the row nor its play icon opens anything for these.
        rows[position]->setFocus();
        press(Qt::Key_Return);
        rows[position]->playIcon()->setFocus();
        press(Qt::Key_Return);
    }
    EXPECT_EQ(router().topPage(), page);

    // No title: "Episode 3"; no extension: "mp4". The play icon plays too.
    rows[2]->setFocus();
    press(Qt::Key_Return);
    auto player = playerItem();
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(player->id, "90403");
    EXPECT_EQ(player->title, "Episode 3");
    // Position 2 counts from zero; all seven entries, unplayable ones too, go with it.
    EXPECT_EQ(player->episodeIndex, 2);
    EXPECT_EQ(player->episodes->size(), 7);
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return router().topPage() == page; }));
    // A mouse click on the play icon plays as Return on the row does.
    QTest::mouseClick(rows[3]->playIcon(), Qt::LeftButton);
    player = playerItem();
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(player->id, "90404");
    // The default extension when the entry has none.
    EXPECT_EQ(player->containerExtension, "mp4");
    EXPECT_EQ(player->title, "Flat Share - S01E04 - Rent Day");
}

TEST_F(DetailsScreens, AChosenSeasonThatANewerReplyLacksShowsNoChipAndNoEpisodes) {
    SeriesDetailsScreen* page = openSeries(series("802"));
    ASSERT_TRUE(loaded(page));
    // The third chip, season 10 in the order 1, 2, 10.
    page->seasonChips()[2]->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->shownSeason() == "10"; }));

    // The next reply holds only season 1.
    panel.route(kApi, "get_series_info",
                FakePanel::json(R"({"episodes":{"1":[{"id":"1","title":"One"}]}})"));
    // Invalidating makes the page's provider read the panel again.
    container->invalidate(seriesInfoProvider(QStringLiteral("802")));
    ASSERT_TRUE(waitUntil([&] { return chipLabels(page) == QStringList{"Season 1"}; }));
    // The chosen season is not replaced by another: no chip is selected and no rows show.
    EXPECT_TRUE(selectedChips(page).isEmpty());
    EXPECT_TRUE(page->episodeRows().isEmpty());
    EXPECT_EQ(page->episodesMessage(), "No episodes available for this season.");
}
