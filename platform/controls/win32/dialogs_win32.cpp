// The message boxes and the open dialog of the platform, bound to the seams.

#include "controls_win32.h"
#include "dialogs_win32.h"
#include "message_box.h"
#include "open_dialog.h"

#include <commdlg.h>

namespace win32 {

namespace {

UINT BoxStyle(MessageBoxKind kind)
{
    switch (kind) {
    case MessageBoxKind::Error:
        return MB_OK | MB_ICONERROR;
    case MessageBoxKind::Plain:
    case MessageBoxKind::About:
        break;
    }
    return MB_OK;
}

// The window the box or dialog belongs to: ours that is active, if any.
HWND Owner()
{
    HWND active = GetActiveWindow();
    return active && IsWindowVisible(active) ? active : nullptr;
}

std::optional<std::string> RunOpenDialog(const OpenDialogRequest& request)
{
    const std::wstring title = Widen(request.title);
    // "label\0pattern\0\0": the string's own zero ends it.
    const std::wstring filter = Widen(request.filterLabel) + L'\0' + Widen(request.filterPattern) + L'\0';
    std::wstring file = Widen(request.fileName);
    file.resize(32768, L'\0');

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Owner();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    return Narrow(file.c_str());
}

} // namespace

void BindDialogs()
{
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        MessageBoxW(Owner(), Widen(request.text).c_str(), Widen(applicationTitle).c_str(), BoxStyle(request.kind));
    });
    SetOpenDialogHandler(RunOpenDialog);
}

} // namespace win32
