/*
 * Each test gets a fresh window, player and view from build, which SetUp calls with default
 * options and a test may call again with others. The player's signals feed lambdas that append to
 * a shared PlayerRecord, and the view's frameRendered counts frames there. centre, pixelAt and
 * waitForColour sample the grabbed frame.
 */
#pragma once

// A player and its video view in a shown window (software rendering on the
// offscreen platform), with what the tests watch: the signals in order and
// the picture's colour.

#include "tests/support/run_task.h"
#include "kit/playback/player.h"
#include "kit/playback/video_view.h"
#include "tests/support/test_media.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace tavrin::testing {

inline QString fileAddress(const std::filesystem::path& file) {
    return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
}

struct PlayerRecord {
    QStringList events;  // "buffering:1", "playing:0", "eof", "error:<reason>"
    int frames = 0;
    QString lastError;
    bool endOfFile = false;
};

class PlaybackFixture : public ::testing::Test {
protected:
    void SetUp() override { build({/*audioOutput=*/false, /*untimed=*/false}); }

    void build(kit::playback::PlayerOptions options) {
        // The view is freed first. It is a child of the old window, so deleting the window first
        // would delete it under the unique_ptr, which would then delete it again.
        view.reset();
        window = std::make_unique<QWidget>();
        window->resize(320, 180);
        // The player is a child of the window, so replacing the window deletes the previous player
        // with it.
        player = new kit::playback::Player(options, window.get());
        record = std::make_shared<PlayerRecord>();
        // The lambdas capture the shared_ptr by value, so the record lives as long as any
        // connection does, apart from the fixture.
        auto r = record;
        QObject::connect(player, &kit::playback::Player::bufferingChanged, [r](bool on) {
            r->events << QStringLiteral("buffering:%1").arg(on ? 1 : 0);
        });
        QObject::connect(player, &kit::playback::Player::playingChanged, [r](bool on) {
            r->events << QStringLiteral("playing:%1").arg(on ? 1 : 0);
        });
        QObject::connect(player, &kit::playback::Player::endOfFile, [r] {
            r->events << QStringLiteral("eof");
            r->endOfFile = true;
        });
        QObject::connect(player, &kit::playback::Player::errorOccurred, [r](const QString& reason) {
            r->events << QStringLiteral("error:") + reason;
            r->lastError = reason;
        });
        view = std::unique_ptr<kit::playback::VideoView>(new kit::playback::VideoView(player, window.get()));
        view->setGeometry(0, 0, 320, 180);
        QObject::connect(view.get(), &kit::playback::VideoView::frameRendered, [r] { ++r->frames; });
        window->show();
    }

    QColor centre() {
        const QImage frame = view->grabFrame();
        if (frame.isNull()) return {};
        return frame.pixelColor(frame.width() / 2, frame.height() / 2);
    }

    // Fractions from 0 to 1 map onto pixel indices up to the last one. At 320 wide, fx = 1 gives
    // column 319 and fx = 0.5 gives 159.
    QColor pixelAt(double fx, double fy) {
        const QImage frame = view->grabFrame();
        if (frame.isNull()) return {};
        return frame.pixelColor(static_cast<int>(fx * (frame.width() - 1)),
                                static_cast<int>(fy * (frame.height() - 1)));
    }

    bool waitForColour(QColor colour) {
        return kit::testing::waitUntil([&] { return nearColour(centre(), colour); });
    }

    std::unique_ptr<QWidget> window;
    kit::playback::Player* player = nullptr;
    // Declared after window, so at teardown it is destroyed before the window that is its Qt
    // parent.
    std::unique_ptr<kit::playback::VideoView> view;
    std::shared_ptr<PlayerRecord> record;
};

}  // namespace tavrin::testing
