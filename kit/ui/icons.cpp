/*
 * Maps each Icon value to its glyph name and code point through one constant table indexed by the
 * enum value, and draws glyphs in the icon font. The font is registered lazily: ensureIconFont
 * runs loadIconFont once per process through a function-local static and caches the result, and
 * iconFont calls it before building each QFont, so paintIcon and IconLabel need no setup call.
 * IconLabel is a fixed-size, non-focusable widget that repaints its glyph through paintIcon.
 */
#include "kit/ui/icons.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <array>

#include "kit/log/log.h"

namespace kit::ui {

namespace {

const Log iconsLog("ui");

// One table row: the enum value, the glyph's name as a UTF-16 literal and its single UTF-16 code
// point.
struct IconEntry {
    Icon icon;
    const char16_t* name;
    char16_t codePoint;
};

// Code points of the font's own name table.
constexpr std::array iconTable = {
    IconEntry{Icon::AccountCircle, u"account_circle", 0xe853},
    IconEntry{Icon::Add, u"add", 0xe145},
    IconEntry{Icon::ArrowBack, u"arrow_back", 0xe5c4},
    IconEntry{Icon::AspectRatio, u"aspect_ratio", 0xe85b},
    IconEntry{Icon::AttachFile, u"attach_file", 0xe226},
    IconEntry{Icon::CalendarToday, u"calendar_today", 0xe935},
    IconEntry{Icon::Close, u"close", 0xe5cd},
    IconEntry{Icon::Dashboard, u"dashboard", 0xe871},
    IconEntry{Icon::Delete, u"delete", 0xe872},
    IconEntry{Icon::Dns, u"dns", 0xe875},
    IconEntry{Icon::Email, u"email", 0xe0be},
    IconEntry{Icon::ErrorOutline, u"error_outline", 0xe001},
    IconEntry{Icon::Favorite, u"favorite", 0xe87d},
    IconEntry{Icon::FavoriteBorder, u"favorite_border", 0xe87e},
    IconEntry{Icon::Folder, u"folder", 0xe2c7},
    IconEntry{Icon::FolderOpen, u"folder_open", 0xe2c8},
    IconEntry{Icon::Fullscreen, u"fullscreen", 0xe5d0},
    IconEntry{Icon::FullscreenExit, u"fullscreen_exit", 0xe5d1},
    IconEntry{Icon::History, u"history", 0xe889},
    IconEntry{Icon::HourglassEmpty, u"hourglass_empty", 0xe88b},
    IconEntry{Icon::Label, u"label", 0xe892},
    IconEntry{Icon::Language, u"language", 0xe894},
    IconEntry{Icon::Link, u"link", 0xe157},
    IconEntry{Icon::List, u"list", 0xe896},
    IconEntry{Icon::LiveTv, u"live_tv", 0xe639},
    IconEntry{Icon::Lock, u"lock", 0xe897},
    IconEntry{Icon::LockOpen, u"lock_open", 0xe898},
    IconEntry{Icon::LockOutline, u"lock_outline", 0xe899},
    IconEntry{Icon::Logout, u"logout", 0xe9ba},
    IconEntry{Icon::Movie, u"movie", 0xe02c},
    IconEntry{Icon::MovieFilter, u"movie_filter", 0xe43a},
    IconEntry{Icon::Pause, u"pause", 0xe034},
    IconEntry{Icon::PauseCircleFilled, u"pause_circle_filled", 0xe035},
    IconEntry{Icon::Person, u"person", 0xe7fd},
    IconEntry{Icon::PlayArrow, u"play_arrow", 0xe037},
    IconEntry{Icon::PlayCircleFilled, u"play_circle_filled", 0xe038},
    IconEntry{Icon::PlaylistPlay, u"playlist_play", 0xe05f},
    IconEntry{Icon::PlaylistRemove, u"playlist_remove", 0xeb80},
    IconEntry{Icon::Refresh, u"refresh", 0xe5d5},
    IconEntry{Icon::Search, u"search", 0xe8b6},
    IconEntry{Icon::Settings, u"settings", 0xe8b8},
    IconEntry{Icon::Shield, u"shield", 0xe9e0},
    IconEntry{Icon::SkipNext, u"skip_next", 0xe044},
    IconEntry{Icon::SkipPrevious, u"skip_previous", 0xe045},
    IconEntry{Icon::Star, u"star", 0xe838},
    IconEntry{Icon::StarBorder, u"star_border", 0xe83a},
    IconEntry{Icon::StarHalf, u"star_half", 0xe839},
    IconEntry{Icon::SwapHoriz, u"swap_horiz", 0xe8d4},
    IconEntry{Icon::Sync, u"sync", 0xe627},
    IconEntry{Icon::Tv, u"tv", 0xe333},
    IconEntry{Icon::TvOff, u"tv_off", 0xe647},
    IconEntry{Icon::UnfoldMore, u"unfold_more", 0xe5d7},
    IconEntry{Icon::VideoCollection, u"video_collection", 0xe04a},
    IconEntry{Icon::VideoLibrary, u"video_library", 0xe04a},
    IconEntry{Icon::Visibility, u"visibility", 0xe8f4},
    IconEntry{Icon::VisibilityOff, u"visibility_off", 0xe8f5},
    IconEntry{Icon::VolumeOff, u"volume_off", 0xe04f},
    IconEntry{Icon::VolumeUp, u"volume_up", 0xe050},
    IconEntry{Icon::WbSunny, u"wb_sunny", 0xe430},
};

// A row added, removed or reordered out of step with the enum returns the wrong glyph with no
// error, so the table must keep exactly one row per enumerator in the enum's order.
const IconEntry& entryOf(Icon icon) {
    // The table follows the enum's order; the test of the table checks it.
    return iconTable[static_cast<size_t>(icon)];
}

// Relative to the program's folder (joined in loadIconFont), whereas systemFont is an absolute
// path.
const QString bundledFont = QStringLiteral("data/assets/fonts/MaterialIcons-Regular.ttf");
const QString systemFont = QStringLiteral(
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

bool loadIconFont() {
    // A family already registered, for example by the runtime, needs no file.
    if (QFontDatabase::hasFamily(iconFamily)) return true;
    const QStringList candidates = {
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + bundledFont, systemFont};
    for (const QString& file : candidates) {
        if (!QFile::exists(file)) continue;
        // A file that loads but does not provide the expected family does not end the search; the
        // next candidate is tried.
        if (QFontDatabase::addApplicationFont(file) >= 0 && QFontDatabase::hasFamily(iconFamily))
            return true;
    }
    // Reached when no candidate exists or provides the family; logged only once because
    // ensureIconFont caches the result.
    iconsLog.warning(QStringLiteral("The icon font \"%1\" is not available").arg(iconFamily));
    return false;
}

}  // namespace

const QList<Icon>& allIcons() {
    // Built once on the first call from the table's order, so it matches the enum's order as long
    // as the table does.
    static const QList<Icon> icons = [] {
        QList<Icon> list;
        for (const IconEntry& e : iconTable) list.append(e.icon);
        return list;
    }();
    return icons;
}

QString iconName(Icon icon) {
    return QString::fromUtf16(entryOf(icon).name);
}

char16_t iconCodePoint(Icon icon) {
    return entryOf(icon).codePoint;
}

QString iconText(Icon icon) {
    // One QChar is enough because each code point is a single char16_t unit.
    return QString(QChar(iconCodePoint(icon)));
}

bool ensureIconFont() {
    // The load and any warning happen on the first call only; later calls return the cached result
    // even when the font was missing.
    static const bool available = loadIconFont();
    return available;
}

QFont iconFont(qreal pixelSize) {
    ensureIconFont();
    QFont font(iconFamily);
    // Rounded to whole pixels and kept at least 1, since QFont does not accept a pixel size of 0
    // or less; 0.4 becomes 1 and 17.6 becomes 18.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // A glyph the font lacks must not be drawn from some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void paintIcon(QPainter& painter, const QRectF& rect, Icon icon, qreal pixelSize,
               const QColor& color) {
    // save/restore leaves the caller's font and pen as they were.
    painter.save();
    painter.setFont(iconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, iconText(icon));
    painter.restore();
}

IconLabel::IconLabel(Icon icon, qreal pixelSize, const QColor& color, QWidget* parent)
    : QWidget(parent), _icon(icon), _pixelSize(pixelSize), _color(color) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconLabel::setIcon(Icon icon) {
    _icon = icon;
    update();
}

void IconLabel::setColor(const QColor& color) {
    _color = color;
    update();
}

void IconLabel::setPixelSize(qreal pixelSize) {
    _pixelSize = pixelSize;
    // The size hint follows the pixel size, so the layout must be told to ask again.
    updateGeometry();
    update();
}

QSize IconLabel::sizeHint() const {
    // Rounded up so the glyph fits: 17.2 pixels gives an 18 by 18 square.
    const int side = qCeil(_pixelSize);
    return {side, side};
}

void IconLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintIcon(painter, rect(), _icon, _pixelSize, _color);
}

}  // namespace kit::ui
