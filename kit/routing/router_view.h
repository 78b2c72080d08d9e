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
class RouterView : public QWidget {
    Q_OBJECT

public:
    explicit RouterView(QWidget* parent = nullptr);
    ~RouterView() override;

    void setRouter(std::shared_ptr<Router> router);
    Router* router() const { return _router.get(); }
    QWidget* currentPage() const { return _current; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();

    std::shared_ptr<Router> _router;
    QMetaObject::Connection _stackWatch;
    QPointer<QWidget> _current;
    QHash<QWidget*, QPointer<QWidget>> _savedFocus;
};

}  // namespace kit::routing
