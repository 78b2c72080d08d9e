/*
 * Tests the profile dialog opened from the dashboard's Profile control. It shows what
 * userInfoProvider yields: the panel's user_info for panel accounts, a fixed record for playlists
 * without a panel, or an error text. openProfile focuses the control, presses Return and polls for
 * the dialog, and settled waits until the dialog leaves its Loading view. Other cases check
 * formatTimestamp and formatDate directly, and sign-out, which deletes a playlist and resets the
 * router to "/".
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/providers/playlist_provider.h"
#include "app/providers/user_info_provider.h"
#include "app/screens/dashboard/profile_dialog.h"
#include "tests/support/run_task.h"
#include "kit/ui/focus.h"
#include "tests/app/dashboard/dashboard_fixture.h"

using dashboard::Control;
using dashboard::formatDate;
using dashboard::formatTimestamp;
using dashboard::ProfileDialog;
using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

class ProfileDialogTest : public DashboardFixture {
protected:
    // Returns null when focus cannot reach the Profile control or the dialog does not appear
    // within waitUntil's default wait.
    ProfileDialog* openProfile() {
        control(Control::Profile)->setFocus();
        if (!focusIs(control(Control::Profile))) return nullptr;
        press(Qt::Key_Return);
        ProfileDialog* dialog = nullptr;
        waitUntil([&] { return (dialog = openDialog<ProfileDialog>()) != nullptr; });
        return dialog;
    }
    // Allows 10 s, because the view leaves Loading only after the provider's request to the fake
    // panel answers.
    bool settled(ProfileDialog* dialog) {
        return waitUntil([&] { return dialog->view() != ProfileDialog::View::Loading; }, 10000);
    }
    // Stores a playlist with a name, a type normalized from kind and an M3U address, but no panel
    // credentials.
    Account saveM3u(const std::optional<QString>& name, const QString& kind) {
        Account account;
        account.name = name;
        account.loginType = Account::normalizeType(kind);
        account.m3uUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
        return runTask(isar->saveAccount(account, true));
    }
};

TEST_F(ProfileDialogTest, ShowsThePanelsUserInfoWithTheStoredPasswordOnRequest) {
    panel.route("/player_api.php", FakePanel::kNoAction,
                FakePanel::json(R"({"user_info":{"username":"alice","password":"from-server",
                                    "exp_date":"1741132800","max_connections":2}})"));
    savePanelAccount();
    open();
    ProfileDialog* dialog = openProfile();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(settled(dialog));
    ASSERT_EQ(dialog->view(), ProfileDialog::View::Data) << dialog->errorText().toStdString();
    EXPECT_EQ(dialog->titleText(), "alice");
    EXPECT_EQ(dialog->usernameText(), "alice");
    // The password stays masked as eight asterisks until it is revealed.
    EXPECT_EQ(dialog->passwordText(), "********") << "hidden until revealed";
    EXPECT_EQ(dialog->expiryText(), formatDate(QDateTime::fromSecsSinceEpoch(1741132800)));
    const auto request = panel.requests("/player_api.php", FakePanel::kNoAction).back();
    // The request carries the stored account's credentials, not the username named in the reply.
    EXPECT_EQ(request.query, "username=user&password=secret");

    // The reveal control, by keys: the arrows reach it from the close button.
    QWidget* reveal = kit::ui::findFocusStop(dialog, "reveal_password_button");
    ASSERT_NE(reveal, nullptr);
    reveal->setFocus();
    ASSERT_TRUE(focusIs(reveal));
    EXPECT_TRUE(press(Qt::Key_Return));
    // Revealing shows the stored "secret", not the "from-server" value from the reply.
    EXPECT_EQ(dialog->passwordText(), "secret") << "the stored password, not the server's";
    // Select toggles the reveal back, so the mask returns.
    press(Qt::Key_Select);
    EXPECT_EQ(dialog->passwordText(), "********");
}

TEST_F(ProfileDialogTest, RefusedOrBrokenRepliesShowTheErrorText) {
    struct Case {
        const char* name;
        FakePanel::Reply reply;
        QString error;
    };
    const Case cases[] = {
        {"refused", FakePanel::status(401), "Exception: Failed to load user info"},
        {"server error", FakePanel::status(500), "Exception: Failed to load user info"},
        {"not JSON", FakePanel::text("<html>"), "Exception: The account reply is not JSON"},
        {"no user_info", FakePanel::json(R"({"user_info":null})"),
         "Exception: The account reply holds no user information"},
    };
    savePanelAccount();
    open();
    for (const Case& c : cases) {
        // Each case reroutes the panel and opens a fresh dialog on the same screen.
        panel.route("/player_api.php", FakePanel::kNoAction, c.reply);
        ProfileDialog* dialog = openProfile();
        ASSERT_NE(dialog, nullptr) << c.name;
        // Until the new answer arrives the dialog shows the one before.
        ASSERT_TRUE(waitUntil([&] { return !container->read(userInfoProvider).isLoading(); }, 10000));
        // The provider's error is shown after the prefix "Error loading profile: ".
        const QString expected = "Error loading profile: " + c.error;
        EXPECT_TRUE(waitUntil([&] { return dialog->errorText() == expected; }))
            << c.name << ": " << dialog->errorText().toStdString();
        // Sign-out stays reachable in the error view.
        EXPECT_NE(kit::ui::findFocusStop(dialog, "sign_out_button"), nullptr);
        // Escape closes the dialog, so the next case opens a new one.
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return openDialog<ProfileDialog>() == nullptr; })) << c.name;
    }
}

TEST_F(ProfileDialogTest, PlaylistsWithoutPanelGetTheFixedAccountAndNoRequest) {
    struct Case {
        std::optional<QString> name;
        QString kind;
        QString title;
        QString password;
    };
    const Case cases[] = {
        {QStringLiteral("Family"), "m3u_url", "Family", "M3U URL"},
        {QStringLiteral("Disk"), "local_file", "Disk", "Local M3U"},
    };
    for (const Case& c : cases) {
        // The fixed record names the playlist as username and the kind as password, with exp_date
        // 2147483647, which formatTimestamp shows as "Unlimited".
        saveM3u(c.name, c.kind);
        // Invalidating makes the provider compute again for the newly saved playlist instead of
        // returning the previous case's answer.
        container->invalidate(userInfoProvider);
        runTask(container->read(savedPlaylistsProvider.notifier())->loadPlaylists());
        const UserInfo info = runTask(container->read(userInfoProvider.future()));
        EXPECT_EQ(info.value("username"), c.title) << c.kind.toStdString();
        EXPECT_EQ(info.value("password"), c.password);
        EXPECT_EQ(info.value("exp_date"), "2147483647");
        EXPECT_EQ(formatTimestamp(info.value("exp_date")), "Unlimited");
    }
    open();
    ProfileDialog* dialog = openProfile();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(settled(dialog));
    // The dialog shows "Disk", the playlist saved last.
    EXPECT_EQ(dialog->titleText(), "Disk");
    EXPECT_EQ(dialog->expiryText(), "Unlimited");
    // No request reaches the panel at all.
    EXPECT_TRUE(panel.requests().empty());
}

TEST_F(ProfileDialogTest, WithoutAnyPlaylistTheErrorSaysSo) {
    open();
    ProfileDialog* dialog = openProfile();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(settled(dialog));
    EXPECT_EQ(dialog->errorText(), "Error loading profile: Exception: No stored account");
}

TEST(ProfileDates, TimestampsReadAsLocalDatesOrAsTheirWord) {
    // A missing, empty, non-integer, overflowing or out-of-range value reads "Unknown", and
    // 2147483647 reads "Unlimited". Every other value is formatted as a local date, 0 included.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, "Unknown"},
        {QString(), "Unknown"},
        {QStringLiteral("soon"), "Unknown"},
        {QStringLiteral("1.5e9"), "Unknown"},
        {QStringLiteral("99999999999999999999"), "Unknown"},
        {QStringLiteral("8640000000001"), "Unknown"},
        {QStringLiteral("2147483647"), "Unlimited"},
        {QStringLiteral("0"), formatDate(QDateTime::fromSecsSinceEpoch(0))},
        {QStringLiteral("1741132800"), formatDate(QDateTime::fromSecsSinceEpoch(1741132800))},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(formatTimestamp(value), expected) << value.value_or("(none)").toStdString();
    }
    // formatDate writes the full month name and a zero-padded two-digit day, as in "March 05,
    // 2025".
    EXPECT_EQ(formatDate(QDateTime(QDate(2025, 3, 5), QTime(23, 59))), "March 05, 2025");
    EXPECT_EQ(formatDate(QDateTime(QDate(1969, 12, 31), QTime(19, 0))), "December 31, 1969");
}

TEST_F(ProfileDialogTest, SignOutDeletesTheActivePlaylistAndLeavesForTheChoice) {
    panel.route("/player_api.php", FakePanel::kNoAction,
                FakePanel::json(R"({"user_info":{"username":"alice"}})"));
    const Account other = savePanelAccount(QStringLiteral("Other"));
    // "Active" is saved second; it is the playlist that sign-out deletes.
    const Account active = savePanelAccount(QStringLiteral("Active"));
    open();
    ProfileDialog* dialog = openProfile();
    ASSERT_NE(dialog, nullptr);
    QWidget* signOut = kit::ui::findFocusStop(dialog, "sign_out_button");
    signOut->setFocus();
    ASSERT_TRUE(focusIs(signOut));
    press(Qt::Key_Return);
    // Sign-out replaces the stack with "/" and leaves no page below it.
    ASSERT_TRUE(waitUntil([&] { return topPage() == "/"; }, 10000));
    EXPECT_FALSE(router().canPop());
    EXPECT_EQ(openDialog<ProfileDialog>(), nullptr) << "the dialog closed with the page";
    const QList<Account> left = runTask(isar->getAllPlaylists());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().playlistId(), other.playlistId());
    // The active id moves to the playlist that remains.
    EXPECT_EQ(container->read(activePlaylistIdProvider), other.playlistId());
}

TEST_F(ProfileDialogTest, SignOutWithoutAKnownActiveIdReloadsTheListAndTheId) {
    const Account first = savePanelAccount(QStringLiteral("First"));
    const Account second = savePanelAccount(QStringLiteral("Second"));
    // Clears both the stored active id and, after open, the provider's value. Sign-out must then
    // find the list and the id by reloading.
    runTask(isar->setActivePlaylistId(std::nullopt));
    open();
    runTask(container->read(activePlaylistIdProvider.notifier())->setActive(std::nullopt));
    ProfileDialog* dialog = openProfile();
    ASSERT_NE(dialog, nullptr);
    QWidget* signOut = kit::ui::findFocusStop(dialog, "sign_out_button");
    signOut->setFocus();
    ASSERT_TRUE(focusIs(signOut));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return topPage() == "/"; }, 10000));
    const QList<Account> stored = runTask(isar->getAllPlaylists());
    // Only the count is checked, not which of the two playlists was deleted.
    ASSERT_EQ(stored.size(), 1) << "one playlist is deleted";
    const auto saved = container->read(savedPlaylistsProvider);
    ASSERT_TRUE(saved.hasValue());
    ASSERT_EQ(saved.valueOrNull()->size(), 1) << "the saved list is reloaded";
    EXPECT_EQ(saved.valueOrNull()->first().playlistId(), stored.first().playlistId());
    EXPECT_TRUE(waitUntil(
        [&] { return container->read(activePlaylistIdProvider) == stored.first().playlistId(); }))
        << "the active id names the one left";
}
