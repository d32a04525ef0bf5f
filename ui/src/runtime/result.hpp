#pragma once
// Errors are values: a Result holds either the value or an Error. There is
// deliberately no operator bool, so a call site must say what it checks.
#include <string>
#include <utility>
#include <variant>

namespace ui {

struct Error {
    std::string code;
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) { }
    Result(Error error) : data_(std::in_place_index<1>, std::move(error)) { }

    bool isOk() const { return data_.index() == 0; }
    bool isError() const { return data_.index() == 1; }
    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    const Error& error() const { return std::get<1>(data_); }

private:
    std::variant<T, Error> data_;
};

struct Ok { };

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Ok) { }
    Result(Error error) : error_(std::move(error)), failed_(true) { }

    bool isOk() const { return !failed_; }
    bool isError() const { return failed_; }
    const Error& error() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

} // namespace ui

// Propagate an error to the caller; otherwise yield the value.
#define TRY(expression)                                       \
    ({                                                        \
        auto _tryResult = (expression);                       \
        if (_tryResult.isError())                             \
            return _tryResult.error();                        \
        std::move(_tryResult).value();                        \
    })

// The coroutine form; a statement, since co_return cannot sit in an expression.
#define CO_TRY_ASSIGN(target, expression)                     \
    auto _coTry##target = (expression);                       \
    if (_coTry##target.isError())                             \
        co_return _coTry##target.error();                     \
    auto target = std::move(_coTry##target).value()
