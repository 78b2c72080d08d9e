/*
 * Provides the focusable pieces of the details screen: a favourite heart, a five-star rating, text
 * action buttons, season chips, and episode rows that hold a play icon. It also has helpers that
 * build posters and label-and-value info rows. Each control paints itself and blends its colours
 * by highlightProgress() from the FocusableControl base, using a look from glowLook or set
 * directly. An EpisodeRow contains a PlayIcon, and activating either one emits the row's
 * playRequested.
 */
#include "app/screens/details/details_controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/ui/elided_label.h"
#include "kit/ui/focus_look.h"
#include "kit/ui/icons.h"
#include "kit/ui/network_image.h"
#include "kit/ui/theme.h"

namespace details {

using namespace kit::ui;

namespace {

const QColor amber = QColor(0xFF, 0xC1, 0x07);

constexpr int starSize = 24;
// Width divided by height of a poster. makePoster derives the height as width / 0.68.
constexpr qreal posterRatio = 0.68;

// Each control built with this shares the same cyan glow and 150 ms duration. They differ only in
// corner radius, the round flag and scale.
FocusLook glowLook(qreal radius, bool round, qreal scale) {
    FocusLook look;
    look.durationMs = 150;
    look.cornerRadius = radius;
    look.round = round;
    look.scale = scale;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.4), 10, 0, QPointF()}};
    return look;
}

}  // namespace

// ---- heart ---------------------------------------------------------------------

FavoriteToggle::FavoriteToggle(QWidget* parent)
    : FocusableControl(QStringLiteral("details_favorite"), parent) {
    // A fixed 48-pixel square with the round look and a scale of 1.0.
    setFixedSize(48, 48);
    setFocusLook(glowLook(0, true, 1.0));
}

void FavoriteToggle::setFavorite(bool favorite) {
    // Returns early when the state is unchanged, which avoids a needless repaint.
    if (_favorite == favorite) return;
    _favorite = favorite;
    update();
}

void FavoriteToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    // The ring is drawn only while t > 0, with an opacity equal to t, so there is no outline at
    // rest.
    p.setPen(t > 0 ? QPen(withOpacity(theme::focusCyanColour, t), 2) : Qt::NoPen);
    p.setBrush(withOpacity(theme::whiteColour, 0.08 * t));
    // Inset by one pixel so the 2-pixel pen stays inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    // A favourite shows a filled cyan heart, otherwise a white outline. The icon's colour does not
    // follow focus.
    paintIcon(p, QRectF(rect()), _favorite ? Icon::Favorite : Icon::FavoriteBorder, 28,
              _favorite ? theme::focusCyanColour : theme::whiteColour);
}

// ---- stars ---------------------------------------------------------------------

StarRow::StarRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// starFills maps the value to per-star fills. paintEvent reads entries 0 to 4.
void StarRow::setValue(double value) {
    _fills = starFills(value);
    update();
}

// Five 24-pixel stars side by side: 120 by 24.
QSize StarRow::sizeHint() const {
    return QSize(starSize * 5, starSize);
}

void StarRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i) {
        const Icon icon = _fills[i] == StarFill::Full   ? Icon::Star
                          : _fills[i] == StarFill::Half ? Icon::StarHalf
                                                        : Icon::StarBorder;
        // Star i is drawn at x = i * 24 in amber, whatever its fill.
        paintIcon(p, QRectF(i * starSize, 0, starSize, starSize), icon, starSize, amber);
    }
}

// ---- buttons --------------------------------------------------------------------

ActionButton::ActionButton(const QString& debugLabel, const QString& label, QWidget* parent)
    : FocusableControl(debugLabel, parent), _label(label) {
    // The font is set on the widget, so sizeHint's fontMetrics and paintEvent both use the same
    // bold 16.
    setFont(theme::textFont(16, QFont::Bold));
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusLook(glowLook(10, false, 1.05));
}

QSize ActionButton::sizeHint() const {
    // Adds 56 pixels around the label. For example, a label 80 wide gives a button 136 wide.
    return QSize(fontMetrics().horizontalAdvance(_label) + 56, 46);
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    // The fill goes from 12 % white to solid cyan, and the border fades in with t.
    paintBox(p, QRectF(rect()), 10,
             lerpColor(withOpacity(theme::whiteColour, 0.12), theme::focusCyanColour, t),
             withOpacity(theme::focusCyanColour, t), 2);
    // The text turns from white to black, so it stays readable on the full cyan fill.
    p.setPen(lerpColor(theme::whiteColour, Qt::black, t));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, _label);
}

// ---- poster and rows ----------------------------------------------------------------

NetworkImage* makePoster(const QString& url, int width, QWidget* parent) {
    auto* poster = new NetworkImage(parent);
    // For example, a width of 150 gives 150 / 0.68 ≈ 220.6, rounded to 221.
    poster->setFixedSize(width, qRound(width / posterRatio));
    poster->setFit(ImageFit::Cover);
    poster->setCornerRadius(8);
    // The placeholder uses the same 8-pixel corner radius as the poster.
    poster->setFallbackPainter([](QPainter& p, const QRectF& box) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(theme::whiteColour, 0.08));
        p.drawRoundedRect(box, 8, 8);
    });
    // The URL is set last, after the fit, radius and fallback are configured.
    poster->setUrl(url);
    return poster;
}

