/*
 * Implements the live player's channel picker: a dark panel with a title, a divider and a virtual
 * list of ChannelsListRow items, one per channel, with the playing channel marked. choose() shows
 * it through the kit dialog helper; activating a row closes it with that row's index. On its first
 * show, it waits one event-loop turn, then scrolls so the current channel is the third row and
 * focuses it. It tracks its window's resizes to refresh its size hint, and it wraps Up on the
 * first row and Down on the last row around the list.
 */
#include "app/screens/live_player/channels_list_dialog.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/ui/dialog.h"
#include "kit/ui/focus.h"
#include "kit/ui/theme.h"
#include "kit/ui/virtual_list.h"

using kit::ui::withOpacity;

namespace {

// Margin around the panel's content.
constexpr int kInset = 16;
// Gap between each row's slot and its rounded box.
constexpr int kRowInset = 4;

}  // namespace

ChannelsListRow::ChannelsListRow(QWidget* parent)
    : FocusableControl(QStringLiteral("ChannelsListRow"), parent) {
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
}

void ChannelsListRow::bind(int index, const Channel& channel, bool playing) {
    // Stores a 1-based number; paintEvent turns it into text.
    _number = index + 1;
    _title = channel.name.value_or(QStringLiteral("Unknown"));
    _playing = playing;
    update();
}

void ChannelsListRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kRowInset, kRowInset, -kRowInset, -kRowInset);
    p.setPen(Qt::NoPen);
    if (_playing) {
        p.setBrush(withOpacity(Qt::white, 0.12));
        p.drawRoundedRect(box, 8, 8);
    }
    const qreal t = highlightProgress();
    // The focus tint is drawn over the playing tint, so a focused playing row shows both.
    if (t > 0) {
        p.setBrush(withOpacity(kit::ui::theme::accentCyanColour, 0.3 * t));
        p.drawRoundedRect(box, 8, 8);
    }
    const QFont numberFont = kit::ui::theme::textFont(14, QFont::Bold);
    const QString number = QString::number(_number);
    // The number column is at least 40 px, or the text width plus 16 when that is larger. The
    // title starts after it and is elided on the right, 16 px before the box's edge.
    const qreal numberWidth =
        std::max(40.0, QFontMetricsF(numberFont).horizontalAdvance(number) + 16);
    p.setFont(numberFont);
    p.setPen(withOpacity(Qt::white, 0.54));
    p.drawText(QRectF(box.left() + 16, box.top(), numberWidth, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, number);
    const QFont titleFont = kit::ui::theme::textFont(16);
    const QRectF titleBox(box.left() + 16 + numberWidth, box.top(),
                          box.right() - 16 - (box.left() + 16 + numberWidth), box.height());
    p.setFont(titleFont);
    p.setPen(_playing ? kit::ui::theme::accentCyanColour : QColor(Qt::white));
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, titleBox.width()));
}

ChannelsListDialog::ChannelsListDialog(const QList<Channel>& channels, int currentIndex,
                                       QWidget* parent)
    : QWidget(parent),
      _channels(channels),
      _currentIndex(currentIndex),
      _list(new kit::ui::VirtualList(QStringLiteral("ChannelsList"))) {
    setObjectName(QStringLiteral("ChannelsListDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Channels"));
    title->setFont(kit::ui::theme::textFont(22, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(title);
    column->addSpacing(16);
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,61);"));
    divider->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(divider);
    column->addSpacing(16);
    column->addWidget(_list, 1);

    _list->setRowHeight(kRowHeight);
    _list->setFrameShape(QFrame::NoFrame);
    _list->viewport()->setAutoFillBackground(false);
    _list->setAttribute(Qt::WA_TranslucentBackground);
    _list->setItemWidgets<ChannelsListRow>(
        [](QWidget* parent) { return new ChannelsListRow(parent); },
        [this](int index, ChannelsListRow* row) {
            row->bind(index, _channels[index], index == _currentIndex);
        });
    connect(_list, &kit::ui::VirtualView::activated, this,
            [this](int index) { kit::ui::closeDialog(this, index); });
    _list->reset(int(_channels.size()));
}

QCoro::Task<std::optional<int>> ChannelsListDialog::choose(QWidget* host,
                                                           const QList<Channel>& channels,
                                                           int currentIndex) {
    return kit::ui::showDialog<int>(host, new ChannelsListDialog(channels, currentIndex));
}

int ChannelsListDialog::initialScrollOffset(int currentIndex) {
    // Keeps two rows above the current one. Indices 0 to 2 start at the top; index 7 scrolls by 5
    // rows, so it becomes the third visible row.
    return currentIndex <= 2 ? 0 : (currentIndex - 2) * kRowHeight;
}

QSize ChannelsListDialog::sizeHint() const {
    const QWidget* w = window();
    // When there is no separate window, because the dialog is its own window, it assumes 1280 by
    // 720, which gives 576 by 540.
    const QSize area = w && w != this ? w->size() : QSize(1280, 720);
    return {int(area.width() * 0.45), int(area.height() * 0.75)};
}

void ChannelsListDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Moves the event filter when the dialog is now in a different window, so resizes of that
    // window update the size hint.
    if (_watchedWindow != window()) {
        if (_watchedWindow) _watchedWindow->removeEventFilter(this);
        _watchedWindow = window();
        _watchedWindow->installEventFilter(this);
        updateGeometry();
    }
    if (!_started) {
        _started = true;
        // After the first frame, when the list knows its height.
        QPointer<ChannelsListDialog> alive(this);
        // `alive` guards against the dialog being deleted before the timer fires, and isVisible
        // skips the start if it was hidden in the meantime.
        QTimer::singleShot(0, this, [this, alive] {
            if (alive && isVisible()) start();
        });
    }
}

void ChannelsListDialog::start() {
    _list->setScrollOffset(initialScrollOffset(_currentIndex));
    // Scrolls even for an out-of-range index, but selects and focuses only a valid one.
    if (_currentIndex >= 0 && _currentIndex < _list->count()) {
        _list->setCurrentIndex(_currentIndex);
        _list->focusIndex(_currentIndex);
    }
}

bool ChannelsListDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _watchedWindow && event->type() == QEvent::Resize) updateGeometry();
    // Passes every event on; the filter only watches for resizes.
    return QWidget::eventFilter(watched, event);
}

void ChannelsListDialog::keyPressEvent(QKeyEvent* event) {
    // The list leaves Up on its first row and Down on its last to us.
    const auto direction = kit::ui::arrowDirection(event);
    const int last = _list->count() - 1;
    // Acts only on a key press of an arrow key with a non-empty list. Every other event is ignored
    // so that it propagates to the parent.
    if (kit::ui::keyPhase(event) == kit::ui::KeyPhase::Down && last >= 0 && direction) {
        const int current = _list->currentIndex();
        if (*direction == kit::ui::Direction::Up && current == 0) {
            event->accept();
            // Wraps: Up on the first row jumps to the last row, with the list scrolled fully down.
            _list->setScrollOffset(_list->maximumScrollOffset());
            _list->focusIndex(last);
            return;
        }
        if (*direction == kit::ui::Direction::Down && current == last) {
            event->accept();
            // Wraps: Down on the last row jumps back to the top row.
            _list->setScrollOffset(0);
            _list->focusIndex(0);
            return;
        }
    }
    event->ignore();
}

void ChannelsListDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::ui::paintBox(p, QRectF(rect()), 16, withOpacity(Qt::black, 0.85),
                      withOpacity(Qt::white, 0.12), 1);
}
