#pragma once

#include <QWidget>

#include "app/routing/app_router.h"

namespace kit::routing {
class Router;
class RouterView;
}  // namespace kit::routing

namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
}  // namespace kit::state

// The root view: the theme, and the page the router of goRouterProvider
// shows, filling the window. The router comes from the given container, and
// builds its screens over it.
class MyApp : public QWidget {
    Q_OBJECT

public:
    explicit MyApp(kit::state::ProviderContainer& container = kit::state::rootContainer(),
                   QWidget* parent = nullptr);

    static constexpr const char* title = "Tavrin IPTV Player";

    // The router's top page; null while it has none (an empty area shows).
    QWidget* page() const;
    kit::routing::Router* router() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    kit::routing::RouterView* _view;
    kit::state::ProviderWatcher* _watcher;
};
