/*
 * Turns the command line into a ReportOptions, or into an early outcome: help, version or a usage
 * error with its message. ParseReportOptions looks for "/?" first, then feeds what getopt_long
 * returns to TakeOption until an outcome ends the parse or the options run out, and last lets
 * TakePaths collect the paths and check them against the report kind. getopt's globals optarg,
 * optopt and optind carry state between these steps, so the helpers depend on the getopt_long call
 * just made, and two parses must not run at once.
 */
#include "report_options.h"

#include "report_text.h"

#include <getopt.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

const char* const reportUsageText =
    "Usage: kinotell-report [options] PATH...\n"
    "       kinotell-report --video-codecs | --audio-codecs [--format FORMAT]\n"
    "\n"
    "Tells which codecs AVI files need and whether they are installed.\n"
    "A PATH that is a file is analysed; a directory has its *.avi files analysed.\n"
    "\n"
    "Options:\n"
    "  -r, --recursive       also scan the subdirectories of each directory\n"
    "  -v, --verbose         add the video and audio details lines (table format)\n"
    "  -f, --format FORMAT   table (default), csv or json\n"
    "  -j, --jobs N          read up to N files at once (1 to 256, default 64); the\n"
    "                        output is the same for every N\n"
    "      --video-codecs    list the installed video codecs\n"
    "      --audio-codecs    list the installed audio codecs\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when every file was analysed, 1 when some failed (or a directory\n"
    "could not be listed, or the report could not be written), 2 for a usage error.\n";

namespace {

// These start at 256, above every byte value, so a long-only option cannot be mistaken for a short
// option's letter or for getopt's ':' and '?'.
enum LongOnly { VideoCodecsOption = 256, AudioCodecsOption, VersionOption };

bool ParseFormat(const char* text, OutputFormat& format)
{
    if (std::strcmp(text, "table") == 0)
        format = OutputFormat::Table;
    else if (std::strcmp(text, "csv") == 0)
        format = OutputFormat::Csv;
    else if (std::strcmp(text, "json") == 0)
        format = OutputFormat::Json;
    else
        return false;
    return true;
}

bool ParseJobs(const char* text, int& jobs)
{
    int value = 0;
    const char* end = text + std::strlen(text);
    // from_chars takes no leading blank or plus sign and reports overflow as an error. It stops at
    // the first non-digit, so "8x" parses as 8 but leaves last short of end and is refused; "0"
    // and "257" fail the range test. On failure jobs keeps its value.
    const auto [last, error] = std::from_chars(text, end, value);
    if (error != std::errc() || last != end || value < 1 || value > maxReportJobs)
        return false;
    jobs = value;
    return true;
}

// The argument that holds the first short option getopt does not know, found
// the way getopt reads the arguments: in order, an option's value skipped,
// up to "--". getopt itself only tells the option's byte.
std::string ArgumentWithUnknownOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--")
            break;
        if (arg == "--format" || arg == "-f" || arg == "--jobs" || arg == "-j") {
            ++i;
            continue;
        }
        // A lone "-" is no option, and long options, "--jobs=4" among them, hold no short letters.
        if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-')
            continue;
        for (std::size_t k = 1; k < arg.size(); ++k) {
            // What follows f or j is that option's value, so the scan of this argument stops
            // there: "-fcsv" holds its value, while "-rf" takes the next argument, which is then
            // skipped.
            if (arg[k] == 'f' || arg[k] == 'j') {
                if (k + 1 == arg.size())
                    ++i; // the value is the next argument
                break;
            }
            if (arg[k] != 'r' && arg[k] != 'v' && arg[k] != 'h')
                return std::string(arg);
        }
    }
    return {};
}

std::string UnknownOptionText(int argc, char** argv)
{
    const std::string arg = ArgumentWithUnknownOption(argc, argv);
    // A known long option given a value it does not take, as in "--help=x", sets optopt to its
    // letter instead of 0; no short option is at fault then, so the empty argument brings it here.
    if (optopt == 0 || arg.empty()) // a long option: optind has passed it
        return "unknown option '" + TerminalSafe(argv[optind - 1]) + "'";
    // A byte outside printable ASCII, such as part of a UTF-8 character, would be broken text on
    // its own, so only the whole argument is shown for it.
    const bool printable = optopt > ' ' && optopt < 127;
    if (printable && arg.size() == 2)
        return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
    // For "-rvx" this gives "unknown option '-x' in '-rvx'".
    if (printable)
        return std::string("unknown option '-") + static_cast<char>(optopt) + "' in '" + TerminalSafe(arg) + "'";
    return "unknown option in '" + TerminalSafe(arg) + "'";
}

