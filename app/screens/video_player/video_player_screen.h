#pragma once

// The plain address player behind "/player": plays one address unchanged
// with the video view's standard desktop controls and a top bar of a Back
// button and the title. It records nothing and shows no message: an address
// that cannot be opened leaves the view black with its controls.

#include <QString>
#include <QWidget>

#include "kit/playback/address.h"

namespace kit::playback {
class DesktopControls;
class Player;
class VideoView;
}  // namespace kit::playback
namespace kit::ui {
class ElidedLabel;
class FocusableControl;
}  // namespace kit::ui

class VideoPlayerScreen : public QWidget {
    Q_OBJECT

public:
    VideoPlayerScreen(QString url, QString title, kit::playback::AddressSource source,
                      QWidget* parent = nullptr);
    ~VideoPlayerScreen() override;

    const QString& url() const { return _url; }
    QString shownTitle() const;
    kit::playback::Player* mediaPlayer() const { return _player; }
    kit::playback::VideoView* videoView() const { return _view; }
    kit::playback::DesktopControls* controls() const { return _controls; }
    kit::ui::FocusableControl* backButton() const { return _back; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const QString _url;
    kit::playback::Player* _player = nullptr;
    kit::playback::VideoView* _view = nullptr;
    kit::playback::DesktopControls* _controls = nullptr;
    kit::ui::FocusableControl* _back = nullptr;
    kit::ui::ElidedLabel* _title = nullptr;
};
