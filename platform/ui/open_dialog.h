#pragma once
// The file-open dialog, as a seam: the window binds a handler that runs a real
// dialog; tests bind one that answers from a script.

#include <functional>
#include <optional>
#include <string>

struct OpenDialogRequest {
    std::string title;
    std::string filterLabel;   // what the filter entry shows
    std::string filterPattern; // what it matches, e.g. "*.avi"
    std::string fileName;      // the name to fill in: the previous choice
};

// The full path of the confirmed file, or nothing when the user cancelled.
using OpenDialogHandler = std::function<std::optional<std::string>(const OpenDialogRequest&)>;

// Binds the handler and returns the one it replaces. With no handler bound
// every dialog counts as cancelled.
OpenDialogHandler SetOpenDialogHandler(OpenDialogHandler handler);

// A file-open dialog component: its settings, and the file name that stays
// from one run to the next.
class TOpenDialog {
public:
    std::string Title;
    std::string Filter; // "label|pattern", one entry
    std::string FileName;

    // Runs the dialog modally; true when the user confirmed a file, whose
    // full path is then in FileName.
    bool Execute();
};
