#include "app/screens/login/login_screen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "tests/support/run_task.h"
#include "kit/security/data_protection.h"
#include "kit/ui/focus.h"
#include "kit/ui/spinner.h"
#include "tests/app/login/login_fixture.h"

#include <ostream>
#include <string>

using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

namespace {

// Each test starts on an open "/login" screen; the helpers fill the Xtream form by its focus-stop
// labels and count the panel's credential checks.
class XtreamLogin : public LoginFixture {
protected:
    // The base set-up runs first, since open builds the router and window over the fixture's
    // state.
    void SetUp() override {
        LoginFixture::SetUp();
        open("/login");
    }

    // Sets all four fields, in traversal order, and submits from the button, so an empty string
    // leaves a field blank.
    void submitAccount(const QString& name, const QString& user, const QString& password,
                       const QString& server) {
        submit({{"name_field", name},
                {"username_field", user},
                {"password_field", password},
                {"server_url_field", server}});
    }

    // Counts only /player_api.php requests with no action, the shape of the credential check these
    // tests route; clear the panel's requests first to count a single case.
    size_t credentialChecks() const {
        return panel.requests("/player_api.php", FakePanel::kNoAction).size();
    }
};

}  // namespace

// Walks the form with keys alone: Return on a field is its submit action and moves on, Down moves
// between fields, and Return on the server field lands on the button. The panel must see exactly
// the typed credentials, the one stored account must hold them with the catalogue's categories and
// channels, and the password must appear in no log line, raw row or preference text.
TEST_F(XtreamLogin, AnAccountTypedWithKeysIsStoredWithItsCatalogueAndOpensTheHomeScreen) {
    panelAccepts();
    type("My Panel");
    press(Qt::Key_Return);  // the field's submit action
    ASSERT_EQ(focused(), field("username_field"));
    type("alice");
    press(Qt::Key_Down);
    ASSERT_EQ(focused(), field("password_field"));
    type(kTypedPassword);
    press(Qt::Key_Down);
    // The address ends in one slash, which the stored server URL must lose.
    type(panel.url() + "/");
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), stop("save_and_connect"));
    press(Qt::Key_Return);

    // Success is judged by the route alone, waited for up to 20 seconds.
    ASSERT_TRUE(waitUntil([&] { return router->location() == "/dashboard"; }, 20000));
    EXPECT_FALSE(router->canPop()) << "the stack is replaced";
    EXPECT_EQ(firstParam(panel, "/player_api.php", "username"), "alice");
    EXPECT_EQ(firstParam(panel, "/player_api.php", "password"), kTypedPassword.toStdString());

    const QList<Account> accounts = stored();
    ASSERT_EQ(accounts.size(), 1);
    const Account& a = accounts.front();
    EXPECT_EQ(a.name, "My Panel");
    EXPECT_EQ(a.loginType, PlaylistKind::Xtream);
    EXPECT_EQ(a.username, "alice");
    EXPECT_EQ(a.password, kTypedPassword);
    EXPECT_EQ(a.serverUrl, panel.url()) << "the trailing slash is removed";
    EXPECT_FALSE(a.m3uUrl.has_value());
    EXPECT_FALSE(a.filePath.has_value());
    ASSERT_TRUE(a.lastUpdated.has_value());
    // The timestamp may be at most a minute old.
    EXPECT_LE(a.lastUpdated->secsTo(QDateTime::currentDateTime()), 60);
    EXPECT_EQ(container->read(activePlaylistIdProvider), a.playlistId());

    // Categories of the three types together must add up to the catalogue's count.
    int categories = 0;
    for (CategoryType type : {CategoryType::Live, CategoryType::Movies, CategoryType::Series})
        categories += int(runTask(isar->getCategories(type, a.playlistId())).size());
    EXPECT_EQ(categories, kCatalogueCategories);
    EXPECT_EQ(runTask(isar->getAllChannels(a.playlistId())).size(), kCatalogueChannels);

    // Protected at rest, in the database and in its preference mirror.
    const QString raw = rawPassword(a.id);
    // The raw column is printed on failure to show what the file holds.
    EXPECT_TRUE(kit::security::isProtectedText(raw)) << raw.toStdString();
    EXPECT_FALSE(raw.contains(kTypedPassword));
    EXPECT_FALSE(preferencesText().contains(kTypedPassword));
    // The capture holds every line logged during the whole test.
    EXPECT_FALSE(log.contains(kTypedPassword));
}

