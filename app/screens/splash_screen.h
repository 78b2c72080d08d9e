#pragma once

#include <QCoroTask>
#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

namespace kit::state {
class ProviderContainer;
}

namespace kit::storage {
class Preferences;
}

// The first page ("/splash"): the logo fading in over a spinner while the
// portal's playlists are imported and the saved ones loaded; then, after at
// least the minimum display time, go to "/dashboard" when a saved playlist
// exists, else to "/". It has no controls. When the preference file could not
// be read at start, the first screen then tells so in a snack bar.
class SplashScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kMinimumDisplay{2500};
    static constexpr std::chrono::milliseconds kFadeDuration{1500};

    // minimumDisplay: kMinimumDisplay, shorter in tests.
    explicit SplashScreen(kit::state::ProviderContainer& container,
                          std::chrono::milliseconds minimumDisplay = kMinimumDisplay,
                          QWidget* parent = nullptr);

    // How long the notice of unreadable settings stays: long enough to read a path.
    static constexpr int kNoticeDuration = 12000;

    // The content's opacity now: 0 at creation, 1 once faded in.
    qreal fadeOpacity() const;

    // What the user is told about the preference file that could not be
    // read at load, in the language; empty when it was read.
    static QString preferencesNotice(const QString& language,
                                     const kit::storage::Preferences& preferences);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> _initializeApp();
    // Whether a saved playlist exists after the portal import; reads the
    // notifier before its first wait and uses no member after it.
    QCoro::Task<bool> _syncAndCheckSavedPlaylists();

    QRectF spinnerRect() const;

    kit::state::ProviderContainer& _container;
    const std::chrono::milliseconds _minimumDisplay;
    QVariantAnimation _animationController;
    QEasingCurve _fadeCurve;
    QVariantAnimation _spinner;
};
