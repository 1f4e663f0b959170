#pragma once
#include "codec_backend.h"
#include <memory>
#include <string>

// Whether this Windows runs 32-bit programs at all (it has a SysWOW64 folder). A Windows that cannot is
// not a failure: it simply has one view.
bool SystemRuns32BitPrograms();

// The path of the 32-bit companion beside this program (the same folder as the running .exe).
std::string CompanionPath();

// The 32-bit programs' codec managers, answered from the inventory that the companion at companionPath
// prints. The companion is started at most once in the object's life, on the first question or on
// StartLoading(), never in the constructor. When it cannot answer (missing, not a valid program, crashes,
// hangs past its time limit, prints something that is not a whole inventory) LoadError() says why in one
// line, and every question fails as with no driver (then the views layer reads the view's answers as
// "unknown").
std::unique_ptr<CodecBackend> MakeCompanionCodecBackend(std::string companionPath);

// The same with another time limit than the companion's 5 s.
std::unique_ptr<CodecBackend> MakeCompanionCodecBackend(std::string companionPath, unsigned timeLimitMs);