// Five ways of failing, each on a freshly opened form, must all end with the same snack text, the
// button freed and focused, the fields kept and nothing stored.
TEST_F(XtreamLogin, RefusedUnreachableAndSlowServersShowTheRefusalAndStoreNothing) {
    struct Case {
        const char* label;
        std::function<void(FakePanel&)> serve;
        // Unreachable cases submit a fixed local address instead of the panel's, so the panel sees
        // no request.
        bool unreachable = false;
        // The reply waits until the repeated activations are in.
        bool heldBack = false;
    };
    // Refused replies: user_info null, user_info absent, status 401, no server at all, and a null
    // reply held back.
    const Case cases[] = {
        {"refused: user_info null",
         [](FakePanel& p) {
             p.route("/player_api.php", FakePanel::kNoAction,
                     FakePanel::json(R"({"user_info":null})"));
         }},
        {"reply without user_info",
         [](FakePanel& p) {
             p.route("/player_api.php", FakePanel::kNoAction, FakePanel::json(R"({"error":"x"})"));
         }},
        {"status 401",
         [](FakePanel& p) {
             p.route("/player_api.php", FakePanel::kNoAction, FakePanel::status(401));
         }},
        {"unreachable server", [](FakePanel&) {}, true},
        {"slow server that refuses",
         [](FakePanel& p) {
             p.route("/player_api.php", FakePanel::kNoAction,
                     FakePanel::json(R"({"user_info":null})").heldBack());
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Reopening gives each case empty fields and a free button; clearing the requests lets
        // credentialChecks count this case alone.
        open("/login");
        panel.clearRequests();
        c.serve(panel);
        const QString server = c.unreachable ? QStringLiteral("http://127.0.0.1:9") : panel.url();
        submitAccount("Mine", "bob", kTypedPassword, server);

        // The check runs asynchronously, so right after submit the screen is still loading even
        // when the reply is not held back.
        ASSERT_TRUE(screen()->isLoading());
        EXPECT_EQ(focused(), screen()) << "the focus leaves the form while the check runs";
        // The cast relies on the save_and_connect stop being a LoginSubmitButton.
        auto* button = static_cast<LoginSubmitButton*>(stop("save_and_connect"));
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(button->spinner()->isVisible()) << "the ring replaces the label";
        // Repeated activations while the check runs do nothing.
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Select);
        if (c.heldBack) panel.release();

        // snackBarText waits up to 20 seconds for a bar to appear.
        EXPECT_EQ(snackBarText(), "Invalid username, password, or URL");
        ASSERT_TRUE(loginEnded());
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(focused(), button) << "the focus comes back to try again";
        EXPECT_FALSE(button->spinner()->isVisible());
        // With no server at the address, no request reaches the panel, so there is nothing to
        // count.
        if (!c.unreachable) {
            EXPECT_EQ(credentialChecks(), 1u);
        }
        EXPECT_TRUE(stored().isEmpty());
        EXPECT_EQ(router->location(), "/login");
        EXPECT_EQ(field("password_field")->text(), kTypedPassword)
            << "the fields keep their values";
        EXPECT_EQ(field("server_url_field")->text(), server);
    }
}

// Four blank-field cases run on one opened form, each submit overwriting the previous messages.
// The panel accepts, so a request that slipped through would show up as a panel request or a
// stored account. Blanks only and a lone tab count as empty, and the name is always left blank.
TEST_F(XtreamLogin, BlankRequiredFieldsFailValidationAndNothingIsSent) {
    struct Case {
        const char* label;
        QString user, password, server;
        bool userFails, passwordFails, serverFails;
    };
    const Case cases[] = {
        {"all blank", "", "", "", true, true, true},
        {"user of blanks only", "   ", "pw", "http://h", true, false, false},
        {"password missing", "bob", "", "http://h", false, true, false},
        {"server of a tab", "bob", "pw", "\t", false, false, true},
    };
    panelAccepts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        submitAccount("", c.user, c.password, c.server);
        EXPECT_FALSE(screen()->isLoading());
        EXPECT_EQ(errorUnder("name_field"), "") << "the name is never required";
        EXPECT_EQ(errorUnder("username_field"), c.userFails ? "Required" : "");
        EXPECT_EQ(errorUnder("password_field"), c.passwordFails ? "Required" : "");
        EXPECT_EQ(errorUnder("server_url_field"), c.serverFails ? "Required" : "");
    }
    // Checked once after all cases: no request of any kind reached the panel.
    EXPECT_TRUE(panel.requests().empty());
    EXPECT_TRUE(stored().isEmpty());
}

