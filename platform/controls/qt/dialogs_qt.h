#pragma once
// Binds the message-box and file-dialog seams to real Qt dialogs, and keeps
// the file dialog from saving its history in the user's settings.

void BindQtDialogs();