QWidget* buildInfoRow(const QString& label, QWidget* value, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("info_row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    auto* name = new QLabel(label, row);
    name->setObjectName(QStringLiteral("info_label"));
    // The label has a fixed width so values in stacked rows start at the same x.
    name->setFixedWidth(140);
    name->setFont(theme::textFont(15, QFont::Bold));
    name->setStyleSheet(QStringLiteral("color: #B3FFFFFF;"));
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Top alignment keeps the label beside the first line when a value wraps onto several lines.
    layout->addWidget(name, 0, Qt::AlignTop);
    // The value is reparented to the row, which takes it over from any earlier parent.
    value->setParent(row);
    layout->addWidget(value, 1);
    return row;
}

QVBoxLayout* buildInfoRows(std::initializer_list<std::pair<QString, QWidget*>> rows,
                           QWidget* parent) {
    // The column is returned without a parent, so the caller must install it. Each row gets the
    // given parent and is then placed in the column.
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    for (const auto& [label, value] : rows) column->addWidget(buildInfoRow(label, value, parent));
    return column;
}

QLabel* plainText(const QString& name, const QString& text, int size, QFont::Weight weight,
                  const QString& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Plain text format, so characters that look like markup are shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::textFont(size, weight));
    // The colour string is put directly into a style sheet, so it must be in a form that style
    // sheets accept.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return label;
}

QWidget* infoText(const QString& text, QWidget* parent) {
    return plainText(QStringLiteral("info_value"), text, 15, QFont::Normal,
                     QStringLiteral("#FFFFFF"), parent);
}

// ---- seasons and episodes ---------------------------------------------------------------

SeasonChip::SeasonChip(const QString& season, QWidget* parent)
    : FocusableControl(QStringLiteral("season_chip"), parent), _season(season) {
    // sizeHint measures the bold font, while paintEvent removes bold for an unselected chip. The
    // width therefore fits both states.
    setFont(theme::textFont(15, QFont::Bold));
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusLook(glowLook(20, false, 1.05));
}

QString SeasonChip::label() const {
    // The word is fixed English. For example, season "3" gives "Season 3".
    return QStringLiteral("Season ") + _season;
}

void SeasonChip::setSelected(bool selected) {
    if (_selected == selected) return;
    _selected = selected;
    update();
}

QSize SeasonChip::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(label()) + 40, 40);
}

void SeasonChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    // A selected chip is filled solid cyan; an unselected one gets 10 % white.
    const QColor fill =
        _selected ? QColor::fromRgba(theme::accentCyan) : withOpacity(theme::whiteColour, 0.1);
    // The 2-pixel border fades from transparent to white as focus rises.
    paintBox(p, QRectF(rect()), 20, fill,
             lerpColor(withOpacity(theme::whiteColour, 0), theme::whiteColour, t), 2);
    QFont f = font();
    f.setBold(_selected);
    p.setFont(f);
    // Black text on the cyan fill. Otherwise the text is white at 0.7 opacity at rest, rising to
    // 1.0 when fully focused.
    p.setPen(_selected ? QColor(Qt::black) : withOpacity(theme::whiteColour, 0.7 + 0.3 * t));
    p.drawText(rect(), Qt::AlignCenter, label());
}

PlayIcon::PlayIcon(QWidget* parent) : FocusableControl(QStringLiteral("episode_play"), parent) {
    // A fixed 40-pixel circle that grows by 1.1 when focused.
    setFixedSize(40, 40);
    setFocusLook(glowLook(0, true, 1.1));
}

void PlayIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    p.setPen(t > 0 ? QPen(withOpacity(theme::focusCyanColour, t), 2) : Qt::NoPen);
    p.setBrush(withOpacity(theme::focusCyanColour, 0.12 * t));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    // The icon is always cyan; only the ring and fill follow focus.
    paintIcon(p, QRectF(rect()), Icon::PlayCircleFilled, 30, theme::focusCyanColour);
}

EpisodeRow::EpisodeRow(const QString& title, QWidget* parent)
    : FocusableControl(QStringLiteral("episode_row"), parent) {
    setFixedHeight(56);
    // Its own border only: the play icon inside carries the glow, and
    // nested glows cannot be drawn.
    FocusLook look;
    look.durationMs = 150;
    setFocusLook(look);
    _title = new ElidedLabel(title, theme::whiteColour, this);
    _title->setFont(theme::textFont(16));
    // The play icon is a child control that can take focus itself.
    _play = new PlayIcon(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 8, 0);
    layout->setSpacing(12);
    layout->addWidget(_title, 1);
    layout->addWidget(_play);
    // Activating either the row or its play icon emits the same playRequested, so callers connect
    // to one signal.
    connect(this, &FocusableControl::activated, this, &EpisodeRow::playRequested);
    connect(_play, &FocusableControl::activated, this, &EpisodeRow::playRequested);
}

QString EpisodeRow::title() const {
    return _title->text();
}

void EpisodeRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Highlighted only while the row itself has focus. When focus moves to the play icon, the
    // row's border and extra fill drop away.
    const qreal t = hasFocus() ? highlightProgress() : 0;
    // The fill rises from 5 % white at rest to 10 % when focused, and the cyan border fades in
    // with t.
    paintBox(p, QRectF(rect()), 10, withOpacity(theme::whiteColour, 0.05 + 0.05 * t),
             withOpacity(theme::focusCyanColour, t), 2);
}

}  // namespace details
