/*
 * Defines the shared globals; currentInfo designates no record until it is set.
 */
#include "avi_info.h"

AviInfo* currentInfo = nullptr;
char lastErrorText[100] = "";
