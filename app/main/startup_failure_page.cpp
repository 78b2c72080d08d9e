/*
 * Builds the failure page as a column of centred, wrapped labels: the title, the explanation, the
 * reason in the accent red and a closing hint. A stretch above and below keeps the text in the
 * middle at any window height. show() puts the page into the runtime's view in place of the root
 * view. It then watches the runtime's top-level window with ExitOnClose, so closing that window
 * ends the loop with status 1 rather than through Qt's automatic quit.
 */
#include "app/main/startup_failure_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

#include "kit/ui/theme.h"
#include "runtime/include/tavrin_app_api.h"

namespace {

// Each label changes its own copy of the palette, so its text colour affects no other widget; the
// object name lets the label be looked up by name.
QLabel* line(const QString& text, qreal pixelSize, QFont::Weight weight, QRgb colour,
             const QString& name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setFont(kit::ui::theme::textFont(pixelSize, weight));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    return label;
}

// Ends the event loop with status 1 when the window it watches is closed.
class ExitOnClose : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) QCoreApplication::exit(1);
        // The close event is not consumed: it passes on, so the window still closes while the loop
        // is told to end.
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

StartupFailurePage::StartupFailurePage(const QString& explanation, const QString& reason,
                                       QWidget* parent)
    : QWidget(parent) {
    using namespace kit::ui::theme;
    setObjectName(QStringLiteral("StartupFailurePage"));
    setWindowTitle(QString::fromLatin1(title));
    QPalette palette;
    palette.setColor(QPalette::Window, QColor::fromRgba(pageBackground));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(80, 40, 80, 40);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(
        line(QString::fromLatin1(title), 32, QFont::Bold, white, QStringLiteral("failure_title")));
    layout->addWidget(
        line(explanation, 20, QFont::Normal, white, QStringLiteral("failure_explanation")));
    layout->addWidget(line(reason, 20, QFont::Normal, redAccent, QStringLiteral("failure_reason")));
    layout->addWidget(line(QString::fromLatin1(closeHint), 18, QFont::Normal, 0xB3FFFFFF,
                           QStringLiteral("failure_hint")));
    layout->addStretch();
}

void StartupFailurePage::show(const QString& explanation, const QString& reason) {
    // Closing the window ends the process here, with the failure's status.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    tavrin::runtime::runApp(new StartupFailurePage(explanation, reason));
    if (QWidget* view = tavrin::runtime::rootView()) {
        QWidget* window = view->window();
        // The filter is parented to the window it watches, so it lives exactly as long as that
        // window.
        window->installEventFilter(new ExitOnClose(window));
    }
}