// After a refusal by the form the keys go on from the first field in error,
// and a field's message goes once the field is filled.
TEST_F(XtreamLogin, TheFirstFieldInErrorTakesTheFocusAndFillingItClearsItsMessage) {
    // first is the field expected to take the focus after the refused submit; next is where Down
    // goes from there.
    const struct {
        const char* label;
        QString user, password, server;
        const char* first;
        const char* next;
    } cases[] = {
        {"all blank", "", "", "", "username_field", "password_field"},
        {"password missing", "bob", "", "", "password_field", "server_url_field"},
        {"server of blanks only", "bob", "pw", "  ", "server_url_field", "save_and_connect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        open("/login");
        submitAccount("", c.user, c.password, c.server);
        // The focus goes to the first field in error in traversal order, e.g. username_field when
        // every field is blank.
        ASSERT_EQ(focused(), stop(c.first));
        EXPECT_EQ(errorUnder(c.first), "Required");
        // The server field is empty or only blanks in every case, so it always carries the
        // message.
        EXPECT_EQ(errorUnder("server_url_field"), "Required");
        // One character typed into the focused field is enough to clear its message.
        type("x");
        EXPECT_EQ(errorUnder(c.first), "");
        // In the server case the first field is the server field itself, just cleared.
        if (QString(c.first) != "server_url_field") {
            EXPECT_EQ(errorUnder("server_url_field"), "Required") << "other messages stay";
        }
        // Down moves on in traversal order from the field just filled, e.g. from server_url_field
        // to save_and_connect.
        press(Qt::Key_Down);
        EXPECT_EQ(focused(), stop(c.next));
    }
    EXPECT_TRUE(panel.requests().empty());
}

// Every value is sent and stored trimmed, and the server address loses one trailing slash after
// trimming: "  url/  " becomes "url", "  url//" becomes "url/", and "  url" becomes "url".
TEST_F(XtreamLogin, ValuesAreTrimmedAndOneTrailingSlashIsRemoved) {
    struct Case {
        const char* label;
        QString typed;     // after the panel's address
        QString expected;  // after the panel's address
    };
    const Case cases[] = {
        {"one slash and blanks", "/  ", ""},
        {"two slashes keep one", "//", "/"},
        {"none", "", ""},
    };
    // A user_info object, even an empty one, counts as acceptance, unlike null in the refusal
    // test.
    panel.route("/player_api.php", FakePanel::kNoAction, FakePanel::json(R"({"user_info":{}})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open("/login");
        panel.clearRequests();
        // Accounts may pile up across cases, so each case compares with the count before its
        // submit and takes the last row as the new one.
        const qsizetype before = stored().size();
        submitAccount("  Spaced  ", "  bob  ", "  " + kTypedPassword + "  ",
                      "  " + panel.url() + c.typed);
        ASSERT_TRUE(waitUntil([&] { return router->location() == "/dashboard"; }, 20000));
        const auto checks = panel.requests("/player_api.php", FakePanel::kNoAction);
        ASSERT_EQ(checks.size(), 1u);
        // The panel must see the trimmed username and password, not the padded ones.
        EXPECT_EQ(checks.front().param("username"), "bob");
        EXPECT_EQ(checks.front().param("password"), kTypedPassword.toStdString());

        const QList<Account> accounts = stored();
        ASSERT_EQ(accounts.size(), before + 1);
        const Account& a = accounts.back();
        EXPECT_EQ(a.name, "Spaced");
        EXPECT_EQ(a.username, "bob");
        EXPECT_EQ(a.password, kTypedPassword);
        EXPECT_EQ(a.serverUrl, panel.url() + c.expected);
    }
}

// The default name is "Playlist N" with N one more than the stored accounts: two are saved here,
// so "Playlist 3". A screen whose database service fails to come up keeps the initial "Playlist
// 1".
TEST_F(XtreamLogin, ABlankNameStoresTheDefaultNameShownAsTheHint) {
    Account first;
    first.name = "Alpha";
    runTask(isar->saveAccount(first));
    Account second;
    second.name = "Beta";
    runTask(isar->saveAccount(second));

    {
        // Without an answer from the database service the first default stays.
        kit::state::ProviderContainer without(std::vector<kit::state::Override>{
            isarServiceProvider.overrideWith([](kit::state::Ref&) -> std::shared_ptr<IsarService> {
                throw std::runtime_error("database gone");
            })});
        // Built straight on the failing container, outside the router and window.
        LoginScreen unanswered(without);
        // Waits for the screen's background load of the name to end, here by failing.
        ASSERT_TRUE(kit::testing::waitForTasks()) << "the name's load has ended";
        EXPECT_EQ(unanswered.defaultName(), "Playlist 1");
        // The hint is the name field's placeholder text.
        auto* hint = qobject_cast<QLineEdit*>(kit::ui::findFocusStop(&unanswered, "name_field"));
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->placeholderText(), "Playlist 1");
    }
    // Reopened so the screen loads its default after the two accounts exist; the screen from
    // set-up loaded its default before they were saved.
    open("/login");
    // The placeholder changes only once the load ends, so it is polled.
    ASSERT_TRUE(waitUntil([&] { return field("name_field")->placeholderText() == "Playlist 3"; }));
    EXPECT_EQ(screen()->defaultName(), "Playlist 3");

    panelAccepts();
    submitAccount("   ", "bob", "pw", panel.url());
    ASSERT_TRUE(waitUntil([&] { return router->location() == "/dashboard"; }, 20000));
    const QList<Account> accounts = stored();
    // The two saved accounts plus the new one, which comes last.
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts.back().name, "Playlist 3");
}

