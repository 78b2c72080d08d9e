/*
 * Tests MessageChannel::invokeMethod against handlers set by channel name. Most tests install
 * theirs through FakeMethodHandler, which the tests show replaces the channel's handler for its
 * scope and puts the earlier one back. call drives one invocation to its result through runTask,
 * and callFails returns the ChannelError that such a call throws. The failure cases map each way a
 * handler can fail to answer onto an error code and message.
 */
#include "tests/support/fake_method_handler.h"
#include "runtime/include/tavrin_message_channel.h"

#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <optional>

namespace {

using tavrin::runtime::ChannelError;
using tavrin::runtime::MessageChannel;
using tavrin::runtime::MethodReply;
using tavrin::runtime::testing::FakeMethodHandler;

const QString channelName = QStringLiteral("test/channel");

// A new MessageChannel per call; only the name links it to the handler.
QVariant call(const QString& method, const QVariant& arguments = {}) {
    return kit::testing::runTask(MessageChannel(channelName).invokeMethod(method, arguments));
}

// Returns the caught error. If nothing is thrown, it records a test failure and returns an empty
// error so the test can go on.
ChannelError callFails(const QString& method) {
    try {
        call(method);
    } catch (const ChannelError& error) {
        return error;
    }
    ADD_FAILURE() << "the call did not fail";
    return ChannelError("", "");
}

TEST(MessageChannel, MethodAndArgumentsReachTheHandlerAndTheResultComesBack) {
    FakeMethodHandler fake(channelName, [](const QString& method, const QVariant& arguments, MethodReply reply) {
        reply.success(QVariantMap{{"method", method}, {"echo", arguments}});
    });
    const QVariantMap result = call("echo", QVariantList{1, "two"}).toMap();
    EXPECT_EQ(result.value("method").toString(), "echo");
    EXPECT_EQ(result.value("echo").toList(), (QVariantList{1, "two"}));
}

TEST(MessageChannel, ReplyMayComeLaterFromTheEventLoop) {
    FakeMethodHandler fake(channelName, [](const QString&, const QVariant&, MethodReply reply) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [reply] { reply.success(42); }, Qt::QueuedConnection);
    });
    EXPECT_EQ(call("later").toInt(), 42);
}

// Creating the task must not reach the handler; it runs only once runTask drives the task.
TEST(MessageChannel, HandlerRunsOnlyAfterTheCallerStartedWaiting) {
    bool handled = false;
    FakeMethodHandler fake(channelName, [&](const QString&, const QVariant&, MethodReply reply) {
        handled = true;
        reply.success();
    });
    auto task = MessageChannel(channelName).invokeMethod("m");
    EXPECT_FALSE(handled);
    kit::testing::runTask(std::move(task));
    EXPECT_TRUE(handled);
}

struct FailureCase {
    const char* label;
    std::function<void(MethodReply)> answer;
    const char* code;
    const char* message;
};

class MessageChannelFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(MessageChannelFailure, RaisesChannelErrorWithCodeAndMessage) {
    FakeMethodHandler fake(channelName, [](const QString&, const QVariant&, MethodReply reply) {
        // GetParam works inside the handler because the handler runs during the test body.
        GetParam().answer(std::move(reply));
    });
    const ChannelError error = callFails("doIt");
    EXPECT_EQ(error.code(), GetParam().code);
    EXPECT_STREQ(error.what(), GetParam().message);
}

// A MethodReply dropped without an answer gives NO_REPLY. An exception thrown by the handler gives
// HANDLER_FAILED with the exception's text as the message.
INSTANTIATE_TEST_SUITE_P(
    Runtime, MessageChannelFailure,
    ::testing::Values(
        FailureCase{"Error", [](MethodReply r) { r.error("BAD", "It went wrong"); }, "BAD", "It went wrong"},
        FailureCase{"NotImplemented", [](MethodReply r) { r.notImplemented(); }, "NOT_IMPLEMENTED",
                    "Method \"doIt\" is not implemented on channel \"test/channel\""},
        FailureCase{"DroppedWithoutReply", [](MethodReply) {}, "NO_REPLY",
                    "Method \"doIt\" on channel \"test/channel\" ended without a reply"},
        FailureCase{"HandlerThrows", [](MethodReply) { throw std::runtime_error("Handler broke"); },
                    "HANDLER_FAILED", "Handler broke"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MessageChannel, MissingHandlerFails) {
    // An empty handler clears the channel, so any call fails with MISSING_HANDLER.
    tavrin::runtime::setMethodHandler(channelName, {});
    const ChannelError error = callFails("any");
    EXPECT_EQ(error.code(), "MISSING_HANDLER");
    EXPECT_STREQ(error.what(), "No handler is registered for channel \"test/channel\"");
}

// Only the first answer counts; later answers on the same reply are ignored and raise nothing.
TEST(MessageChannel, FirstAnswerWins) {
    FakeMethodHandler fake(channelName, [](const QString&, const QVariant&, MethodReply reply) {
        reply.success(1);
        reply.error("LATE", "ignored");
        reply.success(2);
    });
    EXPECT_EQ(call("m").toInt(), 1);
}

TEST(MessageChannel, FakeHandlerPutsBackTheHandlerBeforeIt) {
    tavrin::runtime::setMethodHandler(channelName,
                                      [](const QString&, const QVariant&, MethodReply r) { r.success("real"); });
    {
        FakeMethodHandler fake(channelName, [](const QString&, const QVariant&, MethodReply r) { r.success("fake"); });
        EXPECT_EQ(call("m").toString(), "fake");
    }
    EXPECT_EQ(call("m").toString(), "real");
    tavrin::runtime::setMethodHandler(channelName, {});
}

// Both calls are made before either is awaited, so the handler holds both replies when it answers.
// The second call is answered first with 2 × 10 = 20, the first with -1. Each result still goes to
// its own call, giving {-1, 20} in call order.
TEST(MessageChannel, CallsInFlightEachGetTheirOwnAnswer) {
    std::vector<MethodReply> pending;
    FakeMethodHandler fake(channelName, [&](const QString&, const QVariant& arguments, MethodReply reply) {
        pending.push_back(reply);
        if (pending.size() == 2) {
            // Answered in reverse order of arrival.
            pending[1].success(arguments.toInt() * 10);
            pending[0].success(-1);
        }
    });
    auto both = [&]() -> QCoro::Task<QVariantList> {
        MessageChannel channel(channelName);
        auto first = channel.invokeMethod("m", 1);
        auto second = channel.invokeMethod("m", 2);
        const QVariant a = co_await std::move(first);
        const QVariant b = co_await std::move(second);
        co_return QVariantList{a, b};
    };
    EXPECT_EQ(kit::testing::runTask(both()), (QVariantList{-1, 20}));
}

}  // namespace
