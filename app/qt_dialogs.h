#pragma once
// Binds the message-box and file-dialog seams to real Qt dialogs.

void BindQtDialogs();