// Focus is checked against the order list, starting on name_field at index 1. Down number i lands
// on order[(i+1)%6]: the 4th reaches the button, the 5th wraps to back and the 6th returns to
// name_field. Up then walks from the button back to the back control.
TEST_F(XtreamLogin, ArrowsAndSubmitActionsFollowTheTraversalOrder) {
    const QStringList order{"back",           "name_field",       "username_field",
                            "password_field", "server_url_field", "save_and_connect"};
    // Down from the name field round to the back control and on to the
    // name field, Up from the button to the back control, where it stops.
    for (int i = 1; i <= order.size(); ++i) {
        press(Qt::Key_Down);
        EXPECT_EQ(focused(), stop(order[(i + 1) % order.size()])) << "Down #" << i;
    }
    // The Up walk starts from the button, so the focus is put there directly.
    stop("save_and_connect")->setFocus();
    for (int i = order.size() - 2; i >= 0; --i) {
        press(Qt::Key_Up);
        EXPECT_EQ(focused(), stop(order[i])) << "Up to " << order[i].toStdString();
    }
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), stop("back")) << "nothing lies above it";

    // Enter asks for the on-screen keyboard and submits the field.
    for (const QString label :
         {"name_field", "username_field", "password_field", "server_url_field"}) {
        // Return on each field asks for the keyboard once and moves to the next stop in order; the
        // last field's Return reaches the button without submitting, as the empty request list at
        // the end shows.
        field(label)->setFocus();
        // The spy is attached before the key, so it counts only this press.
        QSignalSpy keyboard(field(label), &kit::ui::TextField::keyboardRequested);
        press(Qt::Key_Return);
        EXPECT_EQ(keyboard.size(), 1) << label.toStdString();
        EXPECT_EQ(focused(), stop(order[order.indexOf(label) + 1])) << label.toStdString();
    }
    // Select only asks for the keyboard.
    field("username_field")->setFocus();
    QSignalSpy keyboard(field("username_field"), &kit::ui::TextField::keyboardRequested);
    press(Qt::Key_Select);
    EXPECT_EQ(keyboard.size(), 1);
    EXPECT_EQ(focused(), field("username_field"));

    // The keyboard's Enter key reads Next on the name and password fields and Done on the server
    // field, the last one.
    EXPECT_EQ(field("name_field")->enterKeyType(), Qt::EnterKeyNext);
    EXPECT_EQ(field("password_field")->enterKeyType(), Qt::EnterKeyNext);
    EXPECT_EQ(field("server_url_field")->enterKeyType(), Qt::EnterKeyDone);
    EXPECT_EQ(field("password_field")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(panel.requests().empty());
}

