/*
 * Builds the plain address player. The screen owns a Player, a VideoView that draws it and
 * DesktopControls over that view; the controls take a top bar holding Back and the title. The
 * address is opened once, at the end of construction, after the Back connection is made. The
 * destructor disposes the player, and paintEvent fills black under the view.
 */
#include "app/screens/video_player/video_player_screen.h"

#include <QHBoxLayout>
#include <QPainter>

#include "kit/playback/desktop_controls.h"
#include "kit/playback/player.h"
#include "kit/playback/video_view.h"
#include "kit/routing/router.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/theme.h"

VideoPlayerScreen::VideoPlayerScreen(QString url, QString title,
                                     kit::playback::AddressSource source, QWidget* parent)
    : QWidget(parent), _url(std::move(url)) {
    setObjectName(QStringLiteral("VideoPlayerScreen"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    _player = new kit::playback::Player({}, this);
    _view = new kit::playback::VideoView(_player, this);
    _view->setFit(kit::playback::VideoView::Fit::Contain);
    _controls = new kit::playback::DesktopControls(_player, _view, this);

    auto* top = new QWidget;
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(12, 12, 16, 12);
    row->setSpacing(8);
    _back = new kit::playback::ControlButton(QStringLiteral("PlayerBack"), kit::ui::Icon::ArrowBack,
                                             top);
    _title = new kit::ui::ElidedLabel(title, Qt::white, top);
    // The title size is 20 scaled by 4/3, about 26.7, the same font the on-demand player uses for
    // its title.
    QFont font = kit::ui::theme::textFont(20 * 4 / 3.0, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    _title->setFont(font);
    row->addWidget(_back);
    row->addWidget(_title, 1);
    _controls->setTopBar(top);
    // Back pops the current page through the router that holds this screen; with no router above
    // it, the click does nothing.
    connect(_back, &kit::ui::FocusableControl::activated, this, [this] {
        if (auto* router = kit::routing::Router::of(this)) router->pop();
    });

    _player->open(_url, source);
}

VideoPlayerScreen::~VideoPlayerScreen() {
    // The view lets go of its render context before the core goes.
    _player->dispose();
}

QString VideoPlayerScreen::shownTitle() const {
    return _title->text();
}

// Only the view is placed here, always covering the whole screen, so the picture follows every
// resize.
void VideoPlayerScreen::resizeEvent(QResizeEvent*) {
    _view->setGeometry(rect());
}

void VideoPlayerScreen::paintEvent(QPaintEvent*) {
    // WA_OpaquePaintEvent was set, so this fill has to cover every pixel; wherever the view draws
    // nothing, black shows.
    QPainter(this).fillRect(rect(), Qt::black);
}
