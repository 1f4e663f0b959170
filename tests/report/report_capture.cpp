/*
 * Runs the file report inside the test's own process and returns its status with what it printed.
 * For the length of the call, descriptors 1 and 2 point at files in a temporary directory; they
 * are then restored from saved copies and the files are read back. The stdio buffers are flushed
 * before and after, so that buffered text ends up with the stream it was meant for. A small helper
 * builds the AVI bytes for such runs.
 */
#include "report_capture.h"

#include "report_options.h"
#include "report_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

riff::Bytes VideoAudio(const char* code, WORD tag)
{
    riff::WaveFormat w;
    w.formatTag = tag;
    return riff::aviFile({riff::videoStreamList(riff::videoHeader(code)), riff::audioStreamList(riff::audioHeader(), w)});
}

// RunFileReport with standard output and error caught in files.
Captured Report(std::vector<std::string> args, const std::string& dir)
{
    ReportOptions options;
    // The word after --format is consumed as its value, so that option must not come last. Any
    // value but csv means JSON.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-v")
            options.verbose = true;
        else if (args[i] == "--format")
            options.format = args[++i] == "csv" ? OutputFormat::Csv : OutputFormat::Json;
    }
    options.paths = {dir};
    riff::TempDir outputs;
    const std::string outPath = (outputs.path() / "out").string();
    const std::string errPath = (outputs.path() / "err").string();
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    Captured run;
    run.status = RunFileReport(options);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    for (const int fd : {savedOut, savedErr, out, err})
        close(fd);
    run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    return run;
}

