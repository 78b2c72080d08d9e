/*
 * Drives the dashboard screen through DashboardFixture: each test opens the screen, focuses a
 * control, presses keys and then checks focus, the router's page stack, snack bar texts, stored
 * preferences and what the catalogue providers return. Cases in one loop share a single screen, so
 * any case that pushes a page pops it and waits until the screen is on top again before the next
 * case starts. The fixture's `now` is the screen's clock, which lets the time label and the
 * back-press window be tested without real waiting. The exit check runs the screen in a death-test
 * child process, because a second back request ends the event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/providers/catalogue_providers.h"
#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/screens/dashboard/profile_dialog.h"
#include "app/screens/dashboard/settings_dialog.h"
#include "tests/support/run_task.h"
#include "kit/storage/preferences.h"
#include "kit/ui/snack_bar.h"
#include "tests/app/dashboard/dashboard_fixture.h"

using dashboard::CategoryCard;
using dashboard::Control;
using dashboard::PlaylistHeaderLabel;
using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

namespace {

// Gives each control a short name for failure messages. The trailing return covers a value outside
// the listed enumerators.
const char* nameOf(Control c) {
    switch (c) {
        case Control::PlaylistLabel: return "label";
        case Control::SwitchPlaylist: return "switch";
        case Control::Search: return "search";
        case Control::Sync: return "sync";
        case Control::Settings: return "settings";
        case Control::Profile: return "profile";
        case Control::LiveTv: return "live";
        case Control::Movies: return "movies";
        case Control::Series: return "series";
        case Control::History: return "history";
    }
    return "?";
}

// Flattens channels to their names. A channel without a name adds an empty string, so positions
// still match the list.
std::vector<QString> texts(const QList<Channel>& channels) {
    std::vector<QString> names;
    for (const Channel& c : channels) names.push_back(c.name.value_or(QString()));
    return names;
}

}  // namespace

// An empty subclass that groups the fixture's tests under one name and serves as the base of
// HomeClock.
class DashboardScreenTest : public DashboardFixture {};

TEST_F(DashboardScreenTest, ArrowsFollowTheNeighbourTableAndStayIsConsumed) {
    open();
    // S marks a direction with no neighbour. For that direction the focus must stay on the
    // starting control, and the key must still be consumed.
    constexpr auto S = std::nullopt;
    using C = Control;
    struct Case {
        Control from;
        std::optional<Control> left, right, up, down;
    };
    // Focused | Left | Right | Up | Down
    const Case table[] = {
        {C::PlaylistLabel, S, C::SwitchPlaylist, S, C::LiveTv},
        {C::SwitchPlaylist, C::PlaylistLabel, C::Search, S, C::LiveTv},
        {C::Search, C::SwitchPlaylist, C::Sync, S, C::Movies},
        {C::Sync, C::Search, C::Settings, S, C::Series},
        {C::Settings, C::Sync, C::Profile, S, C::Series},
        {C::Profile, C::Settings, S, S, C::History},
        {C::LiveTv, S, C::Movies, C::SwitchPlaylist, S},
        {C::Movies, C::LiveTv, C::Series, C::Search, S},
        {C::Series, C::Movies, C::History, C::Settings, S},
        {C::History, C::Series, S, C::Profile, S},
    };
    // Every one of the four presses starts by refocusing the row's control, so a move made by one
    // key never shifts the start of the next.
    for (const Case& c : table) {
        const std::pair<Qt::Key, std::optional<Control>> moves[] = {
            {Qt::Key_Left, c.left}, {Qt::Key_Right, c.right}, {Qt::Key_Up, c.up},
            {Qt::Key_Down, c.down}};
        for (const auto& [key, to] : moves) {
            control(c.from)->setFocus();
            ASSERT_TRUE(focusIs(control(c.from)));
            // press reports whether the screen handled the key. Rows at an edge therefore check
            // that the arrow is swallowed even when no move happens.
            EXPECT_TRUE(press(key)) << nameOf(c.from) << " " << key << ": the key is consumed";
            // to.value_or(c.from) turns an empty cell into "focus stays put". For example, Up from
            // PlaylistLabel must leave PlaylistLabel focused.
            EXPECT_EQ(focused(), control(to.value_or(c.from)))
                << nameOf(c.from) << " " << key << " should reach " << nameOf(to.value_or(c.from));
        }
    }
}

TEST_F(DashboardScreenTest, ActivationKeysByKindOfControl) {
    open();
    struct Case {
        Control control;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool runs;
    };
    // Space and keypad Enter do not activate the cards or Search, but they do activate the
    // playlist label and the switch button. Return and Select activate both kinds.
    const Case cases[] = {
        {Control::LiveTv, Qt::Key_Space, Qt::NoModifier, false},
        {Control::LiveTv, Qt::Key_Enter, Qt::KeypadModifier, false},
        {Control::Search, Qt::Key_Space, Qt::NoModifier, false},
        {Control::Search, Qt::Key_Enter, Qt::KeypadModifier, false},
        {Control::PlaylistLabel, Qt::Key_Space, Qt::NoModifier, true},
        {Control::SwitchPlaylist, Qt::Key_Enter, Qt::KeypadModifier, true},
        {Control::LiveTv, Qt::Key_Return, Qt::NoModifier, true},
        {Control::Search, Qt::Key_Select, Qt::NoModifier, true},
    };
    for (const Case& c : cases) {
        control(c.control)->setFocus();
        ASSERT_TRUE(focusIs(control(c.control)));
        const bool handled = press(c.key, c.modifiers);
        EXPECT_EQ(handled, c.runs) << nameOf(c.control) << " " << c.key;
        // Each activation pushes a page, so canPop shows whether the key ran the control's action.
        // This is checked apart from whether the key was consumed.
        EXPECT_EQ(router().canPop(), c.runs) << nameOf(c.control) << " " << c.key;
        // Pops only when a page was pushed, then waits for the dashboard to be on top, so the next
        // case starts from the screen.
        if (router().canPop()) router().pop();
        ASSERT_TRUE(waitUntil([&] { return router().topPage() == screen(); }));
    }
}

TEST_F(DashboardScreenTest, CardsAndButtonsOpenTheirPlaces) {
    open();
    // Search is identified by the page name "SearchScreen" rather than by a route path like the
    // others.
    const std::pair<Control, QString> places[] = {
        {Control::LiveTv, "/live_tv_dashboard"}, {Control::Movies, "/movies_dashboard"},
        {Control::Series, "/series_dashboard"},  {Control::History, "/history"},
        {Control::SwitchPlaylist, "/playlists"}, {Control::Search, "SearchScreen"}};
    for (const auto& [which, place] : places) {
        control(which)->setFocus();
        ASSERT_TRUE(focusIs(control(which)));
        press(Qt::Key_Return);
        EXPECT_EQ(topPage(), place) << nameOf(which);
        router().pop();
        ASSERT_TRUE(waitUntil([&] { return router().topPage() == screen(); }));
    }
}

TEST_F(DashboardScreenTest, OneCardAtMostIsHighlightedByFocusOrPointer) {
    open();
    // Collects the index of every highlighted card, in card order. A valid state has zero entries
    // or one.
    const auto highlighted = [&] {
        std::vector<int> on;
        for (Control c : {Control::LiveTv, Control::Movies, Control::Series, Control::History}) {
            auto* card = static_cast<CategoryCard*>(control(c));
            if (card->isHighlighted()) on.push_back(card->index());
        }
        return on;
    };
    // On open Live TV holds both the focus and the highlight, so one Right press moves both to
    // Movies (index 1).
    EXPECT_EQ(highlighted(), std::vector<int>{0});
    press(Qt::Key_Right);
    EXPECT_EQ(highlighted(), std::vector<int>{1}) << "the highlight moves with the focus";

    QWidget* series = control(Control::Series);
    // Hovering Series takes the highlight away from the focused Movies card without moving the
    // focus.
    QTest::mouseMove(series, series->rect().center());
    ASSERT_TRUE(waitUntil([&] { return highlighted() == std::vector<int>{2}; }))
        << "hovering a second card moves the highlight there";
    // A point near the screen's corner lies off every card. Once the pointer rests there, no card
    // is highlighted, even though Movies still has the focus.
    QTest::mouseMove(screen(), QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return highlighted().empty(); }))
        << "leaving it clears the highlight";
    EXPECT_EQ(focused(), control(Control::Movies)) << "the focus stayed";
    // A key move makes the highlight follow the focus again: Left from Movies reaches Live TV,
    // index 0.
    press(Qt::Key_Left);
    EXPECT_EQ(highlighted(), std::vector<int>{0});
}

TEST_F(DashboardScreenTest, LabelShowsTheActivePlaylistOrTheStoredName) {
    // The name is stored before open, so the label reads it when the screen is first built.
    kit::storage::Preferences::instance().setString("playlist_name", "Stored name");
    open();
    auto* label = static_cast<PlaylistHeaderLabel*>(control(Control::PlaylistLabel));
    EXPECT_EQ(label->text(), "Welcome | Stored name") << "no saved playlist";
    EXPECT_EQ(label->badge(), std::nullopt);
    EXPECT_EQ(screen()->titleText(), "TAVRIN IPTV PLAYER");
    // The fixture's clock reads 20:15. It is shown in the default locale's short form.
    EXPECT_EQ(screen()->timeText(), shortTimeOfDay(QLocale(), QTime(20, 15)));

    // The active account's own name, trimmed, with its kind.
    const Account named = savePanelAccount(QStringLiteral("  Family  "));
    // Making the new account active replaces the stored preference name with the account's own
    // name. The surrounding spaces of "  Family  " are trimmed.
    runTask(container->read(savedPlaylistsProvider.notifier())->switchPlaylist(named.playlistId()));
    ASSERT_TRUE(waitUntil([&] { return label->text() == "Welcome | Family"; }));
    EXPECT_EQ(label->badge(), QStringLiteral("Xtream"));
}

// Each expected text holds only hour and minute, even though the time carries 42 s and 512 ms.
TEST(HomeTimeOfDay, HourAndMinuteInTheLocalesShortFormWithoutSeconds) {
    const struct {
        const char* locale;
        const char* shown;
    } cases[] = {
        {"C", "20:15"},          // its short form carries seconds
        {"en_US", "8:15 PM"},    {"de_DE", "20:15"}, {"fi_FI", "20.15"},
        {"ko_KR", "오후 8:15"}, {"bg_BG", "20:15 ч."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortTimeOfDay(QLocale(QString::fromLatin1(c.locale)), QTime(20, 15, 42, 512)),
                  QString::fromUtf8(c.shown))
            << c.locale;
    }
}

// Sets the default locale to C for each test, so the clock text is the 24-hour "06:31" form
// compared below. TearDown restores the system locale before the base fixture tears down.
class HomeClock : public DashboardScreenTest {
protected:
    void SetUp() override {
        DashboardScreenTest::SetUp();
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        DashboardScreenTest::TearDown();
    }
};

TEST_F(HomeClock, FollowsEveryMinuteWhileShownAndIsReadAgainOnReturn) {
    // The clock starts 200 ms before the minute turns, so the first reading is 06:31.
    now = QDateTime(QDate(2025, 3, 5), QTime(6, 31, 59, 800));
    open();
    EXPECT_EQ(screen()->timeText(), "06:31");
    // The minute turns; the screen's timer comes due at once.
    now = QDateTime(QDate(2025, 3, 5), QTime(6, 32, 0, 10));
    // With now already past 06:32:00, the screen's next tick must show 06:32 within waitUntil's
    // polling.
    EXPECT_TRUE(waitUntil([&] { return screen()->timeText() == "06:32"; }))
        << screen()->timeText().toStdString();

    // Under another page the clock rests; back home it is right at once.
    control(Control::History)->setFocus();
    ASSERT_TRUE(focusIs(control(Control::History)));
    press(Qt::Key_Return);
    ASSERT_EQ(topPage(), "/history");
    // The clock jumps 22 minutes while History is on top. The text must then be correct as soon as
    // the screen is back, without waiting for a tick.
    now = QDateTime(QDate(2025, 3, 5), QTime(6, 54, 30));
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return router().topPage() == screen(); }));
    EXPECT_EQ(screen()->timeText(), "06:54");
}

TEST_F(DashboardScreenTest, ClosingTheSelectionScreenReloadsTheShownName) {
    kit::storage::Preferences::instance().setString("playlist_name", "Before");
    open();
    auto* label = static_cast<PlaylistHeaderLabel*>(control(Control::PlaylistLabel));
    EXPECT_EQ(label->text(), "Welcome | Before");
    control(Control::PlaylistLabel)->setFocus();
    ASSERT_TRUE(focusIs(control(Control::PlaylistLabel)));
    press(Qt::Key_Return);
    ASSERT_EQ(topPage(), "/playlists");
    // Every reload stores "no active playlist", which drops the name. The
    // selection screen starts with a reload, then a portal import and one more
    // reload. Database reads answer in order, so once these two have, the
    // screen's import is running; a second import joins it, and its own reload
    // comes after the screen's.
    runTask(isar->getAllPlaylists());
    runTask(isar->getActivePlaylistId());
    // When this joined import returns, the screen's own reloads have already cleared the stored
    // name.
    runTask(container->read(savedPlaylistsProvider.notifier())->syncRemotePlaylists());
    ASSERT_FALSE(kit::storage::Preferences::instance().containsKey("playlist_name"));
    // The new name is stored after those reloads and before the pop. This shows that leaving the
    // selection screen makes the label read the preference again.
    kit::storage::Preferences::instance().setString("playlist_name", "After");
    router().pop();
    EXPECT_TRUE(waitUntil([&] { return label->text() == "Welcome | After"; }));
}

TEST_F(DashboardScreenTest, ManualSyncReplacesTheCatalogueTheBrowsersShow) {
    // The panel routes and an account are in place before open. The first fetch of category "1"
    // returns only "One".
    routeCatalogue();
    savePanelAccount();
    open();
    // A browser has shown the category before.
    EXPECT_EQ(texts(runTask(container->read(liveStreamsByCategoryProvider("1").future()))),
              std::vector<QString>{"One"});
    *liveStreams = R"([{"stream_id":101,"name":"One","category_id":"1"},
                       {"stream_id":103,"name":"Three","category_id":"1"}])";

    control(Control::Sync)->setFocus();
    ASSERT_TRUE(focusIs(control(Control::Sync)));
    press(Qt::Key_Return);
    // isDownloading is already true when press returns, and the overlay is visible until the
    // success snack.
    EXPECT_TRUE(screen()->isDownloading());
    auto* overlay = screen()->findChild<QWidget*>("syncOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    ASSERT_TRUE(waitForSnack("Playlist Synced Successfully!"));
    EXPECT_FALSE(screen()->isDownloading());
    EXPECT_FALSE(overlay->isVisible());

    // Category "1" now yields both streams. The sync has discarded the provider's earlier answer
    // instead of serving it again.
    EXPECT_EQ(texts(runTask(container->read(liveStreamsByCategoryProvider("1").future()))),
              (std::vector<QString>{"One", "Three"}))
        << "the category's items are fetched again";
    EXPECT_EQ(runTask(isar->getAllChannels()).size(), 2) << "the stored catalogue";
}

TEST_F(DashboardScreenTest, AFailingPanelShowsTheRedMessageAndKeepsTheCatalogue) {
    routeCatalogue();
    savePanelAccount();
    open();
    control(Control::Sync)->setFocus();
    ASSERT_TRUE(focusIs(control(Control::Sync)));
    press(Qt::Key_Return);
    // A first sync succeeds, so the failing run has a stored catalogue to keep.
    ASSERT_TRUE(waitForSnack("Playlist Synced Successfully!"));
    EXPECT_EQ(texts(runTask(container->read(liveStreamsByCategoryProvider("1").future()))),
              std::vector<QString>{"One"});

    // From here the categories answer 500 and the streams would give "Four". Seeing "Four"
    // anywhere would mean the failed run replaced data.
    panel.route("/player_api.php", "get_live_categories", FakePanel::status(500));
    *liveStreams = R"([{"stream_id":104,"name":"Four","category_id":"1"}])";
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !screen()->isDownloading(); }, 10000));
    QString error;
    // Scans every snack text for one that starts with "Error: " and was shown with options. The
    // last such text is kept for the checks below.
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& text : snackTexts()) {
            if (text.startsWith("Error: ") && shownSnackOptions(text)) error = text;
        }
        return !error.isEmpty();
    }, 10000)) << snackTexts().join(" / ").toStdString();
    // The error stays 5000 ms and uses the red accent.
    EXPECT_EQ(shownSnackOptions(error)->durationMs, 5000);
    EXPECT_EQ(shownSnackOptions(error)->accent, kit::ui::SnackBarAccent::Red);
    EXPECT_FALSE(error.contains("Synced"));

    EXPECT_EQ(texts(runTask(isar->getAllChannels())), std::vector<QString>{"One"})
        << "the stored catalogue is kept";
    EXPECT_EQ(texts(runTask(container->read(liveStreamsByCategoryProvider("1").future()))),
              std::vector<QString>{"One"})
        << "the browsers keep what they showed";
}

// A run that kept the stored series says so in the language shown, never
// with the text of a full refresh.
TEST_F(DashboardScreenTest, ASyncThatKeptTheSeriesSaysSoInEitherLanguage) {
    // Only get_series fails, so the live part of the catalogue still syncs and one channel is
    // stored.
    routeCatalogue();
    panel.route("/player_api.php", "get_series", FakePanel::status(500));
    savePanelAccount();
    open();
    control(Control::Sync)->setFocus();
    ASSERT_TRUE(focusIs(control(Control::Sync)));
    const std::pair<QString, QString> languages[] = {
        {"en",
         "Playlist synced, but the series list could not be refreshed: the previous series "
         "were kept."},
        {"fr", QString::fromUtf8("Playlist synchronisée, mais la liste des séries n'a pas pu être "
                                 "actualisée : les séries précédentes ont été conservées.")},
    };
    for (const auto& [language, text] : languages) {
        SCOPED_TRACE(language.toStdString());
        // toggleLanguage flips the language. Comparing first means the loop shows English, then
        // French, and never flips back.
        if (container->read(languageProvider) != language) {
            runTask(container->read(languageProvider.notifier())->toggleLanguage());
        }
        press(Qt::Key_Return);
        ASSERT_TRUE(waitForSnack(text)) << snackTexts().join(" / ").toStdString();
        // Each run must end before the next press, because a press during the overlay starts
        // nothing.
        ASSERT_TRUE(waitUntil([&] { return !screen()->isDownloading(); }));
    }
    EXPECT_FALSE(snackTexts().contains("Playlist Synced Successfully!"));
    EXPECT_EQ(runTask(isar->getAllChannels()).size(), 1) << "the fresh live channel";
}

TEST_F(DashboardScreenTest, SyncDoesNothingWhileTheOverlayShows) {
    routeCatalogue();
    // heldBack keeps the categories reply pending until panel.release(), so the sync is still
    // running when the second Return and the click arrive.
    panel.route("/player_api.php", "get_live_categories",
                FakePanel::json(R"([{"category_id":"1","category_name":"News"}])").heldBack());
    savePanelAccount();
    open();
    control(Control::Sync)->setFocus();
    ASSERT_TRUE(focusIs(control(Control::Sync)));
    press(Qt::Key_Return);
    ASSERT_TRUE(screen()->isDownloading());
    EXPECT_TRUE(press(Qt::Key_Return)) << "consumed";
    QTest::mouseClick(control(Control::Sync), Qt::LeftButton);
    panel.release();
    ASSERT_TRUE(waitForSnack("Playlist Synced Successfully!"));
    ASSERT_TRUE(waitUntil([&] { return !screen()->isDownloading(); }));
    // A single categories request and a single success snack prove that neither the extra key nor
    // the click began another sync.
    EXPECT_EQ(panel.requests("/player_api.php", "get_live_categories").size(), 1u);
    EXPECT_EQ(snackTexts().count("Playlist Synced Successfully!"), 1);
}

TEST_F(DashboardScreenTest, BackRequestsMoreThanTwoSecondsApartShowTheMessageAgain) {
    open();
    // The first back request shows the two-second message and the screen refuses the pop.
    router().back();
    ASSERT_TRUE(waitUntil([&] { return shownSnackOptions("Press Back again to exit").has_value(); }));
    EXPECT_EQ(shownSnackOptions("Press Back again to exit")->durationMs, 2000);
    EXPECT_EQ(router().topPage(), screen()) << "the page refuses the pop";

    // 2001 ms is past the window, so the second request counts as a first one again: the message
    // appears a second time and the page stays.
    now = now.addMSecs(2001);
    router().back();
    ASSERT_TRUE(waitUntil([&] { return snackTexts().count("Press Back again to exit") == 2; }))
        << "a pause of a little over 2 s starts again";
    // Flushes pending events, so a pop scheduled by the second request would already have happened
    // before the check.
    QApplication::processEvents();
    EXPECT_EQ(router().topPage(), screen());
}

namespace {

// One run of the home screen in a process of its own, ended by two back
// requests gapMs apart on the screen's clock.
struct ExitRun : DashboardFixture {
    // An empty TestBody makes the fixture constructible outside a TEST_F. backTwice calls SetUp
    // itself because the test framework does not do so for this instance.
    void TestBody() override {}
    // Never returns: std::exit ends the child with 0 only when exec returns 0, and with 3
    // otherwise.
    [[noreturn]] void backTwice(int gapMs) {
        SetUp();
        open();
        router().back();
        now = now.addMSecs(gapMs);
        router().back();
        // The event loop ends with the status the application asked for.
        std::exit(QApplication::exec() == 0 ? 0 : 3);
    }
};

}  // namespace

TEST(DashboardExit, TwoBackRequestsWithinTwoSecondsEndTheProcessWithStatusZero) {
    // The "threadsafe" style runs the child by re-executing the test binary rather than forking
    // the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both gaps must end the process. Together with the 2001 ms case above, this puts 2000 ms
    // inside the window.
    for (const int gapMs : {0, 2000}) {
        EXPECT_EXIT(ExitRun().backTwice(gapMs), ::testing::ExitedWithCode(0), "")
            << "gap " << gapMs << " ms";
    }
}
