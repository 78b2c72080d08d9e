/*
 * Each container owns a shared core and closes it on destruction, so anything still holding that
 * core sees it closed. The root container lives in a holder QObject parented to the application
 * object, which deletes it; the holder's constructor and destructor set and clear the pointer that
 * rootContainer() checks.
 */
#include "kit/state/container.h"

#include <QCoreApplication>
#include <QObject>
#include <stdexcept>

namespace kit::state {

ProviderContainer::ProviderContainer(std::vector<Override> overrides)
    : _core(std::make_shared<detail::ContainerCore>(*this, std::move(overrides))) {}

ProviderContainer::~ProviderContainer() {
    _core->close();
}

namespace {

class RootContainerHolder final : public QObject {
public:
    explicit RootContainerHolder(QObject* parent);
    ~RootContainerHolder() override;
    ProviderContainer container;
};

RootContainerHolder* rootHolder = nullptr;

RootContainerHolder::RootContainerHolder(QObject* parent) : QObject(parent) {
    rootHolder = this;
}

RootContainerHolder::~RootContainerHolder() {
    rootHolder = nullptr;
}

}  // namespace

ProviderContainer& rootContainer() {
    if (!rootHolder) {
        auto* app = QCoreApplication::instance();
        if (!app)
            throw std::logic_error("the root provider container needs the application object");
        new RootContainerHolder(app);
    }
    return rootHolder->container;
}

}  // namespace kit::state
