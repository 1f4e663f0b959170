#include "select.h"

#include "add_avi_file.h"
#include "avi_header_parser.h"
#include "busy_window.h"
#include "codec_backend.h"
#include "codec_answer_cache.h"
#include "collation.h"
#include "directory_scan.h"
#include "message_box.h"
#include "paths.h"
#include "read_ahead.h"
#include "tform1.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

// A walk on a thread of its own lists the tree, at most walkLead paths
// ahead of the adding, and makes each path's collation key, by which the
// list puts its row in place; reader threads fetch the first bytes of the
// files listed next. The window's thread takes each file's read in listing
// order and adds it, one file at a time. From the page cache one reader and
// the window's thread share the reads (a read there costs less than waking
// a thread); all the readers join in once reads are slow (a cold disk, a
// share). A file changed after its read gets the row of the state that was
// read: bytes and length come from one open of the file, so a row never
// mixes two states.
class ScanReadAhead {
public:
    // As many as kinotell-report reads with by default: on a share, each
    // file's round trip is waited out 64 at a time.
    static constexpr std::size_t maxReaders = 64;
    static constexpr std::size_t inFlight = 4 * maxReaders;
    static constexpr std::size_t walkLead = 2 * inFlight;

    // The readers fit half the descriptors free now: the window's own and
    // the walk's have the other half.
    ScanReadAhead(std::string dir, bool recurse, ReaderBudget budget = ReadersForFreeDescriptors(maxReaders))
        : ahead_(budget.readers, inFlight, ReadAhead::Readers::OneAtFirst, budget.heldDirectories),
          walk_([this, dir = std::move(dir), recurse] {
              ScanDirectoryWith(
                  dir, recurse,
                  [this](const std::string& path, const ListedFile& listed) {
                      ahead_.Push(path, listed, walkLead, CollationKey(path));
                  },
                  [this, &dir](const std::string& failed, int) {
                      if (failed == dir)
                          unlisted_ = true;
                  });
              ahead_.Close();
          })
    {
    }
    ~ScanReadAhead()
    {
        ahead_.Stop();
        walk_.join();
    }
    ScanReadAhead(const ScanReadAhead&) = delete;
    ScanReadAhead& operator=(const ScanReadAhead&) = delete;

    // The next file listed, read; nothing once the walk has ended and every
    // file was taken. done: the buffer of the read before, for a later read.
    std::optional<FileRead> TakeNext(std::unique_ptr<ReadBuffer> done) { return ahead_.TakeNext(std::move(done)); }

    // Whether the directory named could not be listed; known once every
    // file was taken.
    bool Unlisted() const { return unlisted_; }

private:
    std::atomic<bool> unlisted_ = false;
    ReadAhead ahead_;
    std::thread walk_;
};

BusyWindow* busy = nullptr; // the selection running, if any

} // namespace

void ScanDirectory(const char* dir, int recurse)
{
    ScanReadAhead ahead(dir, recurse != 0);
    std::unique_ptr<ReadBuffer> done;
    while (std::optional<FileRead> read = ahead.TakeNext(std::move(done))) {
        if (busy)
            busy->keepPainting();
        AddAviFile(read->path.c_str(), &*read);
        done = std::move(read->buffer);
    }
    if (ahead.Unlisted()) {
        std::string shown = dir;
        if (shown.size() > 1 && IsPathSeparator(shown.back())) // the folder as a path names it
            shown.pop_back();
        ShowMessage("Opening error " + std::to_string(aviErrorOnOpening) + " for " + shown + " : "
                    + AviHeaderReasonText(aviErrorOnOpening));
    }
}

bool SelectionRunning()
{
    return busy != nullptr;
}

namespace {

// What "Select" and the paths handed to the window share: the list emptied
// under a busy cursor (last row first; each record goes with its row; the
// window is told of the emptied list once, when the emptying ends), then the
// chosen paths added under a busy cursor.
class Selection {
public:
    explicit Selection(TForm1& form)
    {
        BusyWindow emptying(form);
        for (int i = form.LV->count() - 1; i >= 0; --i)
            form.LV->deleteItem(i);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    // Starts adding: the window shows it is busy from here on.
    void Begin(TForm& window)
    {
        busy_.emplace(window);
        busy = &*busy_;
        // A view made for each run (a companion program) is made afresh.
        BeginCodecSession();
        answers_.emplace();
    }
    ~Selection() { busy = nullptr; }

private:
    std::optional<BusyWindow> busy_;
    // Each distinct codec question of the selection goes to the managers once.
    std::optional<ScopedCodecAnswers> answers_;
};

} // namespace

void TForm1::Button1Click(TObject* /*Sender*/)
{
    Selection selection(*this);
    if (!OpenDialog1->Execute())
        return;

    selection.Begin(*this);
    if (!ChScanDir->isChecked()) {
        AddAviFile(OpenDialog1->FileName.c_str());
        return;
    }
    const std::string directory = DirectoryOfPath(OpenDialog1->FileName);
    ScanDirectory(directory.c_str(), ChScanRec->isChecked() ? 1 : 0);
}

void TForm1::SelectPaths(const std::vector<std::string>& paths)
{
    if (busy)
        return; // a selection is running: it goes on undisturbed
    Selection selection(*this);
    selection.Begin(*this);
    for (const std::string& path : paths) {
        if (IsDirectoryPath(path.c_str())) {
            // As "Select" with "Scan whole directory" and a file of this folder.
            const std::string directory = WithTrailingSeparator(path);
            ScanDirectory(directory.c_str(), ChScanRec->isChecked() ? 1 : 0);
        } else {
            // As "Select" with the file alone; a path that is not there gets
            // the box and the row such a choice gets.
            AddAviFile(path.c_str());
        }
    }
    // "Select" opens next on this choice.
    if (!paths.empty())
        OpenDialog1->FileName = paths.back();
}
