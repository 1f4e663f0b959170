/*
 * Runs a file-open dialog through one process-wide handler slot, and changes FileName only when
 * the handler returns a path.
 */
#include "open_dialog.h"

#include <utility>

namespace {
OpenDialogHandler& currentHandler()
{
    static OpenDialogHandler handler;
    return handler;
}
}

OpenDialogHandler SetOpenDialogHandler(OpenDialogHandler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}

bool TOpenDialog::Execute()
{
    const auto& handler = currentHandler();
    if (!handler)
        return false;

    OpenDialogRequest request{Title, Filter, {}, FileName};
    // Only the first bar splits: "Video|*.avi" gives Video and *.avi. Without a bar the whole
    // Filter stays the label.
    if (const auto bar = Filter.find('|'); bar != std::string::npos) {
        request.filterLabel = Filter.substr(0, bar);
        request.filterPattern = Filter.substr(bar + 1);
    }
    auto chosen = handler(request);
    if (!chosen)
        return false;
    FileName = std::move(*chosen);
    return true;
}
