#pragma once
// Files and folders dropped from a file manager onto a widget.

#include <functional>
#include <string>
#include <vector>

class QWidget;

// Lets widget take drops of local files and folders (and its children that
// take no drops themselves): onDrop gets their paths, in the order of the
// drag. The drop is taken as a copy (or a link), never as a move; a drag with
// no local path, or that offers only a move, is refused, and so is every
// drag while taking (when given) says no.
using FileDropHandler = std::function<void(const std::vector<std::string>& paths)>;
void AcceptFileDrops(QWidget* widget, FileDropHandler onDrop, std::function<bool()> taking = {});
