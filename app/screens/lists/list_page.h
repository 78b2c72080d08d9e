#pragma once

// What the category and channel list screens share: the page with its app
// bar, and a body that shows the spinner, the error, the empty view or the
// screen's own list. Each screen reads the database once per opening.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>

#include "kit/ui/icons.h"

class QLabel;
class QStackedWidget;
class AppBar;
namespace kit::ui {
class VirtualView;
}

namespace lists {

class ListPage : public QWidget {
    Q_OBJECT

public:
    AppBar* appBar() const { return _bar; }
    QString title() const;
    bool isLoading() const;
    // The error or empty view's text lines joined by "\n"; empty otherwise.
    QString message() const;

protected:
    ListPage(const QString& screenName, QWidget* content, QWidget* parent);

    QWidget* content() const { return _content; }
    // Gives the view's first item the focus, now or once the page is shown.
    void focusFirstItem(kit::ui::VirtualView* view);

    void showSpinner();
    void showError(const std::exception_ptr& error);
    void showEmpty(kit::ui::Icon icon, const QStringList& lines);
    void showContent();

private:
    AppBar* _bar;
    QStackedWidget* _body;
    QWidget* _content;
    QWidget* _messagePage;
    kit::ui::IconLabel* _messageIcon;
    QLabel* _messageText;
    bool _shown = false;
    QPointer<kit::ui::VirtualView> _focusOnShow;
};

}  // namespace lists
