/*
 * Picks one locale name from the environment in two steps: the first non-empty locale variable
 * gives a base, which the first LANGUAGE entry may then replace. The parts are views into the
 * strings lookup returns, so those must stay unchanged until NameOf has copied them.
 */
#include "collation_locale.h"

#include <string_view>

namespace {

struct LocaleParts {
    std::string_view language;
    std::string_view territory;
};

// "ll_CC.codeset@modifier": the parts before the codeset and the modifier.
LocaleParts PartsOf(std::string_view name)
{
    name = name.substr(0, name.find_first_of(".@"));
    const std::size_t underscore = name.find('_');
    if (underscore == std::string_view::npos)
        return {name, {}};
    return {name.substr(0, underscore), name.substr(underscore + 1)};
}

std::string NameOf(const LocaleParts& parts)
{
    std::string name(parts.language);
    if (!parts.territory.empty())
        name.append("_").append(parts.territory);
    return name;
}

} // namespace

std::string CollationLocaleName(EnvironmentLookup lookup)
{
    std::string_view name;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    const LocaleParts parts = PartsOf(name);
    // Tested after the codeset is cut, so "C.UTF-8" counts too; returning here means LANGUAGE is
    // not consulted for such a locale.
    const bool cLocale = parts.territory.empty() && (parts.language.empty() || parts.language == "C" || parts.language == "POSIX");
    if (cLocale)
        return "en_US";

    if (const char* languages = lookup("LANGUAGE")) {
        const std::string_view all(languages);
        const LocaleParts first = PartsOf(all.substr(0, all.find(':')));
        // An entry without a territory differs only by language: with de_DE as base, "de:en" keeps
        // "de_DE", while "fr:en" gives "fr".
        const bool differs = first.language != parts.language ||
                             (!first.territory.empty() && first.territory != parts.territory);
        if (!first.language.empty() && differs)
            return NameOf(first);
    }
    return NameOf(parts);
}
