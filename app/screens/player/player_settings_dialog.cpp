/*
 * Builds the player settings dialog: a round close button, a brightness row and a volume row with
 * drawn sliders, and one chip per picture format, all focusable controls with hand-written arrow
 * maps. The dialog keeps its own copy of the levels in _levels. Rows and chips never change that
 * copy or their own value. They only emit brightnessStepped, brightnessDragged, volumeChanged or
 * pictureFormatChosen, so the display moves only when the owner calls setBrightness, setVolume or
 * setPictureFormat. open wraps the dialog in a DialogBox and opens it on a host. Sizes follow the
 * window height through settingsScale and are recomputed on show and on every resize of the
 * watched window.
 */
#include "app/screens/player/player_settings_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/screens/player/picture_format.h"
#include "app/screens/player/player_levels.h"
#include "kit/ui/dialog.h"
#include "kit/ui/dialog_box.h"
#include "kit/ui/focus.h"
#include "kit/ui/icons.h"
#include "kit/ui/theme.h"

using kit::ui::Direction;
using kit::ui::KeyPhase;
using kit::ui::lerpColor;
using kit::ui::withOpacity;

namespace player {

namespace {

// Duration of every focus look glowLook builds. The panel width cap goes to the DialogBox, and the
// height cap bounds settingsPanelMaxHeight.
constexpr int kAnimationMs = 140;
constexpr int kPanelMaxWidth = 450;
constexpr int kPanelMaxHeight = 540;

// Multiplies base by the scale and clamps the result; for example scaled(14, 0.75, 10, 18) gives
// 10.5, and scaled(7, 0.75, 5, 9) gives 5.25.
qreal scaled(qreal base, qreal s, qreal low, qreal high) {
    return std::clamp(base * s, low, high);
}

// Shared focus look: a single focus-cyan highlight shadow whose opacity and spread vary per
// control, with the common animation duration.
kit::ui::FocusLook glowLook(qreal scale, qreal glowOpacity, qreal spread, qreal radius,
                            bool round) {
    kit::ui::FocusLook look;
    look.scale = scale;
    look.durationMs = kAnimationMs;
    look.cornerRadius = radius;
    look.round = round;
    look.highlightShadows = {
        {withOpacity(kit::ui::theme::focusCyanColour, glowOpacity), 10, spread, {}}};
    return look;
}

// True only for the first press, so repeats and releases fall through to the caller's return
// false.
bool isDown(QKeyEvent* e) {
    return kit::ui::keyPhase(e) == KeyPhase::Down;
}

// Focuses a stop and consumes the key.
bool moveTo(QWidget* target) {
    // The key is consumed even when the target is null or cannot take focus, so arrows at an edge
    // keep focus where it is instead of escaping the dialog.
    if (target && kit::ui::canTakeFocus(target)) target->setFocus(Qt::OtherFocusReason);
    return true;
}

}  // namespace

// Window height over 420, held to 0.75–1.0: 720 gives 1.0, 360 gives about 0.857, and 300 gives
// 0.714, raised to 0.75.
qreal settingsScale(int windowHeight) {
    return std::clamp(windowHeight / 420.0, 0.75, 1.0);
}

int settingsPanelMaxHeight(int windowHeight) {
    // The panel leaves a 20 px margin, is capped at 540 and never goes negative: 720 gives 540,
    // 400 gives 380, and 10 gives 0.
    return std::max(0, std::min(kPanelMaxHeight, windowHeight - 20));
}

// ---- close button -----------------------------------------------------------

SettingsCloseButton::SettingsCloseButton(const QString& debugLabel, QWidget* parent)
    : FocusableControl(debugLabel, parent) {
    setFocusLook(glowLook(1.12, 0.55, 1, 16, true));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsCloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // t runs from 0 at rest to 1 when focused. The stroke grows from 1 to 2 px, and the circle is
    // inset by half of it so the stroke stays inside the widget.
    const qreal t = highlightProgress();
    const qreal border = 1 + t;
    const QRectF circle = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(lerpColor(withOpacity(kit::ui::theme::whiteColour, 0.24),
                            kit::ui::theme::focusCyanColour, t),
                  border));
    p.setBrush(lerpColor(withOpacity(kit::ui::theme::whiteColour, 0.06),
                         withOpacity(kit::ui::theme::focusCyanColour, 0.18), t));
    p.drawEllipse(circle);
    kit::ui::paintIcon(p, QRectF(rect()), kit::ui::Icon::Close, 20,
                       lerpColor(withOpacity(kit::ui::theme::whiteColour, 0.7),
                                 kit::ui::theme::focusCyanColour, t));
}

