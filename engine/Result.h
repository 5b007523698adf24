#pragma once

// Result<T> and Status: a value, or an Error that says what went wrong and where (in the manner
// of ErrorOr). For runtime failures (a file, a database, a scene file), never for a programmer's
// mistake.

#include <string>
#include <utility>
#include <variant>

#include "engine/Check.h"

namespace engine {

// A runtime failure that says what went wrong and where.
struct Error {
    std::string message;
};

// Either a value or an Error (in the manner of ErrorOr).
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() {
        KESTRELMARK_CHECK(ok(), "Result::value() on an error");
        return std::get<T>(state_);
    }
    const T& value() const {
        KESTRELMARK_CHECK(ok(), "Result::value() on an error");
        return std::get<T>(state_);
    }
    const Error& error() const {
        KESTRELMARK_CHECK(!ok(), "Result::error() on a value");
        return std::get<Error>(state_);
    }

private:
    std::variant<T, Error> state_;
};

struct Ok {};

// A result that carries no value.
using Status = Result<Ok>;

inline Status success() { return Ok{}; }

}  // namespace engine
