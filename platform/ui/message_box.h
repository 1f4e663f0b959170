#pragma once
// The program's modal message boxes. The window binds a handler that shows a
// real box titled with the application title; tests bind a recorder; with no
// handler bound a box's text goes to standard error.

#include <functional>
#include <string>

inline constexpr const char* applicationTitle = "Kinotell";

enum class MessageBoxKind {
    Plain, // ShowMessage: the text and an OK button
    About, // no icon, one OK button
    Error, // the error display for an exception that escaped a handler
};

struct MessageBoxRequest {
    MessageBoxKind kind;
    std::string text;
};

using MessageBoxHandler = std::function<void(const MessageBoxRequest&)>;

// Binds the handler and returns the one it replaces.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows a box and returns once the user has closed it.
void ShowMessageBox(MessageBoxKind kind, const std::string& text);
inline void ShowMessage(const std::string& text) { ShowMessageBox(MessageBoxKind::Plain, text); }
