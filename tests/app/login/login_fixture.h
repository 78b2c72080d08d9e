#pragma once

// The login screens in a shown window over a real database, preference file
// and key folder in a temporary folder, with a fake panel on 127.0.0.1.
// Every log line of a test is captured, to look for credentials.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/models/account.h"
#include "app/routing/app_router.h"
#include "app/screens/login/login_form.h"
#include "app/services/isar_service.h"
#include "kit/routing/router.h"
#include "kit/routing/router_view.h"
#include "kit/state/container.h"
#include "kit/storage/object_db.h"
#include "kit/ui/snack_bar.h"
#include "kit/ui/text_field.h"
#include "tests/support/fake_panel.h"
#include "tests/support/log_capture.h"
#include "tests/support/manual_clock.h"

// Typed into the forms; it must never reach a log line or a stored row.
inline const QString kTypedPassword = QStringLiteral("s3cret pa/ss#9");

class LoginFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A router whose first page is `location`; with `overSelection`, "/" lies
    // below it. The window is shown and active; the name field has the focus.
    void open(const QString& location, bool overSelection = false);
    LoginFormScreen* screen() const;

    QWidget* stop(const QString& debugLabel) const;
    kit::ui::TextField* field(const QString& debugLabel) const;
    QString errorUnder(const QString& debugLabel) const;
    QWidget* focused() const;

    // Keys to whatever has the focus, as a remote or keyboard sends them.
    void type(const QString& text);
    void press(Qt::Key key);

    // Sets the fields' texts, focuses the button and presses Enter on it.
    void submit(const QList<std::pair<QString, QString>>& texts);
    // Waits for the login to end; false on a time-out.
    bool loginEnded(int timeoutMs = 20000);
    // The snack bar showing now, after waiting for one; empty when none came.
    QString snackBarText(int timeoutMs = 20000);
    kit::ui::SnackBarOptions snackBarOptions() const;

    // The panel checks credentials (any) and serves a small catalogue.
    void panelAccepts();
    void routeCatalogue();

    QList<Account> stored();
    // The password column of the account's row, as the file holds it.
    QString rawPassword(qint64 accountId) const;
    QString preferencesText() const;

    QTemporaryDir dir;
    tavrin::testing::LogCapture log;
    // The snack bars stay until the test moves the time.
    kit::testing::ManualClock clock;
    std::unique_ptr<kit::storage::ObjectDb> db;
    std::shared_ptr<IsarService> isar;
    std::unique_ptr<kit::state::ProviderContainer> container;
    std::shared_ptr<kit::routing::Router> router;
    std::unique_ptr<kit::routing::RouterView> window;
    tavrin::testing::FakePanel panel;
};

// The small catalogue's sizes.
inline constexpr int kCatalogueCategories = 4;
inline constexpr int kCatalogueChannels = 4;

// The text of a query parameter of the panel's first request to the path.
std::string firstParam(const tavrin::testing::FakePanel& panel, const std::string& path,
                       const std::string& key);
