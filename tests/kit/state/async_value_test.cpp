/*
 * Checks which branch AsyncValue<int>::when() chooses for data, error and loading values,
 * including values loading from an earlier data or error state.
 */
#include "kit/state/async_value.h"

#include <gtest/gtest.h>

#include <QString>

#include <stdexcept>
#include <string>

using kit::state::AsyncValue;

namespace {

QString shown(const AsyncValue<int>& v) {
    return v.when([](int value) { return QString::number(value); },
                  [](const std::exception_ptr& e) { return "Exception: " + kit::errorMessage(e); },
                  [] { return QStringLiteral("spinner"); });
}

}  // namespace

// The two refresh cases expect the earlier data or error to win over the spinner, so loading alone
// shows only on a first load.
TEST(StateAsyncValue, ShowsLoadingOnlyWhenNothingIsLeftToShow) {
    const auto failure = AsyncValue<int>::error(std::make_exception_ptr(std::runtime_error("offline")));
    const struct {
        const char* name;
        AsyncValue<int> value;
        QString expected;
    } cases[] = {
        {"first load", AsyncValue<int>::loading(), "spinner"},
        {"data", AsyncValue<int>::data(5), "5"},
        {"error", failure, "Exception: offline"},
        {"refresh of data", AsyncValue<int>::loadingFrom(AsyncValue<int>::data(5)), "5"},
        {"refresh of an error", AsyncValue<int>::loadingFrom(failure), "Exception: offline"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.value), c.expected) << c.name;
}
