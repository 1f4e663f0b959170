#pragma once
// Helpers for the window's tests: message boxes and the file dialog answered
// from a script, the main window as start-up builds it, and a record
// allocator that counts.

#include "add_avi_file.h"
#include "controls_qt.h"
#include "fake_codec_backend.h"
#include "message_box.h"
#include "open_dialog.h"
#include "tform1.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The codecs most window tests assume installed: XVID (xvid.dll) and, in
// one driver "L3", the MP3 tag 0x0055 named "MPEG Layer-3": those of the
// shared scan cases (scan_cases.h).
FakeCodecBackend XvidAndMp3Codecs();

// Fails the running Qt test when a top-level window is still shown.
void VerifyNoWindowLeftShown();

// Records each box instead of showing it; the box "closes" when onBox returns.
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<MessageBoxRequest> boxes;
    std::function<void(const MessageBoxRequest&)> onBox;

    std::vector<std::string> texts() const;

private:
    MessageBoxHandler previous_;
};

// Answers the open dialog from a queue: a path confirms it, nullopt cancels.
// An empty queue cancels.
class ScriptedOpenDialog {
public:
    ScriptedOpenDialog();
    ~ScriptedOpenDialog();
    ScriptedOpenDialog(const ScriptedOpenDialog&) = delete;
    ScriptedOpenDialog& operator=(const ScriptedOpenDialog&) = delete;

    void answer(std::optional<std::string> path) { answers_.push_back(std::move(path)); }
    std::vector<OpenDialogRequest> requests;

private:
    std::deque<std::optional<std::string>> answers_;
    OpenDialogHandler previous_;
};

// The main window with Form1 set to it; destroyed with the object.
class MainWindow {
public:
    MainWindow();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    TForm1* operator->() const { return form_.get(); }
    TForm1& operator*() const { return *form_; }

private:
    std::unique_ptr<TForm1> form_;
};

// Counts records made and released, and checks each is released once.
// failAt: the allocation with this 1-based number returns null.
class CountingAllocator {
public:
    explicit CountingAllocator(int failAt = 0);
    ~CountingAllocator();
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;

    int allocated() const;
    int released() const;
    int releasedTwice() const;
    int live() const;

private:
    AviInfoAllocator previous_;
};

// Presses "Select" with the check boxes as given and the dialog answering path.
void PressSelect(TForm1& form, ScriptedOpenDialog& dialog, std::optional<std::string> path,
                 bool scanDirectory = false, bool recursive = false);

std::vector<std::string> Captions(const TListView& list);
std::vector<std::string> Row(const TListView& list, int index); // caption, then sub-items