// ---- level rows -------------------------------------------------------------

namespace {
constexpr qreal kRowInsetX = 12;
constexpr qreal kGlyph = 22;
constexpr qreal kValueBox = 44;
constexpr qreal kSliderHeight = 36;
}  // namespace

SettingsLevelRow::SettingsLevelRow(Kind kind, const QString& debugLabel, QWidget* parent)
    : FocusableControl(debugLabel, parent), _kind(kind) {
    setActivationSet(std::nullopt);
    setFocusLook(glowLook(1.0, 0.35, 0.5, 12, false));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsLevelRow::setValue(double value) {
    // Values are held to 0..maximum(), and the row repaints only when the clamped value differs.
    value = std::clamp(value, 0.0, maximum());
    if (value == _value) return;
    _value = value;
    update();
}

QString SettingsLevelRow::valueText() const {
    // Brightness is kept as a fraction and shown as a percent (0.456 gives "46%"). Volume is shown
    // as a rounded whole number.
    if (_kind == Kind::Brightness) return QString::number(std::lround(_value * 100)) + "%";
    return QString::number(std::lround(_value));
}

void SettingsLevelRow::setScale(qreal scale) {
    _scale = scale;
    updateGeometry();
    update();
}

qreal SettingsLevelRow::insetY() const {
    return scaled(7, _scale, 5, 9);
}

qreal SettingsLevelRow::labelPx() const {
    return scaled(15.5, _scale, 14, 16.5);
}

// Width 300 is only a hint; the policy expands horizontally. Height is two vertical insets plus
// the label line plus the 36 px slider band; at scale 1 that is 14 + label + 36.
QSize SettingsLevelRow::sizeHint() const {
    const qreal label = QFontMetricsF(kit::ui::theme::textFont(labelPx(), QFont::Bold)).height();
    return {300, int(std::ceil(2 * insetY() + label + kSliderHeight))};
}

QRectF SettingsLevelRow::trackRect() const {
    // The slider band sits at the bottom, between the glyph (42 px from the left: 12 inset, 22
    // glyph, 8 gap) and the value box (60 px from the right). Its width is held at zero on very
    // narrow rows.
    const qreal top = height() - insetY() - kSliderHeight;
    const qreal left = kRowInsetX + kGlyph + 8;
    const qreal right = width() - kRowInsetX - kValueBox - 4;
    return {left, top, std::max(0.0, right - left), kSliderHeight};
}

double SettingsLevelRow::valueAt(qreal x) const {
    // The thumb's centre travels between the track's ends, inset by its radius.
    const QRectF track = trackRect().adjusted(10, 0, -10, 0);
    // A travel of zero width would divide by zero, so the current value is kept.
    if (track.width() <= 0) return _value;
    // Example: a track from 42 to 240 gives a travel from 52 to 230 (178 wide). A click at x = 141
    // is halfway and maps to maximum() / 2. Points beyond either end clamp to 0 or maximum().
    return std::clamp((x - track.left()) / track.width(), 0.0, 1.0) * maximum();
}

void SettingsLevelRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    const qreal border = 1 + t;
    kit::ui::paintBox(p, QRectF(rect()), 12,
                      lerpColor(withOpacity(kit::ui::theme::whiteColour, 0.03),
                                withOpacity(kit::ui::theme::focusCyanColour, 0.12), t),
                      lerpColor(withOpacity(kit::ui::theme::whiteColour, 0.12),
                                kit::ui::theme::focusCyanColour, t),
                      border);

    const QFont labelFont = kit::ui::theme::textFont(labelPx(), QFont::Bold);
    const qreal labelHeight = QFontMetricsF(labelFont).height();
    p.setFont(labelFont);
    p.setPen(lerpColor(kit::ui::theme::whiteColour, kit::ui::theme::focusCyanColour, t));
    p.drawText(
        QRectF(kRowInsetX, insetY(), width() - 2 * kRowInsetX, labelHeight),
        Qt::AlignLeft | Qt::AlignVCenter,
        _kind == Kind::Brightness ? QStringLiteral("Brightness") : QStringLiteral("Audio Volume"));

    const QRectF track = trackRect();
    const qreal midY = track.center().y();
    kit::ui::paintIcon(p, QRectF(kRowInsetX, midY - kGlyph / 2, kGlyph, kGlyph),
                       _kind == Kind::Brightness ? kit::ui::Icon::WbSunny : kit::ui::Icon::VolumeUp,
                       kGlyph,
                       lerpColor(withOpacity(kit::ui::theme::accentCyanColour, 0.75),
                                 kit::ui::theme::focusCyanColour, t));

    // Uses the same 10 px inset as valueAt, so the thumb is drawn exactly where a click at that x
    // would put the value.
    const QRectF travel = track.adjusted(10, 0, -10, 0);
    const qreal thickness = 4 + t;
    const qreal thumbX = travel.left() + travel.width() * (_value / maximum());
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(kit::ui::theme::whiteColour, 0.24));
    p.drawRoundedRect(QRectF(travel.left(), midY - thickness / 2, travel.width(), thickness),
                      thickness / 2, thickness / 2);
    const QColor active =
        lerpColor(kit::ui::theme::accentCyanColour, kit::ui::theme::focusCyanColour, t);
    p.setBrush(active);
    p.drawRoundedRect(
        QRectF(travel.left(), midY - thickness / 2, thumbX - travel.left(), thickness),
        thickness / 2, thickness / 2);
    // The thumb radius grows from 8 to 9.5 and the bar from 4 to 5 px as focus arrives.
    const qreal thumb = 8 + 1.5 * t;
    p.drawEllipse(QPointF(thumbX, midY), thumb, thumb);

    p.setFont(kit::ui::theme::textFont(13.5, QFont::Bold));
    p.setPen(lerpColor(withOpacity(kit::ui::theme::whiteColour, 0.7),
                       kit::ui::theme::focusCyanColour, t));
    p.drawText(QRectF(width() - kRowInsetX - kValueBox, track.top(), kValueBox, track.height()),
               Qt::AlignRight | Qt::AlignVCenter, valueText());
}

