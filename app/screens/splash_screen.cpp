/*
 * Shows the splash page, a logo and a spinner that fade in along an ease-in curve, while a
 * coroutine started in the constructor syncs and loads the saved playlists. Two animations drive
 * the painting: the fade controller repaints the whole widget, and the looping spinner repaints
 * only its own rectangle. _initializeApp waits for both the playlist check and a minimum display
 * time. It then goes to the dashboard when playlists exist, or to the root route otherwise. Last,
 * it shows a snack bar if the preferences could not be read. The page may be deleted during the
 * awaits, so the coroutine guards it with a QPointer.
 */
#include "app/screens/splash_screen.h"

#include <QCoroSignal>
#include <QPainter>
#include <QPointer>
#include <exception>

#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/widgets/brand_logo.h"
#include "kit/async/async.h"
#include "kit/async/clock.h"
#include "kit/log/log.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/storage/preferences.h"
#include "kit/ui/snack_bar.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

namespace {

const kit::Log splashLog("splash");

// The column's geometry: logo box, gap and spinner, stacked and centred vertically; spinnerRect
// and paintEvent compute the same top.
constexpr qreal logoBox = 250;
constexpr qreal gap = 40;
constexpr qreal spinnerSize = 36;
constexpr qreal spinnerStroke = 4;

// An awaitable pause on a single-shot timer that lives in the coroutine frame until it fires.
QCoro::Task<void> delay(std::chrono::milliseconds duration) {
    kit::Timer timer;
    timer.setSingleShot(true);
    timer.start(int(duration.count()));
    co_await qCoro(&timer, &kit::Timer::timeout);
}

// The ease-in curve: a cubic Bézier through (0.42, 0) and (1, 1).
QEasingCurve easeIn() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    return curve;
}

}  // namespace

