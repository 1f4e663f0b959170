#pragma once
// The program's own small pictures, drawn at start-up.

#include <QPixmap>

// The pictures of the About and Close buttons: a question mark, an open door.
QPixmap HelpButtonPicture();
QPixmap CloseButtonPicture();
