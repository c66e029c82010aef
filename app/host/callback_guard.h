// GLib and WebKit call the program from C frames, which no exception may
// cross. Every callback runs its body through one of these guards.
#pragma once

#include <utility>

#include "command/command_answer.h"

namespace pelmora::host {

// Runs `body`; whatever it throws is answered through `respond` as an error
// (the system's text for ENOMEM when memory ran out). When even that answer
// cannot be built it is dropped, and the call's pending reply fails the call
// itself when it is let go.
template <typename Body, typename RespondFn>
void answer_guarded(const RespondFn& respond, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    try {
      respond(answer_current_exception());
    } catch (...) {
    }
  }
}

// For a callback that has no caller to answer: whatever `body` throws is
// dropped, and the window goes on.
template <typename Body>
void run_guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace pelmora::host