// A null flag makes getopt_long return the last field, so long names with a short form share its
// case in TakeOption. The all-zero entry ends the table, as getopt_long requires.
const option longOptions[] = {
    {"recursive", no_argument, nullptr, 'r'},
    {"verbose", no_argument, nullptr, 'v'},
    {"format", required_argument, nullptr, 'f'},
    {"jobs", required_argument, nullptr, 'j'},
    {"video-codecs", no_argument, nullptr, VideoCodecsOption},
    {"audio-codecs", no_argument, nullptr, AudioCodecsOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
};

// Takes the option getopt returned: an outcome when it ends the parse.
std::optional<ParseOutcome> TakeOption(int c, int argc, char** argv, ReportOptions& options, bool& inventoryAsked,
                                       std::string& error)
{
    switch (c) {
    case 'r': options.recursive = true; break;
    case 'v': options.verbose = true; break;
    case 'h': return ParseOutcome::Help;
    case VersionOption: return ParseOutcome::Version;
    case 'f':
        if (!ParseFormat(optarg, options.format)) {
            error = std::string("unknown format '") + optarg + "' (table, csv or json)";
            return ParseOutcome::UsageError;
        }
        break;
    case 'j':
        if (!ParseJobs(optarg, options.jobs)) {
            error = std::string("bad --jobs '") + optarg + "' (a number from 1 to " + std::to_string(maxReportJobs) + ")";
            return ParseOutcome::UsageError;
        }
        break;
    case VideoCodecsOption:
    case AudioCodecsOption:
        if (inventoryAsked) {
            error = "--video-codecs and --audio-codecs go one at a time";
            return ParseOutcome::UsageError;
        }
        inventoryAsked = true;
        options.kind = c == VideoCodecsOption ? ReportKind::VideoCodecs : ReportKind::AudioCodecs;
        break;
    // The leading ':' of the option string makes getopt return ':' for a missing value. Only j and
    // f take one, so whatever is not j is f.
    case ':':
        error = optopt == 'j' ? "--jobs needs a value (a number from 1 to " + std::to_string(maxReportJobs) + ")"
                              : "--format needs a value (table, csv or json)";
        return ParseOutcome::UsageError;
    default:
        error = UnknownOptionText(argc, argv);
        return ParseOutcome::UsageError;
    }
    return std::nullopt;
}

// The arguments after the options are the paths: the file report needs
// one, the codec lists take none.
ParseOutcome TakePaths(int argc, char** argv, ReportOptions& options, std::string& error)
{
    // By default GNU getopt_long has moved the paths behind the options by now, so "a.avi -r"
    // still leaves a.avi at optind.
    for (int i = optind; i < argc; ++i)
        options.paths.emplace_back(argv[i]);
    if (options.kind == ReportKind::Files && options.paths.empty()) {
        error = "no PATH given";
        return ParseOutcome::UsageError;
    }
    if (options.kind != ReportKind::Files && !options.paths.empty()) {
        error = "the codec lists take no PATH";
        return ParseOutcome::UsageError;
    }
    return ParseOutcome::Run;
}

} // namespace

ParseOutcome ParseReportOptions(int argc, char** argv, ReportOptions& options, std::string& error)
{
    options = {};
    // "/?" asks for the help, Windows' way, anywhere before "--": no file
    // can be named so there.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "/?") == 0)
            return ParseOutcome::Help;
    bool inventoryAsked = false;
    opterr = 0; // the messages say it in our own words
    optind = 0; // 0 also resets getopt's state between calls
    for (;;) {
        const int c = getopt_long(argc, argv, ":rvf:j:h", longOptions, nullptr);
        if (c == -1)
            break;
        // The first option that ends the parse wins: "--help --format xml" shows the help, while
        // "--format xml --help" is a usage error.
        if (const std::optional<ParseOutcome> outcome = TakeOption(c, argc, argv, options, inventoryAsked, error))
            return *outcome;
    }
    return TakePaths(argc, argv, options, error);
}
