/*
 * Holds the pointer to the program's window, null until set.
 */
#include "tform1.h"

TForm1* Form1 = nullptr;
