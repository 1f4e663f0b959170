/*
 * Lets window tests run unattended by swapping in scripted handlers. The box recorder, the open
 * dialog and the allocator each install theirs on construction, keep the earlier one and put it
 * back on destruction, so nested objects must end in reverse order. PressSelect then drives a form
 * through such a dialog.
 */
#include "ui_test_helpers.h"

#include "scan_cases.h"

#include <QApplication>
#include <QTest>

#include <utility>

FakeCodecBackend XvidAndMp3Codecs()
{
    return ScanCaseCodecs();
}

void VerifyNoWindowLeftShown()
{
    // QVERIFY2 returns on failure, so only the first visible window is reported, and the caller
    // still runs on.
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(), qPrintable(widget->metaObject()->className()));
}

BoxRecorder::BoxRecorder()
{
    // The handler holds this, so the recorder must stay in place while installed. The box is
    // stored first, so onBox already finds it in boxes.
    previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes.push_back(request);
        if (onBox)
            onBox(request);
    });
}

BoxRecorder::~BoxRecorder()
{
    SetMessageBoxHandler(std::move(previous_));
}

std::vector<std::string> BoxRecorder::texts() const
{
    std::vector<std::string> result;
    for (const auto& box : boxes)
        result.push_back(box.text);
    return result;
}

ScriptedOpenDialog::ScriptedOpenDialog()
{
    previous_ = SetOpenDialogHandler([this](const OpenDialogRequest& request) -> std::optional<std::string> {
        requests.push_back(request);
        if (answers_.empty())
            return std::nullopt;
        auto next = std::move(answers_.front());
        answers_.pop_front();
        return next;
    });
}

ScriptedOpenDialog::~ScriptedOpenDialog()
{
    SetOpenDialogHandler(std::move(previous_));
}

MainWindow::MainWindow() : form_(std::make_unique<TForm1>())
{
    Form1 = form_.get();
}

MainWindow::~MainWindow() = default;

namespace {
// Kept at file scope because the two plain functions below have no object to hold state; one
// CountingAllocator can count at a time.
struct Counts {
    int failAt = 0;
    int allocations = 0;
    std::set<AviInfo*> live;
    int released = 0;
    int releasedTwice = 0;
};
Counts counts;

AviInfo* CountingAllocate()
{
    // The count rises before the comparison, so a refused call is counted and failAt 0 matches
    // none.
    if (++counts.allocations == counts.failAt)
        return nullptr;
    auto* info = new AviInfo();
    counts.live.insert(info);
    return info;
}

void CountingRelease(AviInfo* info)
{
    if (counts.live.erase(info) == 0) {
        ++counts.releasedTwice; // not ours, or already released: leave it alone
        return;
    }
    ++counts.released;
    delete info;
}
} // namespace

CountingAllocator::CountingAllocator(int failAt)
{
    counts = Counts{};
    counts.failAt = failAt;
    previous_ = SetAviInfoAllocator({CountingAllocate, CountingRelease});
}

CountingAllocator::~CountingAllocator()
{
    SetAviInfoAllocator(previous_);
}

// Takes the refused call off again: with failAt 2, three calls give 3 - 1 = 2 records, while a
// single call gives 1.
int CountingAllocator::allocated() const { return counts.allocations - (counts.failAt > 0 && counts.allocations >= counts.failAt ? 1 : 0); }
int CountingAllocator::released() const { return counts.released; }
int CountingAllocator::releasedTwice() const { return counts.releasedTwice; }
int CountingAllocator::live() const { return static_cast<int>(counts.live.size()); }

void PressSelect(TForm1& form, ScriptedOpenDialog& dialog, std::optional<std::string> path, bool scanDirectory,
                 bool recursive)
{
    form.ChScanDir->setChecked(scanDirectory);
    form.ChScanRec->setChecked(recursive);
    // Must be queued before the click, since a dialog that finds the queue empty is cancelled.
    dialog.answer(std::move(path));
    QTest::mouseClick(Widget(form.Button1), Qt::LeftButton);
}

std::vector<std::string> Captions(const TListView& list)
{
    std::vector<std::string> result;
    for (int i = 0; i < list.count(); ++i)
        result.push_back(list.item(i)->caption());
    return result;
}

std::vector<std::string> Row(const TListView& list, int index)
{
    const TListItem* item = list.item(index);
    std::vector<std::string> result{item->caption()};
    result.insert(result.end(), item->subItems().begin(), item->subItems().end());
    return result;
}
