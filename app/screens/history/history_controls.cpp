/*
 * Draws the history screen's row card and sets up its clear-history dialog. HistoryRow::bind turns
 * a history item into badge, detail and time strings and passes them to the pill, name label and
 * image. resizeEvent places those children around a thumbnail rectangle that is centred
 * vertically. paintEvent draws the focus-blended box, the detail line, either the time or a fixed
 * bar, and the play symbol. It positions the text from the name label's geometry, which
 * resizeEvent sets. formatTimeAgo is the free helper that bind uses for live entries.
 */
#include "app/screens/history/history_controls.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "kit/ui/elided_label.h"
#include "kit/ui/focus.h"
#include "kit/ui/icons.h"
#include "kit/ui/network_image.h"
#include "kit/ui/theme.h"

using namespace kit::ui;

namespace history {

namespace {

// This grey is shared by the non-live pill, the darkened image fallback and the fill of a fully
// focused row.
const QColor darkGrey = QColor::fromRgb(0x42, 0x42, 0x42);

// This inset is used on both sides: the thumbnail starts at it and the play symbol ends at it.
constexpr int kPadding = 12;
constexpr QSize kThumbnail(140, 80);
constexpr int kPlaySize = 40;

// The kind's pill over the thumbnail's corner: red with a white dot for
// live entries, dark grey for the others.
class KindPill : public QWidget {
public:
    explicit KindPill(QWidget* parent) : QWidget(parent) {
        // The pill ignores the mouse, so clicks on it fall through to the row underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void show(const QString& text, bool live) {
        _text = text;
        _live = live;
        const QFontMetrics metrics(theme::textFont(10, QFont::Bold));
        // The width adds 12 for 6 px of padding on each side, or 22 when live, so that text
        // starting at 16 still ends 6 px from the edge. For example, a 30 px "LIVE" becomes a pill
        // 52 px wide.
        setFixedSize(metrics.horizontalAdvance(text) + (live ? 22 : 12), metrics.height() + 4);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_live ? QColor::fromRgba(theme::red) : darkGrey);
        // A corner radius of half the height gives fully round ends at any text width.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        int textLeft = 6;
        if (_live) {
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(7, height() / 2.0 - 3, 6, 6));
            textLeft = 16;
        }
        p.setPen(Qt::white);
        p.setFont(theme::textFont(10, QFont::Bold));
        p.drawText(rect().adjusted(textLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, _text);
    }

private:
    QString _text;
    bool _live = false;
};

}  // namespace

QString formatTimeAgo(const QDateTime& time, const QDateTime& now) {
    // Whole milliseconds cut the same way as whole microseconds would.
    const qint64 ms = time.msecsTo(now);
    // Integer division cuts towards zero. A future time gives a negative count, which max turns
    // into 1. For example, 90 minutes is 5,400,000 ms: minutes is 90, which is not below 60, so
    // hours is 1 and the result is "1 HOURS AGO". Eight days gives "LAST WEEK".
    const qint64 minutes = ms / 60'000;
    if (minutes < 60) return QString::number(std::max<qint64>(minutes, 1)) + " MINUTES AGO";
    const qint64 hours = ms / 3'600'000;
    if (hours < 24) return QString::number(hours) + " HOURS AGO";
    const qint64 days = ms / 86'400'000;
    if (days < 7) return QString::number(days) + " DAYS AGO";
    return QStringLiteral("LAST WEEK");
}

// ---- row ------------------------------------------------------------------------

HistoryRow::HistoryRow(QWidget* parent) : FocusableControl(QStringLiteral("history_row"), parent) {
    FocusLook look;
    look.durationMs = 150;
    look.cornerRadius = 12;
    // The corner radius of 12 matches the rounded box that paintEvent draws, so the cyan glow
    // follows the card's outline.
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.3), 12, 0, QPointF()}};
    setFocusLook(look);

    _image = new NetworkImage(this);
    _image->setCornerRadius(8);
    _image->setLoadingSpinner(true);
    _image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // This painter draws a darkened grey box with a faded movie icon in place of the picture.
    _image->setFallbackPainter([](QPainter& p, const QRectF& box) {
        p.fillRect(box, darkGrey.darker(150));
        paintIcon(p, box, Icon::Movie, 32, withOpacity(Qt::white, 0.5));
    });
    _pill = new KindPill(this);
    _name = new ElidedLabel(QString(), Qt::white, this);
    _name->setFont(theme::textFont(17, QFont::Bold));
    _name->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HistoryRow::bind(const HistoryItem& item, const QDateTime& now) {
    // Only "live" and "series" are treated specially. Any other type is shown as its own name in
    // capitals, so "movie" becomes "MOVIE".
    _live = item.streamType == QLatin1String("live");
    _series = item.streamType == QLatin1String("series");
    _badge = _live ? QStringLiteral("LIVE") : item.streamType.toUpper();
    if (_live) {
        _detail = QStringLiteral("Playing Now");
        _time = formatTimeAgo(item.viewedAt, now);
    } else {
        // These detail texts are fixed strings and do not come from the item's data.
        _detail = _series ? QStringLiteral("Episode • VOD") : QStringLiteral("VOD • 2h 15m");
        _time.clear();
    }
    static_cast<KindPill*>(_pill)->show(_badge, _live);
    _name->setText(item.name);
    // Live logos are contained so the whole logo stays visible, while other covers are cropped to
    // fill the thumbnail.
    _image->setFit(_live ? ImageFit::Contain : ImageFit::Cover);
    _image->setUrl(item.coverUrl.value_or(QString()));
    update();
}