void SettingsLevelRow::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored so they reach the parent. A left press always takes focus, but
    // sliding starts only when the press lands on the track.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    setFocus(Qt::MouseFocusReason);
    if (trackRect().contains(event->position())) {
        _sliding = true;
        emit slid(valueAt(event->position().x()));
    }
}

void SettingsLevelRow::mouseMoveEvent(QMouseEvent* event) {
    // Once sliding, moves outside the track still emit, clamped to the ends by valueAt.
    if (!_sliding) return;
    emit slid(valueAt(event->position().x()));
}

void SettingsLevelRow::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Any release ends the slide, whatever button or position.
    _sliding = false;
}

// ---- chips ------------------------------------------------------------------

PictureFormatChip::PictureFormatChip(const QString& format, const QString& debugLabel,
                                     QWidget* parent)
    : FocusableControl(debugLabel, parent), _format(format) {
    setFocusLook(glowLook(1.06, 0.55, 1, 10, false));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PictureFormatChip::setSelected(bool selected) {
    if (_selected == selected) return;
    _selected = selected;
    update();
}

void PictureFormatChip::setScale(qreal scale) {
    _scale = scale;
    updateGeometry();
    update();
}

// Chip height is the text line plus twice a padding of scaled(9, s, 7, 10). The 80 px width is a
// hint, since chips share the row equally.
QSize PictureFormatChip::sizeHint() const {
    const qreal text = QFontMetricsF(kit::ui::theme::textFont(12.5, QFont::Bold)).height();
    return {80, int(std::ceil(text + 2 * scaled(9, _scale, 7, 10)))};
}

void PictureFormatChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    // Selected chips rest in fixed teal tones and unselected ones in faint white. Focus blends
    // fill, border and text toward focus cyan, with a stronger fill for the selected chip.
    const QColor restFill = _selected ? withOpacity(QColor(0x00838F), 0.42)
                                      : withOpacity(kit::ui::theme::whiteColour, 0.07);
    const QColor restBorder = _selected ? withOpacity(QColor(0x00ACC1), 0.70)
                                        : withOpacity(kit::ui::theme::whiteColour, 0.24);
    const QColor restText =
        _selected ? QColor(0x80DEEA) : withOpacity(kit::ui::theme::whiteColour, 0.7);
    const QColor activeFill = withOpacity(kit::ui::theme::focusCyanColour, _selected ? 0.28 : 0.14);
    kit::ui::paintBox(p, QRectF(rect()), 10, lerpColor(restFill, activeFill, t),
                      lerpColor(restBorder, kit::ui::theme::focusCyanColour, t), 1 + t);
    // The text turns bold once focus is more than halfway in, or always when selected.
    const bool bold = _selected || t > 0.5;
    const QFont font = kit::ui::theme::textFont(12.5, bold ? QFont::Bold : QFont::Medium);
    p.setFont(font);
    p.setPen(lerpColor(restText, kit::ui::theme::focusCyanColour, t));
    // The format name is elided to fit within 4 px of padding on each side.
    const QRectF box = QRectF(rect()).adjusted(4, 0, -4, 0);
    p.drawText(box, Qt::AlignCenter,
               QFontMetricsF(font).elidedText(_format, Qt::ElideRight, box.width()));
}

