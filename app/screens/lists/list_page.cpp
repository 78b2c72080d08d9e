/*
 * Builds the shared frame of the list screens: an app bar over a stacked body. The body's pages
 * are, in this order, a spinner, a message page with an icon and text, and the screen's own
 * content widget. The show* methods switch pages and restyle the message text, and isLoading
 * relies on the spinner being page 0. focusFirstItem defers focusing until the first show, because
 * _shown is set only in that callback.
 */
#include "app/screens/lists/list_page.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/utils/error_text.h"
#include "app/widgets/app_bar.h"
#include "kit/ui/focus.h"
#include "kit/ui/focus_look.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"
#include "kit/ui/virtual_view.h"

using namespace kit::ui;

namespace lists {

ListPage::ListPage(const QString& screenName, QWidget* content, QWidget* parent)
    : QWidget(parent), _content(content) {
    setObjectName(screenName);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(theme::pageBackground));
    setPalette(palette);

    _bar = new AppBar(QString(), this);
    _body = new QStackedWidget(this);
    auto* spinnerPage = new QWidget(_body);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    auto* spinner = new Spinner(spinnerPage);
    spinner->setDiameter(36);
    spinner->setStrokeWidth(3);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);

    _messagePage = new QWidget(_body);
    auto* messageLayout = new QVBoxLayout(_messagePage);
    messageLayout->addStretch(1);
    _messageIcon =
        new IconLabel(Icon::PlaylistRemove, 72, withOpacity(Qt::white, 0.4), _messagePage);
    messageLayout->addWidget(_messageIcon, 0, Qt::AlignHCenter);
    _messageText = new QLabel(_messagePage);
    _messageText->setAlignment(Qt::AlignCenter);
    _messageText->setWordWrap(true);
    _messageText->setFont(theme::textFont(16));
    messageLayout->addWidget(_messageText);
    messageLayout->addStretch(1);

    // Reparents the content into the stack. The subclass reads it back through content() as its
    // grid or list.
    _content->setParent(_body);
    _body->addWidget(spinnerPage);
    _body->addWidget(_messagePage);
    _body->addWidget(_content);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_bar);
    column->addWidget(_body, 1);
    DirectionalFocus::install(this);
    // A view remembered before the first show gets its first item focused here. _focusOnShow is a
    // QPointer, so a view deleted in the meantime is skipped.
    afterFirstShow(this, [this] {
        _shown = true;
        if (_focusOnShow) _focusOnShow->focusIndex(0);
    });
}

void ListPage::focusFirstItem(VirtualView* view) {
    if (_shown) {
        view->focusIndex(0);
    } else {
        _focusOnShow = view;
    }
}

QString ListPage::title() const {
    return _bar->title();
}

bool ListPage::isLoading() const {
    return _body->currentIndex() == 0;
}

QString ListPage::message() const {
    return _body->currentWidget() == _messagePage ? _messageText->text() : QString();
}

void ListPage::showSpinner() {
    _body->setCurrentIndex(0);
}

void ListPage::showError(const std::exception_ptr& error) {
    // Errors show without the icon, and showEmpty shows it again, so switching between the two
    // keeps the icon right.
    _messageIcon->hide();
    _messageText->setText(QStringLiteral("Error: ") + errorText(error));
    _messageText->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(theme::redAccent).name(QColor::HexArgb)));
    _body->setCurrentWidget(_messagePage);
}

void ListPage::showEmpty(Icon icon, const QStringList& lines) {
    _messageIcon->setIcon(icon);
    _messageIcon->show();
    // Lines are joined with newlines; for example, the category screen's two hints become two
    // wrapped lines.
    _messageText->setText(lines.join(QLatin1Char('\n')));
    _messageText->setStyleSheet(
        QStringLiteral("color: %1;").arg(withOpacity(Qt::white, 0.7).name(QColor::HexArgb)));
    _body->setCurrentWidget(_messagePage);
}

void ListPage::showContent() {
    _body->setCurrentWidget(_content);
}

}  // namespace lists
