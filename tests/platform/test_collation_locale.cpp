// The locale the lists' collation follows on Linux, named from the
// environment as Qt names the user's locale. Each case gave the same ICU
// collator as Qt's QLocale::system() in the same environment.

#include "collation_locale.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::map<std::string, std::string> environment;

const char* Lookup(const char* name)
{
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
}

TEST(CollationLocale, namedAsQtNamesTheUsersLocale)
{
    const struct {
        std::map<std::string, std::string> variables;
        const char* name;
    } cases[] = {
        {{}, "en_US"},
        {{{"LANG", "C"}}, "en_US"},
        {{{"LANG", "POSIX"}}, "en_US"},
        {{{"LANG", "C.UTF-8"}}, "en_US"},
        {{{"LANG", "fr_FR.UTF-8"}}, "fr_FR"},
        {{{"LANG", "sr_RS@latin"}}, "sr_RS"},
        {{{"LANG", "ja_JP.eucJP"}}, "ja_JP"},
        // LC_ALL beats LC_MESSAGES beats LANG; an empty one counts as unset.
        {{{"LC_ALL", "de_DE.UTF-8@euro"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "sv_SE.UTF-8"}}, "de_DE"},
        {{{"LC_MESSAGES", "sv_SE.UTF-8"}, {"LANG", "es_ES.UTF-8"}}, "sv_SE"},
        {{{"LC_ALL", ""}, {"LANG", "sv_SE.UTF-8"}}, "sv_SE"},
        // The other categories, LC_COLLATE too, are not read.
        {{{"LC_COLLATE", "sv_SE.UTF-8"}, {"LC_NUMERIC", "sv_SE.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, "en_GB"},
        // LANGUAGE's first entry, when it names another language or territory.
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "sv:en"}}, "sv"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en_GB"}}, "en_GB"},
        {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "zh_TW:zh"}}, "zh_TW"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en"}}, "en_US"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", ":sv"}}, "en_US"},
        {{{"LANG", "da_DK.UTF-8"}, {"LANGUAGE", ""}}, "da_DK"},
        {{{"LANG", "C"}, {"LANGUAGE", "sv"}}, "en_US"},
    };
    for (const auto& c : cases) {
        environment = c.variables;
        EXPECT_EQ(CollationLocaleName(Lookup), c.name) << "LANG=" << Lookup("LANG");
    }
    environment.clear();
}

} // namespace
