#include "select.h"

#include "add_avi_file.h"
#include "busy_window.h"
#include "codec_answer_cache.h"
#include "directory_scan.h"
#include "paths.h"
#include "read_ahead.h"
#include "tform1.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

// Reader threads fetch the first bytes of the files the scan will add next:
// a walk of its own lists the same tree ahead of the scan and hands the
// paths to the readers. The scan itself is unchanged: it lists, adds one
// file at a time and takes a file's bytes from the readers when they have
// them. A file the readers did not see (the tree changed between the two
// listings) is read by the scan as before. A file changed after its read
// ahead gets the row of the state that was read: bytes and length come
// from one open of the file, so a row never mixes two states.
class ScanReadAhead {
public:
    static constexpr std::size_t maxReaders = 16;
    static constexpr std::size_t inFlight = 64;
    static constexpr std::size_t walkLead = 256; // paths listed ahead of the scan, at most

    // The readers fit half the descriptors free now: the window's own and
    // the two walks' have the other half.
    ScanReadAhead(std::string dir, bool recurse, ReaderBudget budget = ReadersForFreeDescriptors(maxReaders))
        : ahead_(budget.readers, inFlight, ReadAhead::Readers::WhenReadsAreSlow, budget.heldDirectories),
          walk_([this, dir = std::move(dir), recurse] {
              ScanDirectoryWith(dir, recurse, [this](const std::string& path, const ListedFile& listed) {
                  ahead_.Push(path, listed, walkLead);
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

    std::optional<FileRead> Take(const std::string& path) { return ahead_.TakeIfAhead(path, walkLead); }

private:
    ReadAhead ahead_;
    std::thread walk_;
};

BusyWindow* busy = nullptr; // the selection running, if any

} // namespace

void ScanDirectory(const char* dir, int recurse)
{
    ScanReadAhead ahead(dir, recurse != 0);
    FileStartReader reader; // for a file the readers did not see
    ScanDirectoryWith(dir, recurse != 0, [&](const std::string& path, const ListedFile& listed) {
        if (busy)
            busy->keepPainting();
        std::optional<FileRead> read = ahead.Take(path);
        if (!read) {
            // Read in the directory the scan listed, as the readers do.
            read.emplace(FileRead{path, {}, std::make_unique<ReadBuffer>()});
            read->file = reader.Read(path, listed, read->buffer->data(), read->buffer->size());
        }
        AddAviFile(path.c_str(), &*read);
    });
}

namespace {

// What "Select" and the paths handed to the window share: the list emptied
// (last row first; each record goes with its row), then the chosen paths
// added under a busy cursor.
class Selection {
public:
    explicit Selection(TForm1& form)
    {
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
