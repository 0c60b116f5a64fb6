#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// What a script evaluated in the page gave back: a value (as JSON: strings,
// numbers, booleans, null, arrays and plain objects), the undefined marker,
// or the text of the exception it threw.
struct ScriptValue {
    enum class Kind { Value, Undefined, Exception };

    Kind kind = Kind::Undefined;
    nlohmann::json value;
    QString exception;

    bool isValue() const { return kind == Kind::Value; }
    bool isUndefined() const { return kind == Kind::Undefined; }
    bool isException() const { return kind == Kind::Exception; }
    // The value as text: strings as they are, other values as JSON; empty for
    // undefined and exceptions.
    QString toString() const;
};
