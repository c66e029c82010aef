/*
 * Turns the exception in flight into an error answer by rethrowing it and catching by kind, most
 * specific first.
 */
#include "command_answer.h"

#include <cerrno>
#include <exception>
#include <new>

#include "util/file_ops.h"

namespace pelmora {

CommandAnswer answer_current_exception() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return CommandAnswer::failure(system_error_text(ENOMEM));
  } catch (const std::exception& failure) {
    return CommandAnswer::failure(failure.what());
  } catch (...) {
    return CommandAnswer::failure("the command failed for an unknown reason");
  }
}

}  // namespace pelmora
