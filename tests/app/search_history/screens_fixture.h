#pragma once

// The search, history and list screens in a shown window over the
// application's state in a temporary folder, with an Xtream playlist served
// by a fake panel (CatalogueFixture). The router starts at a
// plain home page; the two player routes record what they were handed.

#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/models/history_item.h"
#include "tests/support/app/window_fixture.h"

class ScreensFixture : public CatalogueFixture {
protected:
    // Stores channels (and categories) for a playlist; ids are written back.
    void storeChannels(QList<Channel>& channels, const QString& playlistId);
    void storeCategories(QList<Category>& categories, const QString& playlistId);
    // Puts entries into the active playlist's history, oldest first.
    void addHistory(const QList<HistoryItem>& items);
    void setLanguage(const QString& code);

    // Opens the window at home.
    void open(QSize size = QSize(1280, 720));
    QWidget* top() const { return shownRouter() ? shownRouter()->topPage() : nullptr; }
    template <typename T>
    T* page() const {
        return qobject_cast<T*>(top());
    }
    // What the series details page on top was handed.
    QVariantMap seriesArguments() const;
    // What the movie player on top was given: "id", "title",
    // "containerExtension", "streamType" and, when given, "coverUrl".
    QVariantMap vodArguments() const;

    // Key clicks go to whatever has the focus, as from a remote.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString& text);
    QWidget* focused() const;
    bool focusIs(const QWidget* widget, int timeoutMs = 5000) const;

    // What the player routes were handed, once pushed.
    std::optional<kit::routing::RouteMatch> liveMatch;
    std::optional<kit::routing::RouteMatch> playerMatch;
};
