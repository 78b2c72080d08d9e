#pragma once

// What the category and channel list screens share: the page with its app
// bar, and a body that shows the spinner, the error, the empty view or the
// screen's own list. Each screen reads the database once per opening.

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/services/isar_service.h"
#include "kit/state/container.h"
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

    // Reads the page's rows once through the database: the spinner
    // meanwhile, then the error, the empty view (icon and lines) when there
    // are none, or the content. The rows, or nothing when the page went
    // meanwhile or has none to show.
    template <typename Row>
    QCoro::Task<std::optional<QList<Row>>> readRows(
        kit::state::ProviderContainer& container,
        std::function<QCoro::Task<QList<Row>>(IsarService&)> read, kit::ui::Icon emptyIcon,
        QStringList emptyLines) {
        QPointer<ListPage> alive(this);
        showSpinner();
        std::exception_ptr failure;
        QList<Row> rows;
        try {
            const std::shared_ptr<IsarService> isar = container.read(isarServiceProvider);
            auto reading = read(*isar);
            rows = co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return std::nullopt;
        if (failure) {
            showError(failure);
            co_return std::nullopt;
        }
        if (rows.isEmpty()) {
            showEmpty(emptyIcon, emptyLines);
            co_return std::nullopt;
        }
        showContent();
        co_return rows;
    }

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
