/*
 * Drives the playlist selection screen through SelectionFixture. Each test saves accounts straight
 * into the store, opens the screen, then moves the focus and presses keys to check add mode,
 * refreshes, portal imports, deletes, opening a playlist, translated texts and arrow navigation.
 * Playlists and portal replies come from FakePanel servers. A route marked heldBack keeps its
 * reply pending until release(), so a test can look at the screen while the work is still in
 * flight. Results that arrive later are awaited with waitUntil and waitForSnack rather than fixed
 * sleeps.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <future>

#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/screens/playlist_selection/delete_confirmation_dialog.h"
#include "app/widgets/dialog_button.h"
#include "tests/support/run_task.h"
#include "kit/storage/preferences.h"
#include "kit/ui/focus.h"
#include "kit/ui/snack_bar.h"
#include "tests/support/app/selection_fixture.h"

using namespace std::chrono_literals;
using kit::testing::runTask;
using kit::testing::waitUntil;
using playlist_selection::DeleteConfirmationDialog;
using playlist_selection::FocusableActionButton;
using playlist_selection::SavedPlaylistTile;
using tavrin::testing::FakePanel;

namespace {

// A one-entry M3U body in the group "News". A refresh that fetches it stores exactly one channel,
// which OnlyOneRefreshRunsAtATime checks through getAllChannels.
const std::string kList = "#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\nhttp://s/1.ts\n";

// Adds helpers for M3U accounts, focus stops and key activation to the shared fixture. It also
// adds a second fake server, lists, that serves playlist files apart from the portal.
class SelectionScreen : public SelectionFixture {
protected:
    // Saves an M3U-URL account through isar and blocks on runTask until the store answers. The
    // returned account carries the ids that tileOf and the assertions use. active is passed to
    // saveAccount unchanged.
    Account saveM3uAccount(const QString& name, const QString& url, bool active = false) {
        Account a;
        a.name = name;
        a.loginType = PlaylistKind::M3uUrl;
        a.m3uUrl = url;
        return runTask(isar->saveAccount(a, active));
    }

    // Looks up a focus stop by its label on the current screen. qobject_cast yields nullptr when
    // the stop is missing or is not a FocusableActionButton, and activate then fails on it.
    FocusableActionButton* stop(const char* label) const {
        return qobject_cast<FocusableActionButton*>(kit::ui::findFocusStop(screen(), label));
    }

    // Gives the control the focus and presses Enter on it.
    void activate(QWidget* control) {
        // A failed ASSERT inside this void helper only returns from the helper; the calling test
        // carries on after it.
        ASSERT_NE(control, nullptr);
        control->setFocus();
        // The focus must really have landed on the control before Return is pressed, since press()
        // goes to whichever widget holds the focus.
        ASSERT_TRUE(focusIs(control));
        press(Qt::Key_Return);
    }

    // A one-item JSON array of portal playlists. It is handed to portalOffers as is, and it is
    // also wrapped into a full success reply for a custom portal route.
    std::string portalOffer(const char* id, const char* name) const {
        return std::string(R"([{"id":")") + id + R"(","playlist_name":")" + name +
               R"(","server_url":"http://portal.example","username":"u","password":"pw"}])";
    }

    // Serves the M3U files that refreshes and opens fetch. Routes are set per test, and held-back
    // ones wait for release().
    FakePanel lists;
};

}  // namespace

// The identity comes from values the fixture stores. NoFocus on the badge keeps arrow navigation
// from ever stopping on it.
TEST_F(SelectionScreen, BadgeShowsTheDeviceIdentity) {
    open();
    // The identity is loaded asynchronously, so the test polls until the MAC has appeared before
    // checking the key.
    ASSERT_TRUE(waitUntil([&] { return screen()->virtualMac() == "02:11:22:33:44:55"; }));
    EXPECT_EQ(screen()->deviceKey(), "123456");
    auto* badge = screen()->findChild<QWidget*>("deviceBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->focusPolicy(), Qt::NoFocus);
}

TEST_F(SelectionScreen, AddModeComesAndGoesByButtonsAndBackRequests) {
    saveXtreamAccount("One");
    saveXtreamAccount("Two");
    open("/dashboard");
    // The page is pushed on top of /dashboard so that a back request from the saved view has a
    // page to return to (checked at the end).
    router().push("/playlists");
    // Polls until screen() is non-null as well, since the pushed page may not exist yet when push
    // returns.
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->showsSavedView(); }));
    EXPECT_EQ(screen()->topLeftButton()->label(), "Back to Dashboard");

    activate(stop("add_new_playlist_button"));
    EXPECT_TRUE(screen()->isAddMode());
    EXPECT_FALSE(screen()->showsSavedView());
    // In add mode the top-left button names the saved view with its count: two saved accounts give
    // "(2)".
    EXPECT_EQ(screen()->topLeftButton()->label(), "Saved Playlists (2)");
    EXPECT_EQ(screen()->addViewSubtitle(), "Add another playlist to your collection");
    EXPECT_TRUE(focusIs(kit::ui::findFocusStop(screen(), "xtream_card")));

    // A back request returns to the saved view; the page stays.
    QWidget* page = screen();
    // In add mode the screen takes the back request itself. The router keeps the same top page,
    // and only the view switches back.
    router().back();
    EXPECT_EQ(router().topPage(), page);
    EXPECT_FALSE(screen()->isAddMode());
    EXPECT_TRUE(screen()->showsSavedView());
    // Leaving add mode puts the focus on the first tile's Refresh button.
    EXPECT_TRUE(focusIs(screen()->tiles().first()->refreshButton()));

    // The top-left button does the same.
    activate(stop("add_new_playlist_button"));
    ASSERT_TRUE(screen()->isAddMode());
    activate(screen()->topLeftButton());
    EXPECT_FALSE(screen()->isAddMode());

    // In the saved view a back request pops the page as usual.
    router().back();
    // With add mode off, the back request is no longer taken by the screen, and the router pops to
    // the page underneath.
    EXPECT_EQ(router().location(), "/dashboard");
}

// Checks that a manual refresh during the start-up portal import joins that run instead of asking
// the portal again. It also checks that the run's success leaves add mode.
TEST_F(SelectionScreen, AManualPortalRefreshRunsOnceAndLeavesAddModeWhenItAdds) {
    saveXtreamAccount("Mine");
    // The portal answers only once the test lets it, so the start-up import
    // is still running when the manual refresh starts and shares it.
    portalOffers(portalOffer("p1", "From portal"));
    // A promise gates the portal's reply. The handler blocks until set_value() is called, or for
    // at most 20 seconds.
    std::promise<void> answer;
    // A shared_future is copyable, so it can be captured by value in the route handler while the
    // promise stays with the test.
    const std::shared_future<void> answered = answer.get_future().share();
    const std::string offer =
        R"({"success":true,"playlists":)" + portalOffer("p1", "From portal") + "}";
    portal.route(kPortalPath, FakePanel::kAnyAction, [answered, offer](const FakePanel::Request&) {
        // Runs on the fake server's side. It holds the HTTP reply back until the test calls
        // answer.set_value().
        answered.wait_for(20s);
        return FakePanel::json(offer);
    });
    open(QStringLiteral("/"), QSize(1280, 720), Settled::ListShown);
    // Exactly one request means the start-up import has reached the portal and is now blocked in
    // the handler.
    ASSERT_TRUE(waitUntil([&] { return portal.requests().size() == 1; }))
        << "the start-up import has asked the portal";
    FocusableActionButton* refresh = stop("header_refresh_button");
    activate(refresh);
    EXPECT_TRUE(screen()->isPortalSyncing());
    // While a sync runs, the header refresh button shows the hourglass icon. It goes back to
    // Refresh at the end.
    EXPECT_EQ(refresh->icon(), kit::ui::Icon::HourglassEmpty);
    press(Qt::Key_Return);  // a second start is dropped

    // Enters add mode before releasing the reply, so the test can see that an import which adds
    // playlists switches back to the saved view.
    activate(stop("add_new_playlist_button"));
    ASSERT_TRUE(screen()->isAddMode());
    answer.set_value();
    ASSERT_TRUE(waitForSnack("1 new playlist(s) synced from portal!"));
    EXPECT_FALSE(screen()->isPortalSyncing());
    EXPECT_FALSE(screen()->isAddMode());
    EXPECT_TRUE(screen()->showsSavedView());
    EXPECT_EQ(refresh->icon(), kit::ui::Icon::Refresh);
    // Still one request: the manual refresh shared the blocked start-up run.
    EXPECT_EQ(portal.requests().size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return screen()->tiles().size() == 2; }));
    // The count shows the success snack appeared once, although both the start-up import and the
    // manual refresh waited on the same run.
    EXPECT_EQ(snackTexts().count("1 new playlist(s) synced from portal!"), 1);
}

// With nothing saved, the screen opens in the add view, and its top-left button is the portal
// refresh. An empty offer reports "up to date" and leaves the add view in place.
TEST_F(SelectionScreen, APortalRefreshThatAddsNothingReportsUpToDate) {
    open();
    ASSERT_FALSE(screen()->showsSavedView());
    EXPECT_EQ(screen()->addViewSubtitle(), "Choose how you want to add your playlist");
    portalOffers("[]");
    FocusableActionButton* topLeft = screen()->topLeftButton();
    EXPECT_EQ(topLeft->objectName(), "refresh_playlists_button");
    activate(topLeft);
    ASSERT_TRUE(waitForSnack("Playlists are up to date"));
    EXPECT_FALSE(screen()->showsSavedView());
    EXPECT_FALSE(screen()->isPortalSyncing());
}

TEST_F(SelectionScreen, OnlyOneRefreshRunsAtATime) {
    // a.m3u answers only after lists.release(); b.m3u answers at once. If b were ever fetched it
    // would therefore complete, and the request count at the end would show it.
    lists.route("/a.m3u", FakePanel::text(kList).heldBack());
    lists.route("/b.m3u", FakePanel::text(kList));
    const Account a = saveM3uAccount("Alpha", lists.url() + "/a.m3u", true);
    const Account b = saveM3uAccount("Beta", lists.url() + "/b.m3u");
    runTask(isar->setActivePlaylistId(a.playlistId()));
    open();
    SavedPlaylistTile* first = tileOf(a.playlistId());
    SavedPlaylistTile* second = tileOf(b.playlistId());
    ASSERT_TRUE(first && second);

    activate(first->refreshButton());
    EXPECT_EQ(screen()->refreshingPlaylistId(), a.playlistId());
    EXPECT_TRUE(first->refreshButton()->isSpinning());
    // Return on the still-focused, spinning button must not start a second refresh of the same
    // playlist.
    press(Qt::Key_Return);  // the spinning button again
    activate(second->refreshButton());
    // While Alpha refreshes, Beta's refresh is refused. refreshingPlaylistId stays on Alpha and
    // Beta's button does not spin.
    EXPECT_EQ(screen()->refreshingPlaylistId(), a.playlistId());
    EXPECT_FALSE(second->refreshButton()->isSpinning());

    lists.release();
    ASSERT_TRUE(waitForSnack("Playlist \"Alpha\" refreshed successfully!"));
    EXPECT_FALSE(screen()->refreshingPlaylistId().has_value());
    EXPECT_FALSE(first->refreshButton()->isSpinning());
    int listRequests = 0;
    // Counts the requests for either list path. Exactly one (Alpha's) shows Beta was never
    // fetched, not merely ignored on arrival.
    for (const auto& r : lists.requests()) listRequests += r.path == "/a.m3u" || r.path == "/b.m3u";
    EXPECT_EQ(listRequests, 1) << "the second tile's refresh never started";
    // kList holds one entry, so a completed refresh stores one channel.
    EXPECT_EQ(runTask(isar->getAllChannels(a.playlistId())).size(), 1);
}

TEST_F(SelectionScreen, AFailedRefreshIsReportedOnRed) {
    // The server answers status 500 with the body "gone". Both end up in the snack text after the
    // "Exception: Server Error 500:" prefix.
    lists.route("/a.m3u", FakePanel::text("gone", "text/plain", 500));
    const Account a = saveM3uAccount("", lists.url() + "/a.m3u", true);
    open();
    activate(screen()->tiles().first()->refreshButton());
    const QString expected = "Failed to refresh playlist: Exception: Server Error 500: gone";
    ASSERT_TRUE(waitForSnack(expected));
    // The snack's options are polled separately from its text before the accent is checked.
    ASSERT_TRUE(waitUntil([&] { return shownSnackOptions(expected).has_value(); }));
    EXPECT_EQ(shownSnackOptions(expected)->accent, kit::ui::SnackBarAccent::RedAccent);
    EXPECT_FALSE(screen()->refreshingPlaylistId().has_value());
}

// Deletes a playlist while its refresh is held on the server. The refresh must then fail instead
// of storing channels or putting the playlist back.
TEST_F(SelectionScreen, APlaylistDeletedWhileItRefreshesDoesNotComeBack) {
    lists.route("/a.m3u", FakePanel::text(kList).heldBack());
    const Account a = saveM3uAccount("Alpha", lists.url() + "/a.m3u", true);
    const Account b = saveM3uAccount("Beta", lists.url() + "/b.m3u");
    open();
    SavedPlaylistTile* alpha = tileOf(a.playlistId());
    ASSERT_NE(alpha, nullptr);
    activate(alpha->refreshButton());
    // Waits until the fetch has reached the server, so the delete really happens in the middle of
    // the refresh.
    ASSERT_TRUE(waitUntil([&] { return lists.requests("/a.m3u").size() == 1; }));

    activate(alpha->deleteButton());
    DeleteConfirmationDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog<DeleteConfirmationDialog>()); }));
    activate(dialog->deleteButton());
    ASSERT_TRUE(waitForSnack("Deleted \"Alpha\""));
    // Released only after the delete has finished, so the refresh's reply arrives for a playlist
    // that no longer exists.
    lists.release();

    ASSERT_TRUE(waitForSnack("Failed to refresh playlist: Exception: The playlist was deleted "
                             "while it was being refreshed."));
    // No success snack may ever appear for the deleted playlist.
    for (const QString& text : snackTexts()) EXPECT_FALSE(text.contains("refreshed successfully"));
    const QList<Account> stored = storedPlaylists();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, b.id);
    // No channels were written under the deleted playlist's id after the late reply.
    EXPECT_TRUE(runTask(isar->getAllChannels(a.playlistId())).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return screen()->tiles().size() == 1; }));
    EXPECT_EQ(screen()->tiles().first()->data().account.id, b.id);
}

TEST_F(SelectionScreen, DeleteAnsweredOtherwiseThanYesChangesNothing) {
    // The name looks like a placeholder. The expected message shows that it is inserted verbatim
    // and left unexpanded.
    saveXtreamAccount("{name} and friends");
    open();
    const QList<Account> before = storedPlaylists();
    enum class Answer { EnterAtOnce, Escape, ClickOutside };
    // Each non-Yes answer runs in turn against the same saved playlist. Every pass must leave the
    // store as it was and show no snack.
    for (Answer answer : {Answer::EnterAtOnce, Answer::Escape, Answer::ClickOutside}) {
        // Labels any failure with the answer's enum index, so a failing pass can be told apart.
        SCOPED_TRACE(int(answer));
        activate(screen()->tiles().first()->deleteButton());
        DeleteConfirmationDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog<DeleteConfirmationDialog>()); }));
        EXPECT_EQ(dialog->message(),
                  "Are you sure you want to delete \"{name} and friends\"? Its saved favorites and "
                  "watch history will also be removed.");
        switch (answer) {
            case Answer::EnterAtOnce:
                // The dialog starts with the focus on Cancel, so an immediate Enter means Cancel.
                ASSERT_TRUE(focusIs(dialog->cancelButton())) << "the focus starts on Cancel";
                press(Qt::Key_Return);
                break;
            case Answer::Escape:
                press(Qt::Key_Escape);
                break;
            case Answer::ClickOutside:
                // Clicks near the top-left corner of the dialog's parent widget, away from the
                // dialog box.
                QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
                break;
        }
        ASSERT_TRUE(waitUntil([&] { return !openDialog<DeleteConfirmationDialog>(); }));
        // Waits for every background task. A delete that had started anyway would finish before
        // the store and isBusy are checked.
        ASSERT_TRUE(kit::testing::waitForTasks()) << "the delete has ended";
        EXPECT_FALSE(screen()->isBusy());
        EXPECT_EQ(storedPlaylists(), before);
        EXPECT_TRUE(snackTexts().isEmpty());
    }
}

TEST_F(SelectionScreen, DeletingOneOfTwoKeepsTheListAndTheKeysWorking) {
    const Account one = saveXtreamAccount("One");
    const Account two = saveXtreamAccount("Two");
    open();
    // The first tile is Two, so the delete removes the tile that holds the focus. The last check
    // shows where the focus goes next.
    ASSERT_EQ(screen()->tiles().first()->data().account.playlistId(), two.playlistId());
    activate(screen()->tiles().first()->deleteButton());
    DeleteConfirmationDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog<DeleteConfirmationDialog>()); }));
    activate(dialog->deleteButton());
    ASSERT_TRUE(waitForSnack("Deleted \"Two\""));
    ASSERT_TRUE(waitUntil([&] { return screen()->tiles().size() == 1; }));
    EXPECT_TRUE(screen()->showsSavedView());
    // With Two gone, One becomes the active playlist in the preference file as well as on its
    // tile.
    EXPECT_EQ(preferenceFile().value("active_playlist_id").toString(), one.playlistId());
    EXPECT_TRUE(screen()->tiles().first()->data().isActive);
    // The focus, gone with the deleted tile, lands on the remaining one.
    EXPECT_TRUE(focusIs(screen()->tiles().first()->refreshButton()));
}

// Opening a non-active playlist makes it active in the preference file and in
// activePlaylistIdProvider, then navigates to /dashboard.
TEST_F(SelectionScreen, OpenSwitchesAndGoesHome) {
    const Account one = saveXtreamAccount("One");
    saveXtreamAccount("Two");
    open();
    SavedPlaylistTile* tile = tileOf(one.playlistId());
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(tile->openButton(), nullptr);
    // The focus starts on the first tile's Refresh button, not on the tile being opened.
    EXPECT_TRUE(focusIs(screen()->tiles().first()->refreshButton()));
    activate(tile->openButton());
    ASSERT_TRUE(waitUntil([&] { return router().location() == "/dashboard"; }));
    EXPECT_EQ(preferenceFile().value("active_playlist_id").toString(), one.playlistId());
    EXPECT_EQ(preferenceFile().value("playlist_name").toString(), "One");
    EXPECT_EQ(container->read(activePlaylistIdProvider), one.playlistId());
}

// Leaves the screen while an open is still fetching. The open must still finish storing, but it
// must not navigate or show a snack on a screen that is gone.
TEST_F(SelectionScreen, LeavingWhileAnOpenRunsShowsNothingAfterwards) {
    // Opening a remote list without channels fetches it first.
    lists.route("/slow.m3u", FakePanel::text(kList).heldBack());
    const Account slow = saveM3uAccount("Slow", lists.url() + "/slow.m3u");
    saveXtreamAccount("Other");
    open();
    activate(tileOf(slow.playlistId())->openButton());
    EXPECT_TRUE(screen()->isBusy());
    // Leaving happens while the screen reports busy, before the list has even been requested.
    router().go("/login");
    // Releasing before the request arrives would let it through unheld, so the test waits for the
    // request first.
    ASSERT_TRUE(waitUntil([&] { return !lists.requests().empty(); }));
    lists.release();
    ASSERT_TRUE(
        waitUntil([&] { return container->read(activePlaylistIdProvider) == slow.playlistId(); }));
    ASSERT_TRUE(kit::testing::waitForTasks()) << "the open has ended";
    EXPECT_EQ(router().location(), "/login") << "no navigation after leaving";
    EXPECT_TRUE(snackTexts().isEmpty());
    // One stored channel (from kList) shows that the open finished its work after the screen was
    // left.
    EXPECT_EQ(runTask(isar->getAllChannels(slow.playlistId())).size(), 1) << "the open completed";
}

// The title is split at its space into a white and a cyan part. "SAVED PLAYLISTS" gives "SAVED "
// and "PLAYLISTS"; after the toggle, French gives "PLAYLISTS " and "ENREGISTRÉES".
TEST_F(SelectionScreen, TextsFollowTheLanguage) {
    saveXtreamAccount("Mine");
    open();
    EXPECT_EQ(screen()->titleWhitePart(), "SAVED ");
    EXPECT_EQ(screen()->titleCyanPart(), "PLAYLISTS");
    runTask(container->read(languageProvider.notifier())->toggleLanguage());
    ASSERT_TRUE(waitUntil([&] { return screen()->titleCyanPart() == "ENREGISTRÉES"; }));
    EXPECT_EQ(screen()->titleWhitePart(), "PLAYLISTS ");
    EXPECT_EQ(stop("header_refresh_button")->label(), "Actualiser les playlists");
    // The only saved playlist's tile has no Open button, as the active tile has none (see
    // TileKeysAndPointer).
    EXPECT_EQ(screen()->tiles().first()->openButton(), nullptr);
}

TEST_F(SelectionScreen, ATitleWithoutASpaceIsWhiteWithATrailingSpace) {
    // A language the table does not hold shows the keys.
    kit::storage::Preferences::instance().setString("app_lang", "de");
    saveXtreamAccount("Mine");
    open();
    ASSERT_TRUE(waitUntil([&] { return screen()->titleWhitePart() == "saved_playlists "; }));
    EXPECT_EQ(screen()->titleCyanPart(), "");
}

TEST_F(SelectionScreen, TileKeysAndPointer) {
    lists.route("/one.m3u", FakePanel::text(kList).heldBack());
    const Account one = saveM3uAccount("One", lists.url() + "/one.m3u");
    saveXtreamAccount("Two");
    open();
    SavedPlaylistTile* active = screen()->tiles().first();
    SavedPlaylistTile* other = tileOf(one.playlistId());
    // The first tile is the active one, and the active tile offers no Open button.
    EXPECT_EQ(active->openButton(), nullptr) << "the active tile has no Open button";

    // Delete hovered: the button lights, the tile does not; Open hovered: both.
    other->refreshButton()->setFocus();  // the focus elsewhere first
    active->refreshButton()->setFocus();
    ASSERT_TRUE(focusIs(active->refreshButton()));
    // Hovering Delete highlights only that button. Hovering Open highlights the whole tile, as the
    // next wait shows.
    QTest::mouseMove(other->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return other->deleteButton()->isHighlighted(); }));
    EXPECT_FALSE(other->isHighlighted());
    QTest::mouseMove(other->openButton());
    ASSERT_TRUE(waitUntil([&] { return other->isHighlighted(); }));

    // A key-up or a repeat alone does nothing; Space and Numpad Enter refresh.
    other->refreshButton()->setFocus();
    ASSERT_TRUE(focusIs(other->refreshButton()));
    // A key release and an auto-repeated press are each sent straight to the button. Neither may
    // start a refresh.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(other->refreshButton(), &up);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(other->refreshButton(), &repeat);
    EXPECT_FALSE(screen()->refreshingPlaylistId().has_value());
    press(Qt::Key_Space);
    EXPECT_EQ(screen()->refreshingPlaylistId(), one.playlistId());
    lists.release();
    // Waits up to 10 seconds, because the refresh has to fetch and store the list before it clears
    // refreshingPlaylistId.
    ASSERT_TRUE(waitUntil([&] { return !screen()->refreshingPlaylistId(); }, 10000));
    // Holds the route again, so the next refresh stays in flight long enough for
    // refreshingPlaylistId to be seen.
    lists.hold();
    // Numpad Enter is Key_Enter with KeypadModifier, which differs from the main Return key.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(screen()->refreshingPlaylistId(), one.playlistId());
    lists.release();
    ASSERT_TRUE(waitUntil([&] { return !screen()->refreshingPlaylistId(); }, 10000));

    // A click on the active tile's text block opens it.
    // (Sent where the pointer is: the widget under it that takes the pointer.)
    const QPoint onText(active->width() / 3, active->height() / 2);
    QWidget* under = active->childAt(onText);
    // QTest::mouseClick sends the event straight to the given widget with no hit-testing. The loop
    // therefore climbs past widgets marked transparent for the mouse to the one that would really
    // receive the click.
    while (under && under->testAttribute(Qt::WA_TransparentForMouseEvents))
        under = under->parentWidget();
    ASSERT_NE(under, nullptr);
    // mapFrom turns the tile-relative point into coordinates of the widget that receives the
    // click.
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(active, onText));
    ASSERT_TRUE(waitUntil([&] { return router().location() == "/dashboard"; }));
}

// Steps through a table of key and expected focus target. Each step starts where the previous one
// left the focus, beginning on the active first tile's Refresh button.
TEST_F(SelectionScreen, ArrowsReachTheNearestControlWithTwoPlaylists) {
    saveM3uAccount("One", "http://lists.example/one.m3u", true);
    saveM3uAccount("Two", "http://lists.example/two.m3u");
    open();
    ASSERT_EQ(screen()->tiles().size(), 2);
    SavedPlaylistTile* first = screen()->tiles().at(0);
    SavedPlaylistTile* second = screen()->tiles().at(1);
    ASSERT_TRUE(first->data().isActive);
    ASSERT_TRUE(focusIs(first->refreshButton()));

    QWidget* headerRefresh = stop("header_refresh_button");
    QWidget* addNew = stop("add_new_playlist_button");
    const struct {
        Qt::Key key;
        QWidget* to;
    } steps[] = {
        {Qt::Key_Up, addNew},
        {Qt::Key_Left, headerRefresh},
        // Down reaches the first tile, not the second tile's Open beneath the pill.
        {Qt::Key_Down, first->refreshButton()},
        {Qt::Key_Down, second->refreshButton()},
        {Qt::Key_Left, second->openButton()},
        // Up from the second tile's Open does not skip the first tile.
        {Qt::Key_Up, first->refreshButton()},
    };
    for (const auto& step : steps) {
        press(step.key);
        // On failure, prints the key code and the focused widget's object name, or "-" when
        // nothing has the focus.
        ASSERT_TRUE(focusIs(step.to)) << "after key " << step.key << " the focus is on "
                                      << (focused() ? focused()->objectName().toStdString() : "-");
    }
}
