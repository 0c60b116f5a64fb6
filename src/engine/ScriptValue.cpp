/*
 * Turns a script's result into text: strings without quotes, all other values as compact JSON.
 */
#include "engine/ScriptValue.h"

QString ScriptValue::toString() const
{
    if (kind != Kind::Value) return {};
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}
