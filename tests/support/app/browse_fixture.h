#pragma once

// A category browser in a shown window over the application's state in a
// temporary folder and an Xtream playlist served by a fake panel with its
// drawn images (CatalogueFixture). The router starts at a plain
// home page and pushes the browser, so going back has somewhere to go; the
// live player's route records what it was handed.

#include <QSize>
#include <QString>
#include <memory>
#include <optional>

#include "app/screens/browse/browse_controls.h"
#include "app/screens/browse/category_browser_screen.h"
#include "tests/support/app/window_fixture.h"

class BrowseFixture : public CatalogueFixture {
protected:
    // A fresh container over the same database and preference file, as after a restart.
    void restart();

    // Opens the window at home and pushes the browser's location.
    void open(const QString& location = QStringLiteral("/live_tv_dashboard"),
              QSize size = QSize(1280, 720));
    CategoryBrowserScreen* screen() const;

    // Waits until the category list shows rows and the grid has settled:
    // cards, or the text in their place.
    bool waitForRows(int timeoutMs = 10000) const;
    bool waitForGrid(int timeoutMs = 10000) const;
    // Waits until the grid shows this many cards.
    bool waitForCards(int count, int timeoutMs = 10000) const;

    // Key clicks go to whatever has the focus, as from a remote.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString& text);
    QWidget* focused() const;
    bool focusIs(const QWidget* widget, int timeoutMs = 5000) const;
    // The row at that position of the shown list, and whether it has the focus.
    browse::CategoryListTile* row(int index) const;
    bool rowFocused(int index) const;
    browse::BrowserCard* card(int position) const;
    bool cardFocused(int position) const;
    // Moves down the category list until the row named `name` has the focus.
    bool focusRowNamed(const QString& name);

    // The payload the live player's route was handed, once pushed.
    std::optional<kit::routing::RouteMatch> playerMatch;
};
