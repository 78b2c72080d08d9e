#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "kit/routing/router.h"

namespace kit::routing {

// Shows a router's top page, filling itself. Covered pages stay inside it,
// hidden with their state; when one shows again it gets back the focus it
// had when it was covered. Without a router, or when the top page is
// missing, it shows an empty area.
//
// It also turns the platform's back requests (kit::ui::isBackRequest: the
// Back key, the mouse's back button) into Router::back(): those that reach
// its window unhandled, because no focused element (or, for the mouse, no
// element under the pointer) took them, or because nothing has the focus.
class RouterView : public QWidget {
    Q_OBJECT

public:
    explicit RouterView(QWidget* parent = nullptr);
    ~RouterView() override;

    void setRouter(std::shared_ptr<Router> router);
    Router* router() const { return _router.get(); }
    QWidget* currentPage() const { return _current; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();

    std::shared_ptr<Router> _router;
    QMetaObject::Connection _stackWatch;
    QPointer<QWidget> _current;
    QHash<QWidget*, QPointer<QWidget>> _savedFocus;
};

}  // namespace kit::routing
