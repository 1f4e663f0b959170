#pragma once
// The program's own small pictures, drawn at start-up.

#include <QPixmap>

class TImageList;

// The support pictures of the file list, by index: 0 a red prohibition sign
// (neither codec installed), 1 a green tick (both), 2 an eye with a no-entry
// badge (video codec missing), 3 a loudspeaker with a no-entry badge (audio
// codec missing). 16 x 16, transparent background.
void AddSupportPictures(TImageList& images);

// The pictures of the About and Close buttons: a question mark, an open door.
QPixmap HelpButtonPicture();
QPixmap CloseButtonPicture();