// ---- the dialog -------------------------------------------------------------

PlayerSettingsDialog::PlayerSettingsDialog(const QString& labelPrefix, const PlayerLevels& levels,
                                           QWidget* parent)
    : QWidget(parent), _levels(levels) {
    setObjectName(labelPrefix + QStringLiteral("SettingsDialogScope"));
    kit::ui::markFocusScope(this);
    _column = new QVBoxLayout(this);
    _column->setSpacing(0);

    auto* header = new QHBoxLayout;
    _title = new QLabel(QStringLiteral("Player Settings"));
    _close = new SettingsCloseButton(labelPrefix + QStringLiteral("SettingsClose"));
    header->addWidget(_title, 1);
    header->addWidget(_close);
    _column->addLayout(header);

    _brightness = new SettingsLevelRow(SettingsLevelRow::Kind::Brightness,
                                       labelPrefix + QStringLiteral("SettingsBrightness"));
    _volume = new SettingsLevelRow(SettingsLevelRow::Kind::Volume,
                                   labelPrefix + QStringLiteral("SettingsVolume"));
    // These four zero-height spacers (after the header, after each row and after the heading) are
    // resized by applyMetrics in the order they appear. Adding or removing one shifts which gap
    // lands where.
    _column->addSpacing(0);
    _column->addWidget(_brightness);
    _column->addSpacing(0);
    _column->addWidget(_volume);
    _column->addSpacing(0);

    _heading = new QLabel(QStringLiteral("Aspect Ratio"));
    _heading->setContentsMargins(4, 0, 0, 0);
    _column->addWidget(_heading);
    _column->addSpacing(0);

    _chipRow = new QHBoxLayout;
    _chipRow->setSpacing(8);
    const QString chipPrefix = labelPrefix + QStringLiteral("Aspect_");
    // Each chip's index equals its position in _chips, because it is taken before the append.
    // chipKey and chooseChip rely on that.
    for (const QString& format : pictureFormats()) {
        auto* chip = new PictureFormatChip(format, chipPrefix + format);
        const int index = int(_chips.size());
        chip->setKeyHandler([this, index](QKeyEvent* e) { return chipKey(index, e); });
        connect(chip, &kit::ui::FocusableControl::activated, this,
                [this, index] { chooseChip(index); });
        _chipRow->addWidget(chip, 1);
        _chips.append(chip);
    }
    _column->addLayout(_chipRow);

    // Arrow maps.
    _close->setKeyHandler([this](QKeyEvent* e) {
        // Only key-down is handled. Down goes to brightness, other arrows are consumed so focus
        // stays, and non-arrow keys fall into the default branch and return false.
        if (!isDown(e)) return false;
        switch (kit::ui::arrowDirection(e).value_or(Direction::Left)) {
            case Direction::Down:
                return moveTo(_brightness);
            default:
                return kit::ui::arrowDirection(e).has_value();
        }
    });
    connect(_close, &kit::ui::FocusableControl::activated, this,
            [this] { kit::ui::dismissDialog(this); });

    // Left and Right step on press and on repeat, so holding a key keeps stepping. Up and Down act
    // only on press. down is a callable so its target is resolved at key time.
    const auto rowKeys = [](SettingsLevelRow* row, QWidget* up, auto down, auto step) {
        row->setKeyHandler([row, up, down, step](QKeyEvent* e) {
            const KeyPhase phase = kit::ui::keyPhase(e);
            const auto direction = kit::ui::arrowDirection(e);
            if (!direction) return false;
            if (*direction == Direction::Left || *direction == Direction::Right) {
                if (phase != KeyPhase::Down && phase != KeyPhase::Repeat) return false;
                step(*direction == Direction::Right ? 1 : -1);
                return true;
            }
            if (phase != KeyPhase::Down) return false;
            return moveTo(*direction == Direction::Up ? up : down());
        });
    };
    rowKeys(
        _brightness, _close, [this]() -> QWidget* { return _volume; },
        [this](int d) { emit brightnessStepped(brightnessStep(_levels.brightness, d)); });
    rowKeys(
        _volume, _brightness,
        [this]() -> QWidget* {
            // Down from volume goes to the chip of the current format. An unknown format (index
            // -1) falls to the first chip, and with no chips value() yields nullptr, which moveTo
            // consumes.
            const qsizetype i = pictureFormats().indexOf(_levels.pictureFormat);
            return _chips.value(i < 0 ? 0 : int(i));
        },
        [this](int d) { emit volumeChanged(volumeStep(_levels.volume, d)); });
    // Brightness drags and brightness steps use separate signals. Volume uses volumeChanged for
    // both.
    connect(_brightness, &SettingsLevelRow::slid, this,
            [this](double v) { emit brightnessDragged(v); });
    connect(_volume, &SettingsLevelRow::slid, this, [this](double v) { emit volumeChanged(v); });

    // The rows start at the given levels, and the chip matching the given format is marked
    // selected.
    _brightness->setValue(levels.brightness);
    _volume->setValue(levels.volume);
    setPictureFormat(levels.pictureFormat);
    applyMetrics();
}

