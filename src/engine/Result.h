#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// An expected failure of the engine: what went wrong, in one line a user can
// read ("Page.captureScreenshot timed out after 30 s").
struct EngineError {
    QString message;
};

// Either a value or an EngineError; the caller must look before taking the
// value (value() on an error is a programming error).
template <typename T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(EngineError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    T* operator->() { return &value(); }
    const EngineError& error() const { return std::get<1>(state_); }
    const QString& message() const { return error().message; }

private:
    std::variant<T, EngineError> state_;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(EngineError error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const EngineError& error() const { return *error_; }
    const QString& message() const { return error_->message; }

private:
    std::optional<EngineError> error_;
};

using Status = Result<void>;
