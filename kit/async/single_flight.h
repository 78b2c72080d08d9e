#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace kit {

// At most one run of an asynchronous operation at a time. A call that
// arrives while a run is in flight does not start another one: it waits for
// that run and gets the same result, or the same error. Once a run has ended
// (either way), the next call starts a new one.
//
// The keyed form allows one run per key at a time, the key naming what the
// run works on (a file, a record): runs of different keys go side by side.
//
//   kit::SingleFlight<int> import;                               // run(start)
//   kit::SingleFlight<bool, std::pair<QString, QString>> sync;   // run(key, start)
//
// Lives on one thread (the UI thread), like the callers it serves, and must
// outlive every run it starts; the services keep theirs as statics.
template <typename T, typename Key = std::monostate>
class SingleFlight {
public:
    SingleFlight() = default;
    SingleFlight(const SingleFlight&) = delete;
    SingleFlight& operator=(const SingleFlight&) = delete;

    // start() gives the task of a new run; it is called only when none is in
    // flight. The first caller drives the run, later ones wait for its outcome.
    template <typename Start>
    QCoro::Task<T> run(Start start) {
        static_assert(std::is_same_v<Key, std::monostate>, "a keyed flight runs by its key");
        return run(Key(), std::move(start));
    }

    // The same, for the runs of one key.
    template <typename Start>
    QCoro::Task<T> run(Key key, Start start) {
        if (const auto found = _flights.find(key); found != _flights.end()) {
            const QFuture<Outcome> shared = found->second->future;
            co_return unpack(co_await shared);
        }
        auto flight = std::make_shared<Flight>();
        flight->promise.start();
        flight->future = flight->promise.future();
        _flights.emplace(key, flight);
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await start();
                outcome.value = true;
            } else {
                outcome.value = co_await start();
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        // Released before anyone hears of the end, so that a caller reacting to
        // it starts a fresh run.
        if (const auto found = _flights.find(key);
            found != _flights.end() && found->second == flight)
            _flights.erase(found);
        flight->promise.addResult(outcome);
        flight->promise.finish();
        co_return unpack(std::move(outcome));
    }

private:
    // The error travels inside the result, so every waiter rethrows the
    // original exception with its type and message.
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
    };

    struct Flight {
        QPromise<Outcome> promise;
        QFuture<Outcome> future;
    };

    static T unpack(Outcome outcome) {
        if (outcome.error) std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
    }

    // The runs in flight; ordered, so that a key needs only operator<.
    std::map<Key, std::shared_ptr<Flight>> _flights;
};

}  // namespace kit