// The back control leaves by either route the screen can be reached by: over the selection page it
// pops back to it, and opened alone it goes to "/". Return and Select both activate it.
TEST_F(XtreamLogin, TheBackControlPopsOrGoesToTheSelectionScreen) {
    struct Case {
        const char* label;
        bool overSelection;
        Qt::Key key;
    };
    for (const Case c : {Case{"pushed over the selection", true, Qt::Key_Return},
                         Case{"opened by its address", false, Qt::Key_Select}}) {
        SCOPED_TRACE(c.label);
        open("/login", c.overSelection);
        // The page under the login screen, taken before leaving, to compare with the top page
        // afterwards.
        QWidget* below = c.overSelection ? router->pages().front() : nullptr;
        // The back keys are not the screen's way out.
        press(Qt::Key_Escape);
        // Neither Escape nor Back moves the router.
        press(Qt::Key_Back);
        EXPECT_EQ(router->location(), "/login");

        // Up from the name field reaches the back control, which is highlighted while focused.
        press(Qt::Key_Up);
        ASSERT_EQ(focused(), stop("back"));
        auto* back = static_cast<LoginBackControl*>(stop("back"));
        EXPECT_TRUE(back->isHighlighted());
        press(c.key);
        EXPECT_EQ(router->location(), "/");
        // In both cases a single page at "/" remains.
        EXPECT_EQ(router->pages().size(), 1);
        if (below) {
            EXPECT_EQ(router->topPage(), below) << "popped back to the page below";
        }
    }
}

// With the key folder unusable the credential check passes but storing fails: the snack bar shows
// the error text without the password, the button is freed and nothing is stored.
TEST_F(XtreamLogin, AFailureWhileStoringShowsItsTextAndFreesTheButton) {
    panelAccepts();
    // The key folder is a file: the password cannot be protected, so nothing
    // can be stored.
    const QString blocked = dir.filePath("blocked");
    // A plain file where the folder should be; setKeyFolder then points at it.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    kit::security::setKeyFolder(blocked);

    submitAccount("Mine", "bob", kTypedPassword, panel.url());
    const QString message = snackBarText();
    EXPECT_TRUE(message.startsWith("Error: Cannot open the key file")) << message.toStdString();
    EXPECT_FALSE(message.contains(kTypedPassword));
    ASSERT_TRUE(loginEnded());
    EXPECT_TRUE(stop("save_and_connect")->isEnabled());
    EXPECT_EQ(router->location(), "/login");
    // The fixture's key folder is set back before the stored rows are read.
    kit::security::setKeyFolder(dir.filePath("keys"));
    EXPECT_TRUE(stored().isEmpty());
}

// The labels and validation messages switch with the language; one toggle goes from the English
// texts to the French ones.
TEST_F(XtreamLogin, TextsFollowTheLanguage) {
    auto* back = static_cast<LoginBackControl*>(stop("back"));
    auto* button = static_cast<LoginSubmitButton*>(stop("save_and_connect"));
    EXPECT_EQ(back->text(), "Back");
    EXPECT_EQ(button->text(), "Save & Connect");
    runTask(container->read(languageProvider.notifier())->toggleLanguage());
    // The relabel is asynchronous, so it is polled before the button is checked.
    ASSERT_TRUE(waitUntil([&] { return back->text() == "Retour"; }));
    EXPECT_EQ(button->text(), "Enregistrer et connecter");
    // An all-blank submit shows the required message in the new language.
    submitAccount("", "", "", "");
    EXPECT_EQ(errorUnder("username_field"), "Requis");
}

