#pragma once
// The keyboard focus drawn as the platform the window comes from draws it:
// a thin dotted rectangle, shown whether or not the keyboard was used yet.
// The toolkit's own marker for a list's current row is a tinted box that
// looks like a selection; this one does not.

class QStyle;
class QTabWidget;
class QWidget;

// A page control whose current tab shows the keyboard focus, and whose pages
// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp switch from anywhere in
// the window.
QTabWidget* NewPageControl(QWidget* parent);

// Gives the widget and all its children the style; the style lives as long
// as the application.
void UseClassicFocus(QWidget* window);
