// Value-or-error returns. An Error carries the message shown to the user and,
// optionally, the lower error that caused it; only the outermost message is
// ever shown, the causes are kept for tests and diagnostics. Reading the value
// of an error, or the error of a success, is a bug in the caller and ends the
// program (util/internal_error.h): it is never turned into a message.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "util/internal_error.h"

namespace pelmora {

struct Error {
  std::string message;
  std::shared_ptr<const Error> cause;
  // The system's error number (errno) when the failure is the system's own,
  // so callers test the number rather than the text; 0 otherwise.
  int system_errno = 0;

  // The message and every cause behind it, joined by ": ", for diagnostics.
  std::string full_text() const {
    std::string text = message;
    for (const Error* e = cause.get(); e != nullptr; e = e->cause.get()) {
      text += ": ";
      text += e->message;
    }
    return text;
  }
};

inline Error make_error(std::string message) { return Error{std::move(message), nullptr, 0}; }

inline Error wrap_error(std::string message, Error cause) {
  return Error{std::move(message), std::make_shared<const Error>(std::move(cause)), 0};
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    check_value();
    return *std::get_if<0>(&state_);
  }
  const T& value() const& {
    check_value();
    return *std::get_if<0>(&state_);
  }
  T&& value() && {
    check_value();
    return std::move(*std::get_if<0>(&state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const& {
    check_error();
    return *std::get_if<1>(&state_);
  }
  Error&& error() && {
    check_error();
    return std::move(*std::get_if<1>(&state_));
  }

 private:
  void check_value() const {
    if (const Error* error = std::get_if<1>(&state_)) [[unlikely]] {
      internal_error("the value of a failed result was read; its error: " + error->full_text());
    }
  }
  void check_error() const {
    if (has_value()) [[unlikely]]
      internal_error("the error of a successful result was read");
  }

  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::make_unique<Error>(std::move(error))) {}  // NOLINT

  bool has_value() const { return error_ == nullptr; }
  explicit operator bool() const { return has_value(); }

  const Error& error() const& {
    check_error();
    return *error_;
  }
  Error&& error() && {
    check_error();
    return std::move(*error_);
  }

 private:
  void check_error() const {
    if (has_value()) [[unlikely]]
      internal_error("the error of a successful result was read");
  }

  std::unique_ptr<Error> error_;
};

}  // namespace pelmora

// Returns the error of `expr` from the enclosing function, which must return a Result.
#define PELMORA_TRY_VOID(expr)                                               \
  do {                                                                       \
    auto pelmora_try_result_ = (expr);                                       \
    if (!pelmora_try_result_) return std::move(pelmora_try_result_).error(); \
  } while (false)

#define PELMORA_TRY_CONCAT_INNER_(a, b) a##b
#define PELMORA_TRY_CONCAT_(a, b) PELMORA_TRY_CONCAT_INNER_(a, b)

// Declares `declaration` from the value of `expr`, or returns its error from
// the enclosing function, which must return a Result:
//   PELMORA_TRY(std::string folder, device_dir(name));
#define PELMORA_TRY(declaration, expr) \
  PELMORA_TRY_IMPL_(declaration, expr, PELMORA_TRY_CONCAT_(pelmora_try_result_, __LINE__))
#define PELMORA_TRY_IMPL_(declaration, expr, result) \
  auto result = (expr);                              \
  if (!result) return std::move(result).error();     \
  declaration = std::move(result).value()
