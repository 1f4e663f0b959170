/*
 * Turns argv into an outcome and a list of paths in one pass from left to right. The first help,
 * version or unknown option ends the pass, so the arguments after it are not looked at. When none
 * turns up, the outcome keeps its default, Run.
 */
#include "command_line.h"

#include "paths.h"

#include <string_view>

const char* const windowUsageText =
    "Usage: kinotell [FILE | DIR]...\n"
    "\n"
    "Shows which codecs AVI files need and whether they are installed, and lists\n"
    "the installed video and audio codecs.\n"
    "\n"
    "The window opens the paths given as \"Select\" would: each FILE is added alone,\n"
    "and each DIR has its *.avi files listed, not those of its subdirectories.\n"
    "A path that cannot be read is reported in a message box and listed.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

WindowCommandLine ParseWindowCommandLine(int argc, char** argv)
{
    WindowCommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        // Only the first "--" is swallowed: of "-- -a.avi --", both "-a.avi" and the second "--"
        // become paths.
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help" || arg == "/?")) {
            // "/?": Windows' way to ask; no file can be named so there.
            line.outcome = WindowCommandLine::Outcome::Help;
            return line;
        } else if (options && arg == "--version") {
            line.outcome = WindowCommandLine::Outcome::Version;
            return line;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not get here: it fails the size test and is taken as a path.
            line.outcome = WindowCommandLine::Outcome::UsageError;
            line.error = "unknown option '" + std::string(arg) + "'";
            line.paths.clear();
            return line;
        } else {
            // An empty name stays empty: the box a typed one gets.
            line.paths.push_back(arg.empty() ? std::string() : AbsolutePath(std::string(arg)));
        }
    }
    return line;
}
