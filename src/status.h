// The one failure vocabulary: an operation reports a MaybeError (nothing, or the
// error text) or a Result (a value, or the error text). The error travels up
// to the first caller that decides what to do with it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quinar {

// Nothing on success, else the error text.
using MaybeError = std::optional<std::string>;

// A value, or the error text of an operation that failed.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Result failure(std::string error) { return Result(Failure{std::move(error)}); }

  bool ok() const { return value_.index() == 0; }
  const T& value() const& { return std::get<0>(value_); }
  T& value() & { return std::get<0>(value_); }
  T&& value() && { return std::get<0>(std::move(value_)); }
  const T& operator*() const { return value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<1>(value_).text; }

 private:
  struct Failure {
    std::string text;
  };
  explicit Result(Failure f) : value_(std::move(f)) {}
  std::variant<T, Failure> value_;
};

}  // namespace quinar
