#pragma once
// The locale whose collation the lists sort by on Linux, named from the
// environment as Qt names the user's locale there: LC_ALL, else
// LC_MESSAGES, else LANG, each "ll_CC.codeset@modifier" read as "ll_CC";
// then the first entry of LANGUAGE instead, when it names another language
// or another territory. None, C and POSIX give "en_US" (ICU's root rules).
//
//     CollationLocaleName([](const char* name) { return std::getenv(name); })

#include <string>

// The value of an environment variable, or null when it is not set.
using EnvironmentLookup = const char* (*)(const char* name);

std::string CollationLocaleName(EnvironmentLookup lookup);
