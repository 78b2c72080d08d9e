#pragma once

// A benchmark's window: a router's pages filling a 1280x720 window, as the
// program shows them.

#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "kit/routing/router.h"
#include "kit/routing/router_view.h"

namespace bench {

class RouterWindow : public QWidget {
public:
    explicit RouterWindow(std::shared_ptr<kit::routing::Router> router) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new kit::routing::RouterView;
        view->setRouter(std::move(router));
        layout->addWidget(view);
        resize(1280, 720);
    }
};

}  // namespace bench
