// The forms of co_await and co_return that the project's compiler (g++ 12)
// and QCoro 0.8 get wrong, beside the ones they get right; the rule in
// docs/architecture.md ("Coroutine rule") follows from these cases. A case
// that starts failing means the toolchain changed: revisit the rule.

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>

#include "tests/support/run_task.h"

using kit::testing::runTask;

namespace {

// Counts how often objects of each case are made and destroyed; a copy or a
// move counts under its source's case.
std::map<int, int> made;
std::map<int, int> destroyed;

struct Tracked {
    int id;
    explicit Tracked(int caseId) : id(caseId) { ++made[id]; }
    Tracked(const Tracked& other) : id(other.id) { ++made[id]; }
    Tracked(Tracked&& other) noexcept : id(other.id) { ++made[id]; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { ++destroyed[id]; }
};

// No constructor of its own: built with braces.
struct Aggregate {
    Tracked tracked;
    int number;
};

// Each callee really suspends, so that the caller's temporaries live across
// a suspension.
QCoro::Task<int> suspended(int value) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    co_return value;
}

template <typename Fn>
QCoro::Task<int> callLater(Fn fn) {
    co_return co_await suspended(fn());
}
QCoro::Task<int> takeAggregate(Aggregate aggregate) {
    co_return co_await suspended(aggregate.number);
}
QCoro::Task<int> takeTracked(Tracked tracked) {
    co_return co_await suspended(tracked.id);
}
QCoro::Task<int> takeReference(const Tracked& tracked) {
    co_return co_await suspended(tracked.id);
}
QCoro::Task<Tracked> makeTracked(int id) {
    co_await suspended(0);
    co_return Tracked(id);
}

struct Form {
    const char* name;
    bool destroyedTwice;  // on g++ 12
    std::function<QCoro::Task<void>(int id)> run;
};

const Form kForms[] = {
    {"LambdaWithValueCaptureInsideAwait", true,
     [](int id) -> QCoro::Task<void> {
         co_await callLater([tracked = Tracked(id)] { return tracked.id; });
     }},
    {"AggregateInsideAwait", true,
     [](int id) -> QCoro::Task<void> {
         co_await takeAggregate(Aggregate{Tracked(id), 1});
     }},
    {"LambdaNamedBeforeAwait", false,
     [](int id) -> QCoro::Task<void> {
         auto call = callLater([tracked = Tracked(id)] { return tracked.id; });
         co_await std::move(call);
     }},
    {"AggregateNamedBeforeAwait", false,
     [](int id) -> QCoro::Task<void> {
         Aggregate aggregate{Tracked(id), 1};
         co_await takeAggregate(std::move(aggregate));
     }},
    {"LambdaWithReferenceCaptureInsideAwait", false,
     [](int id) -> QCoro::Task<void> {
         Tracked tracked(id);
         co_await callLater([&tracked] { return tracked.id; });
     }},
    {"ClassTemporaryInsideAwait", false,
     [](int id) -> QCoro::Task<void> { co_await takeTracked(Tracked(id)); }},
    {"TemporaryBoundToReferenceInsideAwait", false,
     [](int id) -> QCoro::Task<void> { co_await takeReference(Tracked(id)); }},
    {"ResultIntoLocal", false,
     [](int id) -> QCoro::Task<void> {
         const Tracked result = co_await makeTracked(id);
         EXPECT_EQ(result.id, id);
     }},
    {"AwaitInsideCondition", false,
     [](int id) -> QCoro::Task<void> {
         if ((co_await makeTracked(id)).id != id) ADD_FAILURE() << "wrong result";
     }},
};

class CoroutineForm : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(CoroutineForm, DestroysEachObjectOnce) {
    const int id = GetParam();
    const Form& form = kForms[id];
    runTask(form.run(id));
    // The callees' frames go once their callers have moved on.
    ASSERT_TRUE(kit::testing::waitUntil([&] { return destroyed[id] >= made[id]; }));
    const int extra = destroyed[id] - made[id];
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
    EXPECT_EQ(extra, form.destroyedTwice ? 1 : 0) << form.name;
#else
    if (form.destroyedTwice && extra == 0) GTEST_SKIP() << "known on g++ 12 only";
    EXPECT_EQ(extra, 0) << form.name;
#endif
}

INSTANTIATE_TEST_SUITE_P(Forms, CoroutineForm, ::testing::Range(0, int(std::size(kForms))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kForms[info.param].name);
                         });

namespace {

struct Holder {
    QString text = QStringLiteral("kept");

    QCoro::Task<QString> member() {
        co_await suspended(0);
        co_return text;
    }
    QCoro::Task<QString> copyOfMember() {
        co_await suspended(0);
        QString copy = text;
        co_return copy;
    }
};

}  // namespace

// QCoro 0.8 takes a co_returned lvalue by forwarding reference and moves from
// it, so returning a member empties the member.
TEST(CoroutineReturn, AMemberIsMovedFromAndALocalCopyIsNot) {
    Holder holder;
    EXPECT_EQ(runTask(holder.copyOfMember()), QStringLiteral("kept"));
    EXPECT_EQ(holder.text, QStringLiteral("kept"));

    EXPECT_EQ(runTask(holder.member()), QStringLiteral("kept"));
    EXPECT_TRUE(holder.text.isEmpty())
        << "QCoro no longer moves from a returned member: revisit the rule";
}
