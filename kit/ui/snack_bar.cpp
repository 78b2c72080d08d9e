/*
 * Shows short messages one at a time in a bar along the bottom of a window. showSnackBar finds or
 * creates the window's host, which appends to its queue and starts the entry at once only when
 * nothing shows. Each entry slides in on _slide, stays for its duration on _stayTimer, slides out,
 * emits hidden and then pulls the next entry. place recomputes the wrapped lines, the height and
 * the vertical position on every animation step and window resize, and paintEvent draws the lines
 * place stored.
 */
#include "kit/ui/snack_bar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "kit/ui/overlay.h"
#include "kit/ui/theme.h"

namespace kit::ui {

namespace {

constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 14;
constexpr qreal textPixelSize = 14;

// The text broken into the lines that fit `width`, at most maxLines of them
// (0: all), the last one cut with an ellipsis when text remains.
QStringList layOut(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // On the last allowed line the whole remaining text is simplified to one line and elided
        // to the width, so with maxLines 2 a text that needs five lines gives one full line and
        // one ending in an ellipsis.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines.append(QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width));
            break;
        }
        // Trimmed so the spaces a wrap leaves at a line's ends don't shift or widen the drawn
        // text.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // Keeps at least one line so the bar's height always includes one line spacing besides its
    // padding.
    if (lines.isEmpty()) lines.append(QString());
    return lines;
}

}  // namespace

void showSnackBar(QWidget* anyWidgetInWindow, const QString& text, const SnackBarOptions& options) {
    SnackBarHost::of(anyWidgetInWindow)->enqueue(text, options);
}

SnackBarHost* SnackBarHost::of(QWidget* anyWidgetInWindow) {
    // find matches only a host that is a direct child of the window, so each window reuses a
    // single host.
    if (SnackBarHost* host = find(anyWidgetInWindow)) return host;
    return new SnackBarHost(anyWidgetInWindow->window());
}

SnackBarHost* SnackBarHost::find(const QWidget* anyWidgetInWindow) {
    return anyWidgetInWindow->window()->findChild<SnackBarHost*>(QString(),
                                                                 Qt::FindDirectChildrenOnly);
}

SnackBarHost::SnackBarHost(QWidget* window) {
    setObjectName(QStringLiteral("snackBar"));
    setFocusPolicy(Qt::NoFocus);
    overlay::attach(window, this, overlay::Level::SnackBar);
    // The host stays hidden until showNext has an entry; the filter on the window lets eventFilter
    // follow its resizes.
    hide();
    window->installEventFilter(this);

    _stayTimer.setSingleShot(true);
    connect(&_stayTimer, &kit::Timer::timeout, this, &SnackBarHost::beginHide);
    _slide.setDuration(transitionMs);
    _slide.setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step moves the bar, since place reads the slide's current value.
    connect(&_slide, &QVariantAnimation::valueChanged, this, [this] { place(); });
    connect(&_slide, &QVariantAnimation::finished, this, [this] {
        // After a slide-in the stay timer runs for the entry's duration and then beginHide
        // reverses the slide.
        if (!_hiding) {
            _stayTimer.start(_current ? _current->options.durationMs : 0);
            return;
        }
        const QString text = _current ? _current->text : QString();
        // Cleared before hidden is emitted, so listeners already see isShowing() false; showNext
        // then takes the next queued entry, if any.
        _current.reset();
        hide();
        emit hidden(text);
        showNext();
    });
}

void SnackBarHost::enqueue(const QString& text, const SnackBarOptions& options) {
    _queue.append(Entry{text, options});
    // While an entry shows, the new one waits until the slide-out's finished handler calls
    // showNext.
    if (!_current) showNext();
}

QString SnackBarHost::currentText() const {
    return _current ? _current->text : QString();
}

SnackBarOptions SnackBarHost::currentOptions() const {
    return _current ? _current->options : SnackBarOptions{};
}

QStringList SnackBarHost::queuedTexts() const {
    QStringList texts;
    for (const Entry& e : _queue) texts.append(e.text);
    return texts;
}

void SnackBarHost::showNext() {
    if (_queue.isEmpty()) return;
    _current = _queue.takeFirst();
    _hiding = false;
    // Stopping first and setting both ends anew keeps an unfinished slide-out from carrying on
    // with the new entry.
    _slide.stop();
    _slide.setStartValue(0.0);
    _slide.setEndValue(1.0);
    // Lays out the new text's lines and height before the bar is shown.
    place();
    show();
    overlay::restack(parentWidget());
    emit shown(_current->text);
    _slide.start();
}

void SnackBarHost::beginHide() {
    // The finished handler reads _hiding to tell the end of this reverse slide from the end of a
    // slide-in.
    _hiding = true;
    _slide.stop();
    _slide.setStartValue(1.0);
    _slide.setEndValue(0.0);
    _slide.start();
}

void SnackBarHost::place() {
    QWidget* window = parentWidget();
    if (!window || !_current) return;
    const QFont font = theme::textFont(textPixelSize);
    // Example: a 720 px wide window gives 688 px for text; qMax keeps the width at least 1 when
    // the window is narrower than both paddings.
    const qreal width = window->width() - 2 * horizontalPadding;
    _lines = layOut(_current->text, font, qMax(width, 1.0), _current->options.maxLines);
    // Example: two lines at a line spacing of 16.4 give ceil(32.8) = 33 plus 28 padding = 61 px.
    const int height =
        qCeil(_lines.size() * QFontMetricsF(font).lineSpacing()) + 2 * verticalPadding;
    // Outside an animation the bar is either fully in (shown 1) or, after a slide-out, fully below
    // the window (shown 0).
    const qreal shown = _slide.state() == QAbstractAnimation::Running
                            ? _slide.currentValue().toReal()
                            : (_hiding ? 0.0 : 1.0);
    // The top sits `height * shown` above the window's bottom: for a 720 px high window, height 61
    // and shown 0.5, y = 720 - 31 = 689.
    setGeometry(0, window->height() - qRound(height * shown), window->width(), height);
    update();
}

QColor SnackBarHost::backgroundColor() const {
    switch (_current ? _current->options.accent : SnackBarAccent::Standard) {
        case SnackBarAccent::RedAccent:
            return QColor(theme::redAccent);
        case SnackBarAccent::Red:
            return QColor(theme::red);
        case SnackBarAccent::Standard:
            break;
    }
    return QColor(theme::snackBarBackground);
}

QColor SnackBarHost::textColor() const {
    // Both red accents get white text; only the standard accent uses the snack-bar text colour.
    const bool onRed = _current && _current->options.accent != SnackBarAccent::Standard;
    return onRed ? QColor(theme::white) : QColor(theme::snackBarText);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
    // Returning false leaves the resize to the window as well.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return false;
}

void SnackBarHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
    const QFont font = theme::textFont(textPixelSize);
    painter.setFont(font);
    painter.setPen(textColor());
    const QFontMetricsF metrics(font);
    // Each baseline is the line's top plus the ascent, one line spacing apart, matching the height
    // place computed.
    qreal y = verticalPadding;
    for (const QString& line : _lines) {
        painter.drawText(QPointF(horizontalPadding, y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }
}

}  // namespace kit::ui
