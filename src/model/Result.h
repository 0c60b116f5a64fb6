/*
 * Holds either a value or an Error in one variant. A void specialisation keeps only an optional
 * error, and Status names that form.
 */
#pragma once

#include "model/Error.h"

#include <optional>
#include <utility>
#include <variant>

// Either a value or an Error; the caller must look before taking the value
// (value() on an error is a programming error).
template <typename T>
class Result {
public:
    // Both constructors are implicit, so a function can return a T or an Error directly.
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    // Index 0 is the value alternative and index 1 the Error.
    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // std::get throws std::bad_variant_access when the Result holds an Error; callers check ok()
    // first.
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(state_); }
    const QString& message() const { return error().localizedDescription(); }

private:
    std::variant<T, Error> state_;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    // A default-constructed Status is success; only constructing it from an Error makes it fail.
    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Precondition: only call this after ok() returned false, since the optional is dereferenced
    // unchecked.
    const Error& error() const { return *error_; }
    const QString& message() const { return error_->localizedDescription(); }

private:
    std::optional<Error> error_;
};

using Status = Result<void>;
