#pragma once

#include <stdexcept>
#include <string>

// A broken internal invariant: a programming error, never an expected
// failure. Raised by TS_REQUIRE with the text of the condition.
class InternalInconsistency : public std::logic_error {
public:
    InternalInconsistency(const std::string& condition, const char* where);
    const std::string& condition() const { return condition_; }
    const std::string& where() const { return where_; }

private:
    std::string condition_;
    std::string where_;
};

#define TS_REQUIRE(cond)                                       \
    do {                                                       \
        if (!(cond)) throw InternalInconsistency(#cond, __func__); \
    } while (0)
