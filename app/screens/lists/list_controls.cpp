/*
 * Builds the recycled item widgets of the list screens: a focusable category tile, a focusable
 * live channel row and a poster tile that only the pointer opens. Each bind() copies a row's
 * fields into child labels and images. resizeEvent lays the children out by hand in pixels.
 * paintEvent draws the box, blending the fill, border and icon colours from the idle look towards
 * cyan by the highlight progress t. Children ignore the mouse, so clicks reach the tile itself.
 * channelName supplies the fallback name shared by rows and posters.
 */
#include "app/screens/lists/list_controls.h"

#include <QPainter>
#include <algorithm>

#include "kit/ui/elided_label.h"
#include "kit/ui/icons.h"
#include "kit/ui/network_image.h"
#include "kit/ui/theme.h"

using namespace kit::ui;

namespace lists {

namespace {

const QColor violet = QColor::fromRgb(0x7C, 0x4D, 0xFF);
const QColor tileFill = QColor::fromRgb(0x1E, 0x22, 0x2B);

// The focus look shared by tiles and rows: a 150 ms transition to a soft cyan glow. Only the
// corner radius differs between callers.
FocusLook tileLook(qreal radius) {
    FocusLook look;
    look.durationMs = 150;
    look.cornerRadius = radius;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.35), 12, 0, QPointF()}};
    return look;
}

// The dark band under a poster's name, painted over the image. (A filled
// background would take the application style's colour, not this one.)
class NameBand : public QWidget {
public:
    explicit NameBand(QWidget* parent) : QWidget(parent) {
        // Lets clicks on the band fall through to the poster tile beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), withOpacity(Qt::black, 0.7));
    }
};

}  // namespace

QString channelName(const Channel& channel) {
    // A channel without a name shows as "Unknown".
    return channel.name.value_or(QStringLiteral("Unknown"));
}

// ---- category tile --------------------------------------------------------------

CategoryTile::CategoryTile(QWidget* parent)
    : FocusableControl(QStringLiteral("category_tile"), parent) {
    setFocusLook(tileLook(12));
    _name = new ElidedLabel(QString(), Qt::white, this);
    _name->setFont(theme::textFont(15, QFont::Bold));
    _name->setMaxLines(2);
    _name->setAlignment(Qt::AlignHCenter);
    _name->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CategoryTile::bind(const Category& category) {
    _type = category.type;
    _name->setText(category.name);
    update();
}

QString CategoryTile::nameText() const {
    return _name->text();
}

void CategoryTile::resizeEvent(QResizeEvent*) {
    // Leaves 12 px on each side. On a 200 px wide tile, the name gets 176 px and starts 4 px below
    // the middle, under the icon box, which ends 4 px above the middle.
    const int width = std::max(0, this->width() - 24);
    const int height = _name->heightForWidth(width);
    _name->setGeometry(12, this->height() / 2 + 4, width, height);
}

void CategoryTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    // As t goes from 0 to 1, the fill lightens towards 140 percent and the border widens from 1 to
    // 2 px.
    paintBox(p, QRectF(rect()), 12, lerpColor(tileFill, tileFill.lighter(140), t),
             lerpColor(withOpacity(Qt::white, 0.08), theme::focusCyanColour, t), 1 + t);
    // Any kind other than Live and Movies, Series included, gets the collection icon.
    const Icon icon = _type == CategoryType::Live     ? Icon::Folder
                      : _type == CategoryType::Movies ? Icon::MovieFilter
                                                      : Icon::VideoCollection;
    paintIcon(p, QRectF(0, height() / 2.0 - 44, width(), 40), icon, 36,
              lerpColor(withOpacity(Qt::white, 0.8), theme::focusCyanColour, t));
}

// ---- live channel row -----------------------------------------------------------

ChannelRow::ChannelRow(QWidget* parent) : FocusableControl(QStringLiteral("channel_row"), parent) {
    setFocusLook(tileLook(10));
    _logo = new NetworkImage(this);
    _logo->setFit(ImageFit::Contain);
    _logo->setDiskCacheEnabled(false);
    _logo->setFallbackIcon(Icon::LiveTv, 28, withOpacity(Qt::white, 0.6));
    _logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    _name = new ElidedLabel(QString(), Qt::white, this);
    _name->setFont(theme::textFont(16, QFont::Bold));
    _name->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChannelRow::bind(int index, const Channel& channel) {
    // Rows are numbered from 1, so index 0 shows "1".
    _number = QString::number(index + 1);
    _name->setText(channelName(channel));
    _logo->setUrl(channel.logo.value_or(QString()));
    update();
}

QString ChannelRow::nameText() const {
    return _name->text();
}

void ChannelRow::resizeEvent(QResizeEvent*) {
    // The logo sits after a 64 px column where the number is painted. The name starts 16 px after
    // the logo, at x 128, and stops 64 px before the right edge. That leaves room for the 36 px
    // play symbol drawn at width minus 52.
    _logo->setGeometry(64, (height() - 48) / 2, 48, 48);
    const int left = 64 + 48 + 16;
    _name->setGeometry(left, 0, std::max(0, width() - left - 64), height());
}

void ChannelRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    paintBox(p, QRectF(rect()), 10, lerpColor(tileFill, tileFill.lighter(140), t),
             lerpColor(withOpacity(Qt::white, 0.06), theme::focusCyanColour, t), 1 + t);
    p.setPen(withOpacity(Qt::white, 0.7));
    p.setFont(theme::textFont(15, QFont::Bold));
    p.drawText(QRect(8, 0, 48, height()), Qt::AlignCenter, _number);
    paintIcon(p, QRectF(width() - 52, (height() - 36) / 2.0, 36, 36), Icon::PlayCircleFilled, 36,
              violet);
}

// ---- poster tile ----------------------------------------------------------------

PosterTile::PosterTile(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("poster_tile"));
    setCursor(Qt::PointingHandCursor);
    _image = new NetworkImage(this);
    _image->setFit(ImageFit::Cover);
    _image->setCornerRadius(10);
    _image->setFallbackIcon(Icon::Movie, 40, withOpacity(Qt::white, 0.5));
    _image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The band at the foot lies over the image, so it is a child of its own.
    _band = new NameBand(this);
    _name = new ElidedLabel(QString(), Qt::white, _band);
    _name->setFont(theme::textFont(13, QFont::Bold));
    _name->setMaxLines(2);
    _name->setAlignment(Qt::AlignHCenter);
}

// Unlike the focusable tiles, this calls no update(), because its own painting does not depend on
// the bound channel.
void PosterTile::bind(const Channel& channel) {
    _name->setText(channelName(channel));
    _image->setUrl(channel.logo.value_or(QString()));
}

QString PosterTile::nameText() const {
    return _name->text();
}

void PosterTile::resizeEvent(QResizeEvent*) {
    _image->setGeometry(rect());
    const int width = std::max(0, this->width() - 12);
    const int height = _name->heightForWidth(width);
    // The band is the name's height plus 6 px above and below, pinned to the foot. For example, a
    // 40 px name makes a 52 px band whose top is 52 px above the bottom.
    _band->setGeometry(0, this->height() - height - 12, this->width(), height + 12);
    _name->setGeometry(6, 6, width, height);
}

void PosterTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A dark rounded backing with no border, lying under the image.
    paintBox(p, QRectF(rect()), 10, tileFill, Qt::transparent, 0);
}

}  // namespace lists
