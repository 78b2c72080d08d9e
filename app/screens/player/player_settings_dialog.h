#pragma once

// The small settings panel of the large players: brightness, audio volume
// and picture format, driven by arrows and activation keys or the mouse.
// It shows the values its player gives it and reports what the user asks
// for as signals; the player applies them and hands the new values back.
//
//   auto* settings = new player::PlayerSettingsDialog("Live", levels);
//   connect(settings, &PlayerSettingsDialog::brightnessStepped, ...);
//   kit::ui::DialogRoute* route = player::PlayerSettingsDialog::open(this, settings);

#include <QString>
#include <QWidget>

#include "kit/ui/focusable_control.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
namespace kit::ui {
class DialogRoute;
}  // namespace kit::ui

namespace player {

struct PlayerLevels {
    double brightness = 1.0;
    double volume = 100.0;
    QString pictureFormat;
};

// Scale and panel height for a window height: s = H / 420 in 0.75 .. 1,
// the panel at most 540 high and never more than H - 20.
qreal settingsScale(int windowHeight);
int settingsPanelMaxHeight(int windowHeight);

class SettingsCloseButton;
class SettingsLevelRow;
class PictureFormatChip;

class PlayerSettingsDialog : public QWidget {
    Q_OBJECT

public:
    // labelPrefix goes before the focus stops' labels: "Live" gives
    // "LiveSettingsBrightness", "LiveAspect_4:3".
    PlayerSettingsDialog(const QString& labelPrefix, const PlayerLevels& levels,
                         QWidget* parent = nullptr);

    // Opens the panel in the window of `host` as a modal dialog, with the
    // Brightness row focused after the first frame.
    static kit::ui::DialogRoute* open(QWidget* host, PlayerSettingsDialog* dialog);

    void setBrightness(double brightness);
    void setVolume(double volume);
    void setPictureFormat(const QString& format);
    const PlayerLevels& levels() const { return _levels; }

    SettingsCloseButton* closeButton() const { return _close; }
    SettingsLevelRow* brightnessRow() const { return _brightness; }
    SettingsLevelRow* volumeRow() const { return _volume; }
    PictureFormatChip* chip(int index) const { return _chips.value(index); }

signals:
    // A step by key, a move of the slider: the value asked for.
    void brightnessStepped(double brightness);
    void brightnessDragged(double brightness);
    void volumeChanged(double volume);
    void pictureFormatChosen(const QString& format);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyMetrics();
    void chooseChip(int index);
    bool chipKey(int index, QKeyEvent* event);

    PlayerLevels _levels;
    QWidget* _watchedWindow = nullptr;
    QLabel* _title = nullptr;
    QLabel* _heading = nullptr;
    QVBoxLayout* _column = nullptr;
    QHBoxLayout* _chipRow = nullptr;
    SettingsCloseButton* _close = nullptr;
    SettingsLevelRow* _brightness = nullptr;
    SettingsLevelRow* _volume = nullptr;
    QList<PictureFormatChip*> _chips;
};

// The round close button of the header.
class SettingsCloseButton : public kit::ui::FocusableControl {
    Q_OBJECT
public:
    explicit SettingsCloseButton(const QString& debugLabel, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One level row: its label, a glyph, a slider and the value as text. The
// row is the focus stop; the slider only follows the pointer.
class SettingsLevelRow : public kit::ui::FocusableControl {
    Q_OBJECT
public:
    enum class Kind { Brightness, Volume };
    SettingsLevelRow(Kind kind, const QString& debugLabel, QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return _value; }
    QString valueText() const;
    void setScale(qreal scale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

signals:
    // The pointer moved the slider to this value.
    void slid(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double maximum() const { return _kind == Kind::Brightness ? 1.0 : 100.0; }
    QRectF trackRect() const;
    double valueAt(qreal x) const;
    qreal insetY() const;
    qreal labelPx() const;

    Kind _kind;
    double _value = 0;
    qreal _scale = 1;
    bool _sliding = false;
};

// One picture-format chip.
class PictureFormatChip : public kit::ui::FocusableControl {
    Q_OBJECT
public:
    PictureFormatChip(const QString& format, const QString& debugLabel, QWidget* parent = nullptr);

    const QString& format() const { return _format; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    void setScale(qreal scale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _format;
    bool _selected = false;
    qreal _scale = 1;
};

}  // namespace player