QString HistoryRow::nameText() const {
    return _name->text();
}

QRect HistoryRow::thumbnailRect() const {
    // At the row height of 104, the top is (104 − 80) / 2 = 12.
    return QRect(QPoint(kPadding, (height() - kThumbnail.height()) / 2), kThumbnail);
}

void HistoryRow::resizeEvent(QResizeEvent*) {
    const QRect thumb = thumbnailRect();
    _image->setGeometry(thumb);
    _pill->move(thumb.topLeft() + QPoint(4, 4));
    // right() is left + width − 1, so the name starts at 12 + 140 − 1 + 1 + 16 = 168. Its width
    // leaves room for the play symbol plus 28 px, and is clamped at 0 for very narrow rows.
    const int left = thumb.right() + 1 + 16;
    _name->setGeometry(left, thumb.top() + 4, std::max(0, width() - left - kPlaySize - 28),
                       _name->sizeHint().height());
}

void HistoryRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Progress t runs from 0 to 1. It blends the fill from dark grey to darkGrey and the border
    // from faint white to cyan, and widens the border from 1 to 2.
    const qreal t = highlightProgress();
    paintBox(p, QRectF(rect()), 12, lerpColor(QColor::fromRgb(0x1E, 0x1E, 0x1E), darkGrey, t),
             lerpColor(withOpacity(Qt::white, 0.08), theme::focusCyanColour, t), 1 + t);

    const QRect thumb = thumbnailRect();
    const int left = thumb.right() + 1 + 16;
    // The detail line sits 8 px below the name label, so it follows that label's height.
    int y = _name->geometry().bottom() + 8;
    const QFont small = theme::textFont(13);
    const QFontMetrics metrics(small);
    p.setFont(small);
    p.setPen(withOpacity(Qt::white, 0.6));
    p.drawText(QRect(left, y, width() - left, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               _detail);
    y += metrics.height() + 6;
    if (_live) {
        paintIcon(p, QRectF(left, y, 14, metrics.height()), Icon::History, 14,
                  withOpacity(Qt::white, 0.6));
        p.setPen(withOpacity(Qt::white, 0.6));
        p.drawText(QRect(left + 20, y, width() - left - 20, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, _time);
    } else {
        // Fixed marks, not a real progress.
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(Qt::white, 0.12));
        p.drawRoundedRect(QRectF(left, y + 4, 120, 3), 1.5, 1.5);
        p.setBrush(theme::focusCyanColour);
        // The cyan mark covers 80 of the 120 px track for series and 40 px for other kinds.
        p.drawRoundedRect(QRectF(left, y + 4, _series ? 80 : 40, 3), 1.5, 1.5);
    }

    // The play symbol is a square of kPlaySize, kept kPadding from the right edge and centred
    // vertically.
    const QRectF play(width() - kPadding - kPlaySize, (height() - kPlaySize) / 2.0, kPlaySize,
                      kPlaySize);
    paintIcon(p, play, Icon::PlayCircleFilled, kPlaySize, theme::focusCyanColour);
}

// ---- dialog ---------------------------------------------------------------------

namespace {

// Both buttons bare until focused; Delete in red.
DeleteDialog::Looks clearLooks() {
    const QColor red = QColor::fromRgba(theme::redAccent);
    return {{Qt::transparent, Qt::transparent, 2, Qt::white},
            {withOpacity(Qt::white, 0.08), theme::focusCyanColour, 2, Qt::white},
            {Qt::transparent, Qt::transparent, 2, red},
            {withOpacity(red, 0.12), theme::focusCyanColour, 2, red},
            440};
}

}  // namespace

ClearHistoryDialog::ClearHistoryDialog(const QString& title, const QString& message,
                                       QWidget* parent)
    : DeleteDialog({title, message, QStringLiteral("Cancel"), QStringLiteral("Delete")},
                   clearLooks(), parent) {
    // The dialog gets its own object name, separate from the base DeleteDialog.
    setObjectName(QStringLiteral("clearHistoryDialog"));
}

}  // namespace history
