#pragma once
// Errors are values: a Result holds either the value or an Error. There is
// deliberately no operator bool, so a call site must say what it checks.
#include <string>
#include <utility>
#include <variant>

namespace brimlet {

enum class ErrorCode {
    NotFound,
    Corrupt,
    InvalidArgument,
    Refused,
    Platform,
};

struct Error {
    ErrorCode code;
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

} // namespace brimlet

// Propagate an error to the caller; otherwise yield the value.
#define TRY(expression)                 \
    ({                                  \
        auto _tryResult = (expression); \
        if (_tryResult.isError())       \
            return _tryResult.error();  \
        std::move(_tryResult).value();  \
    })
