#pragma once

#include "runtime/include/tavrin_message_channel.h"

namespace tavrin::runtime::detail {

// Installs a handler on behalf of an owner (a plugin registrar), so that the
// owner's handlers can be taken away together when its engine shuts down.
MethodHandler setMethodHandlerOf(const void* owner, const QString& channel, MethodHandler handler);

// Removes every handler that the owner installed and that is still in place.
void removeMethodHandlersOf(const void* owner);

}  // namespace tavrin::runtime::detail
