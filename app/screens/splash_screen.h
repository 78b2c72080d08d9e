#pragma once

#include <QCoroTask>
#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

namespace kit::state {
class ProviderContainer;
}

// The first page ("/splash"): the logo fading in over a spinner while the
// portal's playlists are imported and the saved ones loaded; then, after at
// least the minimum display time, go to "/dashboard" when a saved playlist
// exists, else to "/". It has no controls.
class SplashScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kMinimumDisplay{2500};
    static constexpr std::chrono::milliseconds kFadeDuration{1500};

    // minimumDisplay: kMinimumDisplay, shorter in tests.
    explicit SplashScreen(kit::state::ProviderContainer& container,
                          std::chrono::milliseconds minimumDisplay = kMinimumDisplay,
                          QWidget* parent = nullptr);

    // The content's opacity now: 0 at creation, 1 once faded in.
    qreal fadeOpacity() const;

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
