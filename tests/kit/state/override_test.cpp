/*
 * Checks provider overrides given to a ProviderContainer. A value override of catalogueProvider
 * reaches firstTitleProvider through titleProvider, but only in the container that was given the
 * override. For a family, an override of one member wins over the whole-family override for that
 * member.
 */
#include "tests/kit/state/state_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <utility>

using kit::state::FutureProvider;
using kit::state::FutureProviderFamily;
using kit::state::Provider;
using kit::state::ProviderContainer;
using kit::state::Ref;
using kit::testing::runTask;

namespace {

class Catalogue {
public:
    virtual ~Catalogue() = default;
    virtual QString title(qint64 id) const = 0;
};

class RealCatalogue final : public Catalogue {
public:
    QString title(qint64 id) const override { return QStringLiteral("real %1").arg(id); }
};

class FakeCatalogue final : public Catalogue {
public:
    QString title(qint64 id) const override { return QStringLiteral("fake %1").arg(id); }
};

const Provider<std::shared_ptr<Catalogue>> catalogueProvider{
    [](Ref&) -> std::shared_ptr<Catalogue> { return std::make_shared<RealCatalogue>(); }};

// Reads the catalogue through ref, so whichever catalogueProvider the container has, real or
// overridden, decides the title.
const FutureProviderFamily<QString, qint64> titleProvider{
    [](Ref& ref, const qint64& id) -> QCoro::Task<QString> {
        co_return ref.read(catalogueProvider)->title(id);
    }};

// Watches member 1 of the family, so any override that applies to member 1 applies here too.
const FutureProvider<QString> firstTitleProvider{[](Ref& ref) -> QCoro::Task<QString> {
    co_return co_await ref.watch(titleProvider(1).future());
}};

}  // namespace

TEST(StateOverride, AServiceIsReplacedInOneContainerOnly) {
    ProviderContainer real;
    // Only faked gets FakeCatalogue; real, built beside it, still yields "real 1".
    ProviderContainer faked({catalogueProvider.overrideWithValue(std::make_shared<FakeCatalogue>())});
    EXPECT_EQ(runTask(faked.read(firstTitleProvider.future())), "fake 1");
    EXPECT_EQ(runTask(real.read(firstTitleProvider.future())), "real 1");
}

TEST(StateOverride, AMemberOverrideWinsOverTheFamilyOverride) {
    ProviderContainer container({
        titleProvider.overrideWith([](Ref&, const qint64& id) -> QCoro::Task<QString> {
            co_return QStringLiteral("family %1").arg(id);
        }),
        titleProvider(2).overrideWith([](Ref&) -> QCoro::Task<QString> { co_return "member"; }),
    });
    EXPECT_EQ(runTask(container.read(titleProvider(1).future())), "family 1");
    EXPECT_EQ(runTask(container.read(titleProvider(2).future())), "member");
    // firstTitleProvider watches member 1, which has no member override, so the family override
    // answers.
    EXPECT_EQ(runTask(container.read(firstTitleProvider.future())), "family 1");
}