kit::ui::DialogRoute* PlayerSettingsDialog::open(QWidget* host, PlayerSettingsDialog* dialog) {
    // The panel gets a fixed style with max width 450. Its height cap is set later by
    // applyMetrics, which finds this box among the dialog's ancestors.
    auto* box =
        new kit::ui::DialogBox(dialog, {.background = QColor::fromRgba(0xEB10141D),
                                        .cornerRadius = 16,
                                        .border = withOpacity(kit::ui::theme::whiteColour, 0.12),
                                        .borderWidth = 1,
                                        .padding = 1,
                                        .maxWidth = kPanelMaxWidth});
    kit::ui::DialogOptions options;
    options.insets = QMargins(24, 10, 24, 10);
    kit::ui::DialogRoute* route = kit::ui::openDialog(host, box, options);
    // Focus on the brightness row is deferred to after the next frame rather than set at once.
    kit::ui::focusAfterNextFrame(dialog->brightnessRow());
    return route;
}

void PlayerSettingsDialog::setBrightness(double brightness) {
    // Both the copy used for the next step and the displayed row are updated.
    _levels.brightness = brightness;
    _brightness->setValue(brightness);
}

void PlayerSettingsDialog::setVolume(double volume) {
    _levels.volume = volume;
    _volume->setValue(volume);
}

void PlayerSettingsDialog::setPictureFormat(const QString& format) {
    _levels.pictureFormat = format;
    // Exactly the chips whose format equals the argument are selected; none when nothing matches.
    for (PictureFormatChip* chip : _chips) chip->setSelected(chip->format() == format);
}

