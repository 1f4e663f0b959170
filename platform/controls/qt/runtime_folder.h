#pragma once
// Qt needs a runtime folder, named by XDG_RUNTIME_DIR. Where that is not set
// (under sudo, in a cron job), Qt makes /tmp/runtime-$USER itself, and it
// sets the mode of a runtime folder whose mode it finds wrong. The window
// makes no such folder outside its own: without XDG_RUNTIME_DIR it makes a
// private one (mkdtemp, mode 0700) in the temporary folder, names it in
// XDG_RUNTIME_DIR for Qt, and removes it with everything in it when done.
// Made before the toolkit and before any thread: it sets a variable.

#include <string>

class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder();
    ~PrivateRuntimeFolder();
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

    const std::string& path() const { return path_; } // empty: XDG_RUNTIME_DIR was set, or none could be made

private:
    std::string path_;
};
