/*
 * Completes directory texts for appending names; an empty one stays empty, since a lone separator
 * would name the root.
 */
#include "paths.h"

std::string WithTrailingSeparator(std::string_view directory)
{
    std::string text(directory);
    if (!text.empty() && !IsPathSeparator(text.back()))
        text += pathSeparator;
    return text;
}