void PlayerSettingsDialog::chooseChip(int index) {
    PictureFormatChip* chip = _chips.value(index);
    // Out-of-range indexes are ignored. The chip is focused (a tap may not have done so) before
    // the choice is emitted. Selection changes only when the owner calls setPictureFormat.
    if (!chip) return;
    chip->setFocus(Qt::OtherFocusReason);
    emit pictureFormatChosen(chip->format());
}

bool PlayerSettingsDialog::chipKey(int index, QKeyEvent* e) {
    if (!isDown(e)) return false;
    const auto direction = kit::ui::arrowDirection(e);
    if (!direction) return false;
    switch (*direction) {
        case Direction::Left:
            // Left and Right clamp at the ends, so at the first or last chip the key refocuses the
            // same chip and is consumed. Down is consumed with nowhere to go.
            return moveTo(_chips.value(std::max(0, index - 1)));
        case Direction::Right:
            return moveTo(_chips.value(std::min(int(_chips.size()) - 1, index + 1)));
        case Direction::Up:
            return moveTo(_volume);
        case Direction::Down:
            return true;
    }
    return false;
}

void PlayerSettingsDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The resize filter follows the current top-level window: it is removed from the old one
    // before being installed on the new one, so only one window is watched.
    if (_watchedWindow != window()) {
        if (_watchedWindow) _watchedWindow->removeEventFilter(this);
        _watchedWindow = window();
        _watchedWindow->installEventFilter(this);
    }
    applyMetrics();
}

bool PlayerSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the watched window relayout. The event is passed on, never consumed.
    if (watched == _watchedWindow && event->type() == QEvent::Resize) applyMetrics();
    return QWidget::eventFilter(watched, event);
}

void PlayerSettingsDialog::applyMetrics() {
    // A dialog that is its own window has no host height yet and uses 720, which gives scale 1.
    const int windowHeight = window() != this ? window()->height() : 720;
    const qreal s = settingsScale(windowHeight);
    // At s = 0.75 this is 10.5, rounded to 11. At s = 1 it is 14.
    const int insetY = qRound(scaled(14, s, 10, 18));
    _column->setContentsMargins(18, insetY, 18, insetY);

    QFont title = kit::ui::theme::textFont(scaled(14.5, s, 13, 15.5), QFont::DemiBold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    _title->setFont(title);
    _title->setStyleSheet(QStringLiteral("color: rgba(255,255,255,179);"));
    _heading->setFont(kit::ui::theme::textFont(scaled(15.5, s, 14, 16.5), QFont::Bold));
    _heading->setStyleSheet(QStringLiteral("color: kit::ui::theme::whiteColour;"));

    // The spacers sit after the header, after each row and after the heading.
    const int gaps[] = {qRound(scaled(6, s, 4, 10)), qRound(scaled(8, s, 6, 12)),
                        qRound(scaled(10, s, 6, 14)), qRound(scaled(8, s, 5, 10))};
    int gap = 0;
    // Spacers are matched in layout order. At s = 1 they become 6, 8, 10 and 8 px; at s = 0.75
    // they become 5 (4.5 rounds up), 6, 8 (7.5 rounds up) and 6 (6 rounds to 6).
    for (int i = 0; i < _column->count() && gap < 4; ++i) {
        if (QSpacerItem* spacer = _column->itemAt(i)->spacerItem()) {
            spacer->changeSize(0, gaps[gap++], QSizePolicy::Minimum, QSizePolicy::Fixed);
        }
    }
    _brightness->setScale(s);
    _volume->setScale(s);
    for (PictureFormatChip* chip : _chips) chip->setScale(s);
    _column->invalidate();
    // The nearest DialogBox ancestor gets the height cap for the current window, so the panel
    // shrinks with short windows.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* box = qobject_cast<kit::ui::DialogBox*>(w)) {
            box->setMaximumHeight(settingsPanelMaxHeight(windowHeight));
            box->updateGeometry();
            break;
        }
    }
    updateGeometry();
}

}  // namespace player
