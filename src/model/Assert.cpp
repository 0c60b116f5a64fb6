/*
 * Builds the exception's message from the failed condition's text, and keeps that text and the
 * function name; a null `where` becomes empty.
 */
#include "model/Assert.h"

namespace {
std::string message(const std::string& condition)
{
    return "Invalid parameter not satisfying: " + condition;
}
}

InternalInconsistency::InternalInconsistency(const std::string& condition, const char* where)
    : std::logic_error(message(condition)), condition_(condition), where_(where ? where : "")
{
}
