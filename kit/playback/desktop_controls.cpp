/*
 * Provides round icon buttons and seek or volume sliders that light up in cyan with focus, and an
 * overlay that lies exactly over a VideoView. The overlay follows the view's geometry through an
 * event filter, wakes on mouse movement or keys and hides its bars after kHideAfterMs unless a
 * slider is being dragged. Player signals refresh the times, the seek range and the play icon,
 * while slider and button signals seek, change volume, mute or switch full screen. Full screen
 * runs as a coroutine that may outlive the overlay, so it rechecks the overlay after waiting.
 */
#include "kit/playback/desktop_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/playback/player.h"
#include "kit/playback/video_view.h"
#include "kit/ui/focus.h"
#include "kit/ui/theme.h"

namespace kit::playback {

namespace {

const kit::Log desktopControlsLog("playback");

// Round controls grow by a tenth over 140 ms and cast a soft cyan glow when highlighted.
kit::ui::FocusLook roundLook() {
    kit::ui::FocusLook look;
    look.scale = 1.1;
    look.durationMs = 140;
    look.round = true;
    look.highlightShadows = {
        {kit::ui::withOpacity(kit::ui::theme::focusCyanColour, 0.5), 8, 1, {}}};
    return look;
}

}  // namespace

// ---- ControlButton ----------------------------------------------------------

ControlButton::ControlButton(const QString& debugLabel, kit::ui::Icon icon, QWidget* parent)
    : FocusableControl(debugLabel, parent), _icon(icon) {
    setFocusLook(roundLook());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ControlButton::setIcon(kit::ui::Icon icon) {
    // An unchanged icon skips the repaint.
    if (_icon == icon) return;
    _icon = icon;
    update();
}

void ControlButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    // highlightProgress() runs from 0 to 1, so the ring fades in and the icon shifts from white to
    // cyan as the highlight grows.
    if (t > 0) {
        p.setPen(QPen(kit::ui::withOpacity(kit::ui::theme::focusCyanColour, t), 2));
        p.setBrush(kit::ui::withOpacity(kit::ui::theme::focusCyanColour, 0.16 * t));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    kit::ui::paintIcon(p, QRectF(rect()), _icon, 28,
                       kit::ui::lerpColor(Qt::white, kit::ui::theme::focusCyanColour, t));
}

// ---- ControlSlider ----------------------------------------------------------

ControlSlider::ControlSlider(const QString& debugLabel, QWidget* parent)
    : FocusableControl(debugLabel, parent) {
    setActivationSet(std::nullopt);
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
    kit::ui::FocusLook look;
    look.durationMs = 140;
    look.cornerRadius = 12;
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ControlSlider::setRange(double maximum) {
    // The floor keeps the divisions by _maximum in valueAt() and xOf() finite; a range of zero or
    // below becomes a tiny positive one.
    _maximum = std::max(maximum, 1e-9);
    update();
}

void ControlSlider::setValue(double value) {
    // While the pointer drags, values from outside are dropped so the knob stays under the
    // pointer.
    if (_dragging) return;
    _value = std::clamp(value, 0.0, _maximum);
    update();
}

QRectF ControlSlider::track() const {
    // A zero-height line at mid-height, 10 px in from each side and at least 1 px wide, so
    // valueAt() never divides by zero: a 220 px slider spans x 10 to 210.
    return QRectF(10, height() / 2.0, std::max(1, width() - 20), 0);
}

double ControlSlider::valueAt(qreal x) const {
    const QRectF t = track();
    // With that track, x 110 gives (110 - 10) / 200 = 0.5 of the maximum; points outside the track
    // clamp to its ends.
    return std::clamp((x - t.left()) / t.width(), 0.0, 1.0) * _maximum;
}

qreal ControlSlider::xOf(double value) const {
    const QRectF t = track();
    return t.left() + t.width() * std::clamp(value / _maximum, 0.0, 1.0);
}

void ControlSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    if (t > 0) {
        p.setPen(QPen(kit::ui::withOpacity(kit::ui::theme::focusCyanColour, t), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
    const QRectF line = track();
    const qreal x = xOf(_value);
    const QColor active = kit::ui::lerpColor(QColor::fromRgba(kit::ui::theme::accentCyan),
                                             kit::ui::theme::focusCyanColour, t);
    // The unfilled part right of the knob is drawn first, then the filled part and a knob of
    // radius 7 over it.
    p.setPen(QPen(kit::ui::withOpacity(Qt::white, 0.3), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x, line.top()), line.topRight());
    p.setPen(QPen(active, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(line.topLeft(), QPointF(x, line.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(active);
    p.drawEllipse(QPointF(x, line.top()), 7, 7);
}

void ControlSlider::mousePressEvent(QMouseEvent* event) {
    // Only the left button drags; the value jumps to the pressed point at once.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    _dragging = true;
    _value = valueAt(event->position().x());
    update();
    emit dragged(_value);
}

void ControlSlider::mouseMoveEvent(QMouseEvent* event) {
    // Movement also wakes the controls, which listen further up.
    event->ignore();
    if (!_dragging) return;
    _value = valueAt(event->position().x());
    update();
    emit dragged(_value);
}

void ControlSlider::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a drag, or of another button, passes on.
    if (!_dragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    _dragging = false;
    _value = valueAt(event->position().x());
    update();
    emit released(_value);
}

void ControlSlider::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        event->accept();
        // Only a direction of +1 or -1 goes out; the listener picks the step size.
        emit stepped(event->key() == Qt::Key_Right ? 1 : -1);
        return;
    }
    FocusableControl::keyPressEvent(event);
}

// ---- DesktopControls --------------------------------------------------------

QString DesktopControls::timeText(qint64 ms) {
    // Negative times show as zero; 65000 ms gives "1:05" and 3725000 ms gives "1:02:05", hours
    // appearing from an hour up.
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    const QString ss = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds < 3600) return QStringLiteral("%1:%2").arg(seconds / 60).arg(ss);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(ss);
}

DesktopControls::DesktopControls(Player* player, VideoView* view, QWidget* parent)
    : QWidget(parent), _player(player), _view(view) {
    setObjectName(QStringLiteral("DesktopControls"));
    setMouseTracking(true);
    // The filter keeps the overlay on the view's geometry and turns mouse movement over the view
    // into a wake.
    view->installEventFilter(this);
    setGeometry(view->geometry());

    _bottomBar = new QWidget(this);
    _bottomBar->setMouseTracking(true);
    auto* row = new QHBoxLayout(_bottomBar);
    row->setContentsMargins(16, 24, 16, 12);
    row->setSpacing(8);
    _playPause = new ControlButton(
        QStringLiteral("ControlsPlayPause"),
        player->isPlaying() ? kit::ui::Icon::Pause : kit::ui::Icon::PlayArrow, _bottomBar);
    const auto timeLabel = [this] {
        auto* label = new QLabel(timeText(0), _bottomBar);
        label->setFont(kit::ui::theme::textFont(14, QFont::DemiBold));
        label->setStyleSheet(QStringLiteral("color: white;"));
        return label;
    };
    _position = timeLabel();
    _seek = new ControlSlider(QStringLiteral("ControlsSeek"), _bottomBar);
    _duration = timeLabel();
    _mute = new ControlButton(QStringLiteral("ControlsMute"), kit::ui::Icon::VolumeUp, _bottomBar);
    _volume = new ControlSlider(QStringLiteral("ControlsVolume"), _bottomBar);
    _volume->setFixedWidth(120);
    // Volume runs from 0 to 100.
    _volume->setRange(100);
    _volume->setValue(player->volume());
    _fullScreenButton = new ControlButton(QStringLiteral("ControlsFullScreen"),
                                          kit::ui::Icon::Fullscreen, _bottomBar);
    row->addWidget(_playPause);
    row->addWidget(_position);
    row->addWidget(_seek, 1);
    row->addWidget(_duration);
    row->addWidget(_mute);
    row->addWidget(_volume);
    row->addWidget(_fullScreenButton);
    kit::ui::DirectionalFocus::install(this);
    // Keys still reach the controls while they are hidden.
    setFocusPolicy(Qt::ClickFocus);
    // Movement over any control wakes them too: it travels up unhandled.
    for (QWidget* child : _bottomBar->findChildren<QWidget*>()) child->setMouseTracking(true);

    _hideTimer.setSingleShot(true);
    _hideTimer.setInterval(kHideAfterMs);
    // A hide that falls during a drag is skipped and comes again only after the next wake restarts
    // the timer.
    connect(&_hideTimer, &kit::Timer::timeout, this, [this] {
        // Not while the pointer drags a slider.
        if (_seek->isDragging() || _volume->isDragging()) return;
        setShown(false);
    });

    connect(_playPause, &kit::ui::FocusableControl::activated, this, [this] {
        // The player is checked before every use, as the overlay can outlive it.
        if (_player) _player->toggle();
    });
    connect(player, &Player::playingChanged, this, [this](bool playing) {
        _playPause->setIcon(playing ? kit::ui::Icon::Pause : kit::ui::Icon::PlayArrow);
    });
    connect(player, &Player::positionChanged, this, [this](qint64) { showTimes(); });
    connect(player, &Player::durationChanged, this, [this](qint64) { showTimes(); });
    connect(_seek, &ControlSlider::dragged, this,
            [this](double seconds) { _position->setText(timeText(qint64(seconds * 1000))); });
    connect(_seek, &ControlSlider::released, this, [this](double seconds) {
        if (_player) _player->seek(qint64(seconds * 1000));
    });
    connect(_seek, &ControlSlider::stepped, this, [this](int direction) {
        // Stepping is ignored while the duration is unknown; the target is clamped to 0 through
        // the duration, and the slider moves at once rather than waiting for positionChanged.
        if (!_player || _player->duration() <= 0) return;
        const qint64 target = std::clamp<qint64>(_player->position() + direction * kSeekStepMs, 0,
                                                 _player->duration());
        _player->seek(target);
        _seek->setValue(target / 1000.0);
    });
    connect(_volume, &ControlSlider::dragged, this, &DesktopControls::applyVolume);
    connect(_volume, &ControlSlider::released, this, &DesktopControls::applyVolume);
    connect(_volume, &ControlSlider::stepped, this, [this](int direction) {
        // One step changes the volume by kVolumeStep; applyVolume() settles the result.
        if (_player) applyVolume(_player->volume() + direction * kVolumeStep);
    });
    connect(_mute, &kit::ui::FocusableControl::activated, this, [this] {
        if (!_player) return;
        // Muting remembers the level and sets zero; unmuting restores it, or 100 when none was
        // remembered.
        if (_player->volume() > 0) {
            _volumeBeforeMute = _player->volume();
            applyVolume(0);
        } else {
            applyVolume(_volumeBeforeMute > 0 ? _volumeBeforeMute : 100);
        }
    });
    connect(_fullScreenButton, &kit::ui::FocusableControl::activated, this,
            &DesktopControls::toggleFullScreen);

    // Times, layout and the hide timer are primed so the controls start visible and correct.
    showTimes();
    layoutBars();
    raise();
    _hideTimer.start();
    // The play button takes focus only after the next frame.
    kit::ui::focusAfterNextFrame(_playPause);
}

// The top bar is reparented into the overlay and shows only while the controls are shown and not
// in full screen.
void DesktopControls::setTopBar(QWidget* bar) {
    _topBar = bar;
    bar->setParent(this);
    bar->setMouseTracking(true);
    bar->setVisible(_shown && !_fullScreen);
    layoutBars();
}

QString DesktopControls::positionText() const {
    return _position->text();
}

QString DesktopControls::durationText() const {
    return _duration->text();
}

void DesktopControls::showTimes() {
    if (!_player) return;
    const qint64 duration = _player->duration();
    _duration->setText(timeText(duration));
    // The seek range is the duration in seconds, at least 1, so an unknown duration of 0 still
    // gives a usable slider; the duration updates even mid-drag.
    _seek->setRange(std::max<double>(duration / 1000.0, 1));
    if (_seek->isDragging()) return;
    _position->setText(timeText(_player->position()));
    _seek->setValue(_player->position() / 1000.0);
}

void DesktopControls::applyVolume(double volume) {
    if (!_player) return;
    _player->setVolume(volume);
    // The slider and mute icon take the volume the player reports afterwards, not the one asked
    // for.
    _volume->setValue(_player->volume());
    _mute->setIcon(_player->volume() > 0 ? kit::ui::Icon::VolumeUp : kit::ui::Icon::VolumeOff);
}

void DesktopControls::toggleFullScreen() {
    // _switching refuses a second switch until the running one ends; the coroutine clears it on
    // success and failure alike.
    if (!_view || _switching) return;
    _switching = true;
    const bool on = !_fullScreen;
    QPointer<DesktopControls> alive(this);
    // The coroutine takes guarded pointers by value because it runs on after this call returns;
    // after the wait it touches nothing if the overlay is gone.
    auto task = [](QPointer<DesktopControls> self, QPointer<VideoView> view,
                   bool on) -> QCoro::Task<void> {
        try {
            auto set = view->setFullScreen(on);
            co_await std::move(set);
            if (!self) co_return;
            self->_fullScreen = on;
            self->_fullScreenButton->setIcon(on ? kit::ui::Icon::FullscreenExit
                                                : kit::ui::Icon::Fullscreen);
            if (self->_topBar) self->_topBar->setVisible(self->_shown && !on);
            self->layoutBars();
            emit self->fullScreenChanged(on);
        } catch (const std::exception& e) {
            desktopControlsLog.warning(QStringLiteral("Full screen failed: ") +
                                       QString::fromUtf8(e.what()));
        }
        if (self) self->_switching = false;
    };
    kit::fireAndForget(task(alive, _view, on), "fullScreen");
}

void DesktopControls::setShown(bool shown) {
    _shown = shown;
    // Focus is read before the bar hides; if it was inside, the overlay takes it so keys still
    // arrive while the controls are hidden.
    QWidget* focused = focusWidget();
    _bottomBar->setVisible(shown);
    if (_topBar) _topBar->setVisible(shown && !_fullScreen);
    setCursor(shown ? Qt::ArrowCursor : Qt::BlankCursor);
    if (!shown && focused && isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
}

void DesktopControls::wake() {
    // Showing and focusing happen only on the change from hidden; every wake restarts the hide
    // timer.
    if (!_shown) {
        setShown(true);
        kit::ui::focusAfterNextFrame(_playPause);
    }
    _hideTimer.start();
}

bool DesktopControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        setGeometry(_view->geometry());
    // The base filter's result is returned, so the view still gets its mouse movement.
    if (event->type() == QEvent::MouseMove) wake();
    return QWidget::eventFilter(watched, event);
}

void DesktopControls::mouseMoveEvent(QMouseEvent* event) {
    wake();
    event->accept();
}

void DesktopControls::keyPressEvent(QKeyEvent* event) {
    // Read before wake() shows the controls, to tell whether this key is the one that revealed
    // them.
    const bool wasShown = _shown;
    wake();
    switch (event->key()) {
        // Media keys toggle playback whether or not the controls were shown.
        case Qt::Key_MediaPlay:
        case Qt::Key_MediaPause:
        case Qt::Key_MediaTogglePlayPause:
            if (_player) _player->toggle();
            event->accept();
            return;
        default:
            break;
    }
    // The first key on hidden controls only shows them.
    if (!wasShown && !kit::ui::isBackKey(event)) {
        event->accept();
        return;
    }
    // Other keys pass up to the parent, and so does a back key that arrives while the controls are
    // hidden.
    event->ignore();
}

void DesktopControls::resizeEvent(QResizeEvent*) {
    layoutBars();
}

void DesktopControls::layoutBars() {
    // Each bar takes its own height hint: the bottom bar is pinned to the bottom edge, the top bar
    // to the top.
    const int bottom = _bottomBar->sizeHint().height();
    _bottomBar->setGeometry(0, height() - bottom, width(), bottom);
    if (_topBar) _topBar->setGeometry(0, 0, width(), _topBar->sizeHint().height());
}

void DesktopControls::paintEvent(QPaintEvent*) {
    if (!_shown) return;
    QPainter p(this);
    // Dark bands behind the bars keep them readable over any picture.
    const QRect bottom = _bottomBar->geometry().adjusted(0, -24, 0, 0);
    QLinearGradient fade(0, bottom.bottom(), 0, bottom.top());
    fade.setColorAt(0, QColor(0, 0, 0, 190));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(bottom, fade);
    if (_topBar && _topBar->isVisible()) {
        const QRect top = _topBar->geometry().adjusted(0, 0, 0, 24);
        QLinearGradient shade(0, top.top(), 0, top.bottom());
        shade.setColorAt(0, QColor(0, 0, 0, 190));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(top, shade);
    }
}

}  // namespace kit::playback
