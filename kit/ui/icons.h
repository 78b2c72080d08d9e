#pragma once

// Material icon glyphs from the bundled icon font (family "Material Icons").
//
//   auto* heart = new kit::ui::IconLabel(kit::ui::Icon::Favorite, 18,
//   QColor(kit::ui::theme::focusCyan)); kit::ui::paintIcon(painter, iconRect,
//   kit::ui::Icon::Refresh, 18, colour);   // inside a paintEvent

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;
class QRectF;

namespace kit::ui {

// The glyphs the screens use; each is one code point of the font.
enum class Icon {
    AccountCircle,
    Add,
    ArrowBack,
    AspectRatio,
    AttachFile,
    CalendarToday,
    Close,
    Dashboard,
    Delete,
    Dns,
    Email,
    ErrorOutline,
    Favorite,
    FavoriteBorder,
    Folder,
    FolderOpen,
    Fullscreen,
    FullscreenExit,
    History,
    HourglassEmpty,
    Label,
    Language,
    Link,
    List,
    LiveTv,
    Lock,
    LockOpen,
    LockOutline,
    Logout,
    Movie,
    MovieFilter,
    Pause,
    PauseCircleFilled,
    Person,
    PlayArrow,
    PlayCircleFilled,
    PlaylistPlay,
    PlaylistRemove,
    Refresh,
    Search,
    Settings,
    Shield,
    SkipNext,
    SkipPrevious,
    Star,
    StarBorder,
    StarHalf,
    SwapHoriz,
    Sync,
    Tv,
    TvOff,
    UnfoldMore,
    VideoCollection,
    VideoLibrary,
    Visibility,
    VisibilityOff,
    VolumeOff,
    VolumeUp,
    WbSunny,
};

// Every icon of the enum, in its order.
const QList<Icon>& allIcons();

// The font's name for the glyph ("favorite", "play_arrow").
QString iconName(Icon icon);
char16_t iconCodePoint(Icon icon);
// The one-character text that shows the glyph in the icon font.
QString iconText(Icon icon);

inline const QString iconFamily = QStringLiteral("Material Icons");

// Makes the icon font available once per process: it is used when already
// known (the runtime registers the bundled fonts), else loaded from the
// bundled asset folder beside the program or from the system font package.
// Returns whether the family is available.
bool ensureIconFont();

// The icon font at a pixel size.
QFont iconFont(qreal pixelSize);

// Draws the glyph centred in `rect`.
void paintIcon(QPainter& painter, const QRectF& rect, Icon icon, qreal pixelSize,
               const QColor& color);

// A glyph as a widget: a square of its pixel size, no focus.
class IconLabel : public QWidget {
    Q_OBJECT

public:
    IconLabel(Icon icon, qreal pixelSize, const QColor& color, QWidget* parent = nullptr);

    void setIcon(Icon icon);
    void setColor(const QColor& color);
    void setPixelSize(qreal pixelSize);
    Icon icon() const { return _icon; }
    QColor color() const { return _color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon _icon;
    qreal _pixelSize;
    QColor _color;
};

}  // namespace kit::ui
