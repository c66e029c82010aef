// Value-or-error returns. An Error carries the message shown to the user and,
// optionally, the lower error that caused it; only the outermost message is
// ever shown, the causes are kept for tests and diagnostics.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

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

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const& { return std::get<1>(state_); }
  Error&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::make_unique<Error>(std::move(error))) {}  // NOLINT

  bool has_value() const { return error_ == nullptr; }
  explicit operator bool() const { return has_value(); }

  const Error& error() const& { return *error_; }
  Error&& error() && { return std::move(*error_); }

 private:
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
