/*
 * Passes each box to one process-wide handler slot, which stays empty until a handler is bound.
 */
#include "message_box.h"

#include <cstdio>
#include <utility>

namespace {
MessageBoxHandler& currentHandler()
{
    // Built on first use, so code running during static initialization can already bind a handler.
    static MessageBoxHandler handler;
    return handler;
}
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}

void ShowMessageBox(MessageBoxKind kind, const std::string& text)
{
    if (const auto& handler = currentHandler()) {
        handler({kind, text});
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}
