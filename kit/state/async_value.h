#pragma once

#include <QString>
#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "kit/async/async.h"

namespace kit::state {

// The state of an asynchronous computation: loading, data or error.
// A loading value may keep what was shown before (data or error), so that a
// refresh can go on showing it: see isRefreshing() and when().
template <typename T>
class AsyncValue {
public:
    using ValueType = T;

    // Loading with nothing to show yet.
    AsyncValue() = default;

    static AsyncValue loading() { return AsyncValue(); }

    static AsyncValue data(T value) {
        AsyncValue v;
        v._loading = false;
        v._value.emplace(std::move(value));
        return v;
    }

    static AsyncValue error(std::exception_ptr error) {
        AsyncValue v;
        v._loading = false;
        v._error = std::move(error);
        return v;
    }

    // Loading again while keeping the data or error of previous.
    static AsyncValue loadingFrom(const AsyncValue& previous) {
        AsyncValue v = previous;
        v._loading = true;
        return v;
    }

    bool isLoading() const { return _loading; }
    bool hasValue() const { return _value.has_value(); }
    bool hasError() const { return _error != nullptr; }
    // Loading while the previous data or error is still there to show.
    bool isRefreshing() const { return _loading && (_value || _error); }

    // The data; rethrows the error when there is none, and throws when still loading.
    const T& value() const {
        if (_value) return *_value;
        if (_error) std::rethrow_exception(_error);
        throw std::logic_error("AsyncValue has no value yet");
    }

    const T* valueOrNull() const { return _value ? &*_value : nullptr; }
    std::exception_ptr error() const { return _error; }
    QString errorMessage() const { return kit::errorMessage(_error); }

    // Picks the branch to show: loading (unless refreshing), else error, else data.
    template <typename OnData, typename OnError, typename OnLoading>
    auto when(OnData&& onData, OnError&& onError, OnLoading&& onLoading) const {
        if (_loading && !isRefreshing()) return onLoading();
        if (_error) return onError(_error);
        return onData(*_value);
    }

    bool operator==(const AsyncValue& other) const requires std::equality_comparable<T> {
        return _loading == other._loading && _error == other._error && _value == other._value;
    }

private:
    bool _loading = true;
    std::optional<T> _value;
    std::exception_ptr _error;
};

}  // namespace kit::state
