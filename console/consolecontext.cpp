#include "console/consolecontext.h"

namespace vantiro::console {

ConsoleContext::~ConsoleContext() = default;

} // namespace vantiro::console
