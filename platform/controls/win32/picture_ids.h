#pragma once
// The resource numbers of the program's pictures, shared by pictures.rc and
// the code that loads them. The program's icon has the lowest number: the
// shell shows the first icon of a program.
#define KINOTELL_ICON_PROGRAM 1
#define KINOTELL_ICON_SUPPORT_FIRST 101 /* 101 to 104: the file list's four */
#define KINOTELL_ICON_HELP 111
#define KINOTELL_ICON_CLOSE 112
