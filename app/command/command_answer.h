// The one answer of one call, the same from the command that gives it to the
// page or the shell that receives it.
#pragma once

#include <string>
#include <utility>

#include "report/json_writer.h"
#include "util/result.h"

namespace pelmora {

enum class AnswerKind {
  success,   // `text` is the compact JSON answer
  error,     // `text` is the error message the caller sees
  rejected,  // the call never reached a command (unknown name, arguments not an object); `text` says why
};

struct CommandAnswer {
  AnswerKind kind;
  std::string text;

  CommandAnswer(AnswerKind answer_kind, std::string answer_text) : kind(answer_kind), text(std::move(answer_text)) {}
  // A failed operation answers its outermost message only.
  CommandAnswer(Error error) : kind(AnswerKind::error), text(std::move(error.message)) {}  // NOLINT: implicit by design

  static CommandAnswer success(std::string json) { return {AnswerKind::success, std::move(json)}; }
  static CommandAnswer failure(std::string message) { return {AnswerKind::error, std::move(message)}; }
  static CommandAnswer rejection(std::string message) { return {AnswerKind::rejected, std::move(message)}; }
};

// The success answer whose compact JSON `write(json)` writes.
template <typename Write>
CommandAnswer json_answer(Write write) {
  return CommandAnswer::success(compact_json(std::move(write)));
}

// The error answer for the exception being handled; call it only inside a
// catch block. Running out of memory answers the system's text for ENOMEM,
// any other exception its own text. Building the answer may itself run out
// of memory, so callers that must not throw wrap it once more.
CommandAnswer answer_current_exception();

}  // namespace pelmora