namespace {

// One way of leaving a login screen while its check runs: which screen, what address to submit,
// and whether the reply arrives before the page is deleted.
struct LeaveCase {
    const char* label;
    const char* location;
    const char* address;  // "{panel}" stands for the panel's address
    // The reply is handled after the back request closed the page but before
    // the page is deleted, as when both land in one pass of the application's
    // event loop.
    bool replyBeforeDeletion;
    // Gives gtest the label when it prints a parameter.
    friend void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.label; }
};

// The Xtream fixture run once per LeaveCase; set-up still opens "/login" first, and each test then
// opens its case's location.
class LeavingLogin : public XtreamLogin, public ::testing::WithParamInterface<LeaveCase> {};

// Turns of the event loop until every task has ended, without running the
// deletions deferred outside any event handler; false on a time-out.
bool tasksEndBeforeDeletions() {
    QElapsedTimer timer;
    timer.start();
    while (kit::runningTaskCount() > 0) {
        if (timer.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

}  // namespace

// The credential check and the playlist download are both held back, so whichever one the screen
// asks for stays open while the page is left. After the replies are let through, the ended login
// must not navigate, store or show a snack bar.
TEST_P(LeavingLogin, LeavingWhileACheckRunsStoresNothingAndStaysAway) {
    const LeaveCase& c = GetParam();
    panel.route("/player_api.php", FakePanel::kNoAction,
                FakePanel::json(R"({"user_info":{}})").heldBack());
    panel.route("/list.m3u",
                FakePanel::text("#EXTM3U\n#EXTINF:-1,One\nhttp://s/1.ts\n").heldBack());
    // Opened over the selection page, so leaving pops back to "/".
    open(c.location, true);
    QString address = QString::fromLatin1(c.address);
    address.replace("{panel}", panel.url());
    // Only the Xtream form has a server field; on the M3U form field() finds none, and the address
    // field is filled alone.
    if (field("server_url_field")) {
        submitAccount("Mine", "bob", kTypedPassword, address);
    } else {
        submit({{"url_field", address}});
    }
    ASSERT_TRUE(screen()->isLoading());
    // The page is left only once a request is outstanding, so the held reply really arrives after
    // leaving.
    ASSERT_TRUE(waitUntil([&] { return !panel.requests().empty(); })) << "the check is asked";
    // Becomes null once the screen is deleted.
    const QPointer<QWidget> page = screen();
    auto* back = static_cast<kit::ui::FocusableControl*>(stop("back"));
    if (c.replyBeforeDeletion) {
        // Activated outside any event handler, the control's pop leaves the
        // page's deletion to an explicit turn, and the reply comes first.
        emit back->activated();
    } else {
        // Through a key press the pop runs inside an event handler, the order the AfterDeletion
        // cases name.
        back->setFocus();
        press(Qt::Key_Return);
    }
    // Leaving takes effect at once, before any reply.
    ASSERT_EQ(router->location(), "/");
    // Lets every held-back reply through.
    panel.release();
    if (c.replyBeforeDeletion) {
        ASSERT_TRUE(tasksEndBeforeDeletions()) << "the login has ended";
        EXPECT_FALSE(page.isNull()) << "the closed page was still there for the reply";
    }
    // In both orders every task, the login included, must end.
    ASSERT_TRUE(kit::testing::waitForTasks()) << "the login has ended";
    EXPECT_EQ(router->location(), "/") << "no navigation after the screen closed";
    EXPECT_TRUE(stored().isEmpty());
    // No snack bar host exists in the window once the abandoned login has ended.
    EXPECT_EQ(kit::ui::SnackBarHost::find(window.get()), nullptr);
}

// Four cases: both screens, each with both orders. The labels become the test names, so they keep
// to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    XtreamLogin, LeavingLogin,
    ::testing::Values(LeaveCase{"XtreamAfterDeletion", "/login", "{panel}", false},
                      LeaveCase{"XtreamBeforeDeletion", "/login", "{panel}", true},
                      LeaveCase{"M3uAfterDeletion", "/m3u_login", "{panel}/list.m3u", false},
                      LeaveCase{"M3uBeforeDeletion", "/m3u_login", "{panel}/list.m3u", true}),
    [](const auto& info) { return std::string(info.param.label); });
