#pragma once

// A shown window whose router view shows the given routes, over the
// application's state in a temporary folder (ShellFixture). Snack bar texts
// are recorded from the moment the window opens. CatalogueFixture adds an
// Xtream playlist served by a fake panel with its drawn images.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "kit/routing/router.h"
#include "kit/ui/snack_bar.h"
#include "tests/support/app/shell_fixture.h"
#include "tests/support/fake_catalogue.h"

class WindowFixture : public ShellFixture {
protected:
    void TearDown() override;

    // A plain page named after its route's pattern: a place the screen under
    // test leads to.
    static QWidget* namedPage(const kit::routing::RouteMatch& match);
    // A plain page standing in for the home screen, named as the real one.
    static QWidget* homeStandIn(const kit::routing::RouteMatch& match);

    // Shows a router over the routes at `location` in a window of that size
    // and waits until the window is active.
    void openWindow(const QList<kit::routing::Route>& routes, const QString& location,
                    QSize size = QSize(1280, 720));
    // The router's pages go at once, before the container they were built over.
    void closeWindow();

    kit::routing::Router& router() const { return *_router; }
    // Null while no window is open.
    kit::routing::Router* shownRouter() const { return _router.get(); }

    // The open dialog's content of that type, or null.
    template <typename T>
    T* openDialog() const {
        if (!window) return nullptr;
        for (T* d : window->findChildren<T*>()) {
            if (d->isVisible()) return d;
        }
        return nullptr;
    }
    // Snack bar texts shown or waiting since the window opened, in order.
    QStringList snackTexts() const;
    // The options a snack bar of this text had when it showed first: read
    // then, since it hides on its own some seconds later.
    std::optional<kit::ui::SnackBarOptions> shownSnackOptions(const QString& text) const;
    bool waitForSnack(const QString& text, int timeoutMs = 8000) const;

    std::unique_ptr<QWidget> window;

private:
    std::shared_ptr<kit::routing::Router> _router;
    QStringList _snacks;
    QList<kit::ui::SnackBarOptions> _snackOptions;
};

class CatalogueFixture : public WindowFixture {
protected:
    void SetUp() override;

    // Saves the catalogue's playlist and makes it the active one.
    Account saveCataloguePlaylist(const QString& name = QStringLiteral("Catalogue"));
    // Saves a playlist kept in a file of the temporary folder (the file is not
    // made) as the stored active one.
    Account saveLocalPlaylist(const QString& name, const QString& fileName);

    tavrin::testing::FakePanel panel;
    std::optional<tavrin::testing::FakeCatalogue> catalogue;
};
