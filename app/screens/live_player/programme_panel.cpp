/*
 * Shows the playing channel's current and next programme from the guide provider, or a fallback
 * line with the channel's name. setChannel derives the guide key from the channel's address and
 * rebuilds; refresh rebuilds only to re-take the progress. build reduces the watched guide answer
 * to one of three states (Loading, Fallback, Guide), at most two programmes and a progress
 * fraction, and the text getters, sizeHint and painting read only those fields. When the size hint
 * changes, rowsChanged lets the screen place its parts again.
 */
#include "app/screens/live_player/programme_panel.h"

#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "app/providers/catalogue_providers.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/focus_look.h"
#include "kit/ui/icons.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

using kit::ui::withOpacity;

namespace live_player {

namespace {

// Rows are 22 px with 4 px gaps: two rows give 48 px, three give 74 px.
constexpr int kRowHeight = 22;

QString timesOf(const EpgProgram& programme) {
    return formatTime(programme.start) + QStringLiteral(" - ") + formatTime(programme.stop);
}

}  // namespace

std::optional<QString> guideStreamId(const Channel& channel) {
    const QUrl url(channel.url);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    // Split before decoding: an encoded "/" inside the password is no separator.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(u'/');
    // "/live/<user>/<password>/<id>.<ext>": the kind word, then three segments.
    const qsizetype live = segments.lastIndexOf(QStringLiteral("live"));
    // In that example "live" is at index 1 and the size is 5, so 1 == 5 − 4 passes;
    // "/live/u/123.ts" gives 1 against 0 and has no id.
    if (live < 0 || live != segments.size() - 4) return std::nullopt;
    QString id = QUrl::fromPercentEncoding(segments.last().toUtf8());
    // Only the last extension is cut: "123.ts" gives "123", "a.b.ts" gives "a.b", and a segment
    // with no dot is kept whole.
    if (const qsizetype dot = id.lastIndexOf(u'.'); dot >= 0) id.truncate(dot);
    // A segment such as ".ts" leaves nothing and yields none.
    if (id.isEmpty()) return std::nullopt;
    return id;
}

QString formatTime(const QDateTime& time) {
    const QTime t = time.toLocalTime().time();
    const int hour = t.hour();
    // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM, so 00:05 gives "12:05 AM".
    const int shown = hour == 0 ? 12 : (hour <= 12 ? hour : hour - 12);
    return QStringLiteral("%1:%2 %3")
        .arg(shown)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

double programmeProgress(const EpgProgram& programme, const QDateTime& now) {
    // secsTo gives 0 when either time is invalid, which also lands in the 0 case.
    const qint64 total = programme.start.secsTo(programme.stop);
    if (total < 1) return 0;
    const qint64 elapsed = programme.start.secsTo(now);
    // From 20:00 to 21:00 the total is 3600 s; at 20:15 the share is 900/3600 = 0.25. Before the
    // start it clamps to 0 and after the stop to 1.
    return std::clamp(double(elapsed) / double(total), 0.0, 1.0);
}

bool guideIsOutdated(const QList<EpgProgram>& programmes, const QDateTime& now) {
    // Only the first programme is checked; an empty list or an invalid stop time never counts as
    // outdated.
    return !programmes.isEmpty() && programmes.first().stop.isValid() &&
           programmes.first().stop <= now;
}

ProgrammePanel::ProgrammePanel(kit::state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      _watcher(new kit::state::ProviderWatcher(
          container, this, [this](kit::state::ProviderWatcher& w) { build(w); })),
      _spinner(new kit::ui::Spinner(this)) {
    setObjectName(QStringLiteral("ProgrammePanel"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The height is fixed to sizeHint, so it changes only through build's updateGeometry.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _spinner->setColor(kit::ui::theme::accentCyanColour);
    _spinner->setDiameter(20);
    _spinner->hide();
}

void ProgrammePanel::setChannel(const Channel& channel) {
    _channel = channel;
    _key = guideStreamId(channel);
    refresh();
}

void ProgrammePanel::refresh() {
    _watcher->rebuild();
}

void ProgrammePanel::build(kit::state::ProviderWatcher& watcher) {
    // Taken before any state changes, so the comparison at the end detects a change in row count.
    const QSize before = sizeHint();
    _programmes.clear();
    _progress = 0;
    if (!_key) {
        _shown = Shown::Fallback;
    } else {
        const kit::state::AsyncValue<QList<EpgProgram>> guide = watcher.watch(epgProvider(*_key));
        const QDateTime now = QDateTime::currentDateTime();
        // Checked first and only for a settled answer, so invalidating it cannot loop while the
        // new request is still loading.
        if (const QList<EpgProgram>* programmes = guide.valueOrNull();
            programmes && !guide.isLoading() && guideIsOutdated(*programmes, now)) {
            // Kept alive for the process: ask again instead of showing an old "now".
            watcher.invalidate(epgProvider(*_key));
            _shown = Shown::Loading;
        } else if (guide.isLoading() && !guide.isRefreshing()) {
            _shown = Shown::Loading;
        } else if (guide.hasError() || !guide.valueOrNull() || guide.valueOrNull()->isEmpty()) {
            _shown = Shown::Fallback;
        } else {
            _shown = Shown::Guide;
            // At most two programmes are kept: the current one and the next.
            _programmes = guide.valueOrNull()->mid(0, 2);
            _progress = programmeProgress(_programmes.first(), now);
        }
    }
    _spinner->setVisible(_shown == Shown::Loading);
    updateGeometry();
    // Called directly to re-centre the spinner, because the widget's size may not have changed;
    // the handler ignores its argument.
    resizeEvent(nullptr);
    update();
    if (sizeHint() != before) emit rowsChanged();
}

QString ProgrammePanel::nowText() const {
    switch (_shown) {
        case Shown::Loading:
            return {};
        case Shown::Fallback:
            return QStringLiteral("Now: ") + _channel.name.value_or(QStringLiteral("Unavailable"));
        case Shown::Guide:
            return _programmes.first().title;
    }
    return {};
}

QString ProgrammePanel::nowTimes() const {
    switch (_shown) {
        case Shown::Loading:
            return {};
        case Shown::Fallback:
            return QStringLiteral("--:-- --");
        case Shown::Guide:
            return timesOf(_programmes.first());
    }
    return {};
}

QString ProgrammePanel::nextText() const {
    return _shown == Shown::Guide && _programmes.size() > 1 ? _programmes[1].title : QString();
}

QString ProgrammePanel::nextTimes() const {
    return _shown == Shown::Guide && _programmes.size() > 1 ? timesOf(_programmes[1]) : QString();
}

QSize ProgrammePanel::sizeHint() const {
    // Loading draws nothing and leaves a fixed 50 px for the spinner.
    if (_shown == Shown::Loading) return {600, 50};
    // The now row and the bar row are always present, and the next row only when it has text.
    const int rows = 2 + (nextText().isEmpty() && nextTimes().isEmpty() ? 0 : 1);
    return {600, rows * kRowHeight + (rows - 1) * 4};
}

void ProgrammePanel::resizeEvent(QResizeEvent*) {
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void ProgrammePanel::paintEvent(QPaintEvent*) {
    if (_shown == Shown::Loading) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const auto line = [&](qreal top, const QString& left, const QString& right, const QFont& font,
                          const QColor& colour, qreal indent) {
        p.setFont(font);
        p.setPen(colour);
        const QFontMetricsF metrics(font);
        const qreal rightWidth = metrics.horizontalAdvance(right) + 2;
        // With a width of 600 and times 100 px wide, the right box is 102 px and the title gets
        // 600 − 102 − 12 = 486 px before eliding.
        const QRectF leftBox(indent, top, std::max(0.0, w - indent - rightWidth - 12), kRowHeight);
        p.drawText(leftBox, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(left, Qt::ElideRight, leftBox.width()));
        p.drawText(QRectF(w - rightWidth, top, rightWidth, kRowHeight),
                   Qt::AlignRight | Qt::AlignVCenter, right);
    };
    line(0, nowText(), nowTimes(), kit::ui::theme::textFont(16, QFont::Bold), Qt::white, 0);

    // The TV mark and the thin bar.
    const qreal barTop = kRowHeight + 4;
    kit::ui::paintIcon(p, QRectF(0, barTop + 2, 18, 18), kit::ui::Icon::Tv, 16,
                       withOpacity(Qt::white, 0.7));
    const QRectF bar(26, barTop + kRowHeight / 2.0 - 1, std::max(0.0, w - 26), 2);
    p.fillRect(bar, withOpacity(Qt::white, 0.24));
    p.fillRect(QRectF(bar.topLeft(), QSizeF(bar.width() * _progress, bar.height())),
               kit::ui::theme::accentCyanColour);

    if (!nextText().isEmpty() || !nextTimes().isEmpty()) {
        // The third row starts at 2 × 26 = 52, below the bar row and its gap.
        line(2 * (kRowHeight + 4), nextText(), nextTimes(), kit::ui::theme::textFont(14),
             withOpacity(Qt::white, 0.6), 0);
    }
}

}  // namespace live_player