SplashScreen::SplashScreen(kit::state::ProviderContainer& container,
                           std::chrono::milliseconds minimumDisplay, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _minimumDisplay(minimumDisplay),
      _fadeCurve(easeIn()) {
    setObjectName(QStringLiteral("SplashScreen"));

    // The controller runs from 0 to 1 once over kFadeDuration, and fadeOpacity maps that progress
    // through the curve.
    _animationController.setStartValue(0.0);
    _animationController.setEndValue(1.0);
    _animationController.setDuration(int(kFadeDuration.count()));
    connect(&_animationController, &QVariantAnimation::valueChanged, this, [this] { update(); });

    _spinner.setStartValue(0.0);
    _spinner.setEndValue(1.0);
    _spinner.setDuration(kit::ui::spinnerPeriodMs);
    // A loop count of -1 repeats without end, so the spinner turns for the page's whole life.
    _spinner.setLoopCount(-1);
    connect(&_spinner, &QVariantAnimation::valueChanged, this,
            [this] { update(spinnerRect().adjusted(-2, -2, 2, 2).toAlignedRect()); });

    _animationController.start();
    _spinner.start();
    // The task is not awaited here; fireAndForget takes it along with a label.
    kit::fireAndForget(_initializeApp(), "splash start-up");
}

qreal SplashScreen::fadeOpacity() const {
    // The ease-in curve lags the linear progress, so the fade starts slowly and speeds up.
    return _fadeCurve.valueForProgress(_animationController.currentValue().toReal());
}

QCoro::Task<void> SplashScreen::_initializeApp() {
    QPointer<SplashScreen> self(this);
    // The minimum display time runs from now, alongside the import.
    auto minimumDisplay = delay(_minimumDisplay);
    auto check = _syncAndCheckSavedPlaylists();
    // The check is awaited first while the timer keeps running, so the total wait is the longer of
    // the two.
    const bool hasPlaylists = co_await std::move(check);
    co_await std::move(minimumDisplay);
    // If the page was deleted during the awaits, the QPointer is null and nothing more happens.
    if (!self) co_return;
    kit::routing::Router* router = kit::routing::Router::of(self);
    // Start-up navigation happens only if this page is still on top.
    if (!router || router->topPage() != self) co_return;
    // The window is captured before go, which replaces this page.
    QWidget* window = self->window();
    router->go(hasPlaylists ? QStringLiteral("/dashboard") : QStringLiteral("/"));
    // On the first screen, once: the snack bar belongs to the window, not
    // to this page, which the go has just replaced.
    const QString notice =
        preferencesNotice(_container.read(languageProvider), kit::storage::Preferences::instance());
    if (!notice.isEmpty()) {
        splashLog.info(QStringLiteral("telling the user that the settings could not be read"));
        kit::ui::showSnackBar(window, notice, {.durationMs = kNoticeDuration});
    }
}

QString SplashScreen::preferencesNotice(const QString& language,
                                        const kit::storage::Preferences& preferences) {
    const auto& problem = preferences.loadProblem();
    // No load problem means an empty notice, and the caller then shows no snack bar.
    if (!problem) return {};
    // Not moved aside, the unreadable file stays where it was and nothing is saved.
    const bool kept = !problem->movedAsidePath.isEmpty();
    const QString text =
        Translate::text(language, kept ? QStringLiteral("settings_unreadable")
                                       : QStringLiteral("settings_unreadable_not_saved"));
    // {path} becomes the moved-aside path when there is one, and otherwise the preferences file's
    // own path.
    return QString(text).replace(QStringLiteral("{path}"),
                                 kept ? problem->movedAsidePath : preferences.filePath());
}

QCoro::Task<bool> SplashScreen::_syncAndCheckSavedPlaylists() {
    // Each stage handles its own failure: without a notifier the result is false at once, a failed
    // sync is only logged and loading still runs, and a failed load leaves found false.
    std::shared_ptr<SavedPlaylistsNotifier> notifier;
    try {
        notifier = _container.read(savedPlaylistsProvider.notifier());
    } catch (const std::exception& e) {
        splashLog.warning(
            QStringLiteral("The saved playlists are not available: %1").arg(e.what()));
        co_return false;
    }
    try {
        auto sync = notifier->syncRemotePlaylists();
        co_await std::move(sync);
    } catch (const std::exception& e) {
        // No network or no portal: start with what is stored.
        splashLog.info(QStringLiteral("Portal import skipped: %1").arg(e.what()));
    }
    bool found = false;
    try {
        auto load = notifier->loadPlaylists();
        const QList<Account> playlists = co_await std::move(load);
        // At least one stored playlist counts as found.
        found = !playlists.isEmpty();
    } catch (const std::exception& e) {
        splashLog.warning(
            QStringLiteral("The saved playlists could not be loaded: %1").arg(e.what()));
    }
    co_return found;
}

QRectF SplashScreen::spinnerRect() const {
    // For example, at a height of 800 the top is (800 - 326) / 2 = 237, so the spinner starts at
    // 237 + 250 + 40 = 527.
    const qreal columnTop = (height() - (logoBox + gap + spinnerSize)) / 2;
    return QRectF((width() - spinnerSize) / 2, columnTop + logoBox + gap, spinnerSize, spinnerSize);
}

void SplashScreen::paintEvent(QPaintEvent*) {
    using namespace kit::ui;
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(theme::pageBackground));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The opacity applies to everything drawn after it, logo and spinner alike; the background
    // filled before it stays opaque.
    p.setOpacity(fadeOpacity());

    const qreal columnTop = (height() - (logoBox + gap + spinnerSize)) / 2;
    const QRectF box((width() - logoBox) / 2, columnTop, logoBox, logoBox);
    // A null logo is skipped, which leaves only the spinner.
    if (const QImage& logo = brandLogo(); !logo.isNull()) p.drawImage(logoRectIn(box), logo);

    paintSpinnerArc(p, spinnerRect(), _spinner.currentValue().toReal(),
                    QColor::fromRgba(theme::accentCyan), spinnerStroke);
}
