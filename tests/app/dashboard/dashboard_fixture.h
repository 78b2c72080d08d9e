#pragma once

// The home screen in a shown window over the application's state in a
// temporary folder (WindowFixture), with a fake panel for the active Xtream
// playlist. The router knows the home screen at "/dashboard" and plain named
// pages for the places it leads to.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/screens/dashboard/dashboard_screen.h"
#include "tests/support/app/window_fixture.h"
#include "tests/support/fake_panel.h"

class DashboardFixture : public WindowFixture {
protected:
    // Shows the router at "/dashboard" in a 1280 x 720 window and waits until
    // the screen has loaded the saved playlists and has the focus on Live TV.
    void open();
    DashboardScreen* screen() const;
    // The object name of the router's top page.
    QString topPage() const;

    // An Xtream playlist on the fake panel, active.
    Account savePanelAccount(const QString& name = QStringLiteral("Panel"));
    // The panel's six lists: live streams from *liveStreams (JSON array text).
    void routeCatalogue();

    QWidget* control(dashboard::Control which) const { return screen()->control(which); }
    // A key-down (and its release) to whatever has the focus; whether the
    // press ended accepted.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QWidget* focused() const;
    bool focusIs(const QWidget* widget) const;

    // The controllable clock of the screen.
    QDateTime now = QDateTime(QDate(2025, 3, 5), QTime(20, 15));

    tavrin::testing::FakePanel panel;
    std::shared_ptr<std::string> liveStreams = std::make_shared<std::string>(
        R"([{"stream_id":101,"name":"One","category_id":"1"}])");
};
