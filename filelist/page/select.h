#pragma once
// The directory scan behind "Select" (TForm1::Button1Click) and behind the
// paths handed to the window (TForm1::SelectPaths).

// Adds every "*.avi" file of dir (a directory text ending in '/') to the file
// list, and, when recurse is nonzero, those of its subdirectories, depth first.
// A directory named that cannot be listed gets the box a file that cannot
// be opened gets.
void ScanDirectory(const char* dir, int recurse);

// Whether a selection ("Select", or paths handed to the window) is running:
// another is not taken meanwhile.
bool SelectionRunning();
