// The window on the platform's own controls, as Wine (or Windows) shows it:
// the controls are driven and read through their window handles, as the
// user's clicks and keys reach them, with the dialogs answered through the
// seams.

#include "application.h"
#include "busy_window.h"
#include "codec_backend.h"
#include "collation.h"
#include "details_text.h"
#include "fake_codec_backend.h"
#include "message_box.h"
#include "open_dialog.h"
#include "riff_builder.h"
#include "scan_cases.h"
#include "tform1.h"
#include "win32_codec_backend.h"
#include "window_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The application is built on the first call and shared by every later test in the process, so
// whatever a test leaves in the message queue would reach the next one unless TearDown processes
// it.
TApplication& Application()
{
    // These are static because the application is given pointers to them and lives until the
    // process ends. The argument list closes with a null pointer, as C programs expect after the
    // last of argc entries.
    static char name[] = "test_win32_window";
    static char* argv[] = {name, nullptr};
    static TApplication application(1, argv);
    return application;
}

// Strict "comes before" as lstrcmpA sees it, which goes by the user's locale and not by byte
// values. It serves as the ordering for std::stable_sort and std::is_sorted below, so equal
// captions must give false.
bool CaptionLess(const std::string& a, const std::string& b)
{
    return lstrcmpA(a.c_str(), b.c_str()) < 0;
}

// Files are written through the C run time's 8-bit calls, as the program
// opens them.
void WriteFile(const std::string& path, const riff::Bytes& bytes)
{
    // Binary mode keeps the C run time from turning each 0x0A byte into 0x0D 0x0A, which would
    // shift all that follows it in the file.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this function: the test that called it is marked as failed but
    // goes on, without the file.
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

// Each test gets a new form and a new folder. Message boxes and open dialogs end in the handlers
// installed by SetUp, which record each request together with the state of the file list at that
// moment, so a test can check afterwards what the user would have seen behind the box.
class Win32Window : public testing::Test {
protected:
    void SetUp() override
    {
        Application();
        // The list's own count and the control's count are taken at the same moment, because the
        // two can differ while the window is busy. The handler reads the form, so a box may come
        // up only while the form exists.
        previousBox_ = SetMessageBoxHandler([this](const MessageBoxRequest& box) {
            boxes.push_back(box);
            rowsAtBox.push_back(form->LV->count());
            shownRowsAtBox.push_back(ShownRowCount(*form->LV));
        });
        previousDialog_ = SetOpenDialogHandler([this](const OpenDialogRequest& request) {
            requests.push_back(request);
            shownRowsAtDialog.push_back(ShownRowCount(*form->LV));
            // With nothing queued the answer stays empty, which the window takes as a cancelled
            // dialog, so a test that only counts requests need not queue anything. A queued empty
            // answer has the same effect.
            std::optional<std::string> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        });
        // The fixture owns the form; the global Form1 is set to the same object as a plain pointer
        // and must not be used to delete it.
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        BringToFront(*form);
    }

    void TearDown() override
    {
        // The form goes before the queue is processed, so tasks and messages still waiting for it
        // meet a window that is gone, and the shared application enters the next test with an
        // empty queue.
        form.reset();
        Application().processEvents();
        // The handlers capture this fixture, so they have to be replaced before it is destroyed.
        SetMessageBoxHandler(previousBox_);
        SetOpenDialogHandler(previousDialog_);
    }

    // "Select" pressed with the check boxes as given, the dialog answering path.
    void PressSelect(std::optional<std::string> path, bool wholeDirectory)
    {
        // The check box and the answer must both be in place before the click, because the dialog
        // handler takes the answer from the queue while the click is being handled.
        Tick(*form->ChScanDir, wholeDirectory);
        answers.push_back(std::move(path));
        Click(*form->Button1);
    }

    // The scan cases written into the temporary folder, scanned whole.
    std::vector<ScanCase> ScanTheCases()
    {
        // Only the first file is named to the dialog; the ticked box makes the scan take in the
        // others of its folder. The tests rely on the cases coming in the order of the sorted
        // rows, so that row i belongs to cases[i].
        std::vector<ScanCase> cases = ScanCases();
        for (const ScanCase& file : cases)
            WriteFile(Path(file.fileName), file.bytes);
        PressSelect(Path(cases.front().fileName), true);
        return cases;
    }

    std::string Path(const std::string& name) const { return dir.path().string() + "\\" + name; }

    // Held by pointer so that a test can destroy the window early, as the one for posted tasks
    // does; TearDown's reset then does nothing more.
    std::unique_ptr<TForm1> form;
    std::vector<MessageBoxRequest> boxes;
    // One entry for each entry of boxes, in the same order, counted by the list object and not by
    // the control.
    std::vector<int> rowsAtBox;
    std::vector<int> shownRowsAtBox; // by the control
    std::vector<OpenDialogRequest> requests;
    // One entry for each entry of requests: the rows the control showed as the dialog opened.
    std::vector<int> shownRowsAtDialog;
    // Taken from the front, one for each dialog. An entry without a value stands for Cancel.
    std::deque<std::optional<std::string>> answers;
    riff::TempDir dir;

private:
    MessageBoxHandler previousBox_;
    OpenDialogHandler previousDialog_;
};

// The scans below ask the scripted codecs of the shared cases.
class Win32WindowScan : public Win32Window {
protected:
    // The order of these two members matters: the backend is built before it is put to use and
    // outlives that use. As members they also exist before SetUp builds the form and until after
    // TearDown has destroyed it.
    FakeCodecBackend codecs = ScanCaseCodecs();
    ScopedCodecBackend use{codecs};
};

TEST_F(Win32Window, startsOnTheFileListWithTheStoredLayout)
{
    EXPECT_EQ(ShownText(*form), "Kinotell");
    const FormGeometry window = Geometry(*form);
    EXPECT_EQ(window.left, 211);
    EXPECT_EQ(window.top, 114);
    EXPECT_EQ(window.clientWidth, 593);
    EXPECT_EQ(window.clientHeight, 394);
    EXPECT_FALSE(window.sizingBorder);
    EXPECT_TRUE(window.minimizeBox && window.maximizeBox && window.systemMenu);

    EXPECT_EQ(form->PC->activePage(), form->PageAVI);
    // The page is checked twice, in the form's object and in the tab control itself, since either
    // could be right without the other.
    EXPECT_EQ(ShownTab(*form->PC), 0);
    EXPECT_TRUE(IsShown(*form->LV));
    EXPECT_FALSE(IsShown(*form->LVvc));
    EXPECT_FALSE(IsTicked(*form->ChScanDir));
    EXPECT_FALSE(IsTicked(*form->ChScanRec));
    for (const TListView* list : {form->LV, form->LVvc, form->LVac})
        EXPECT_EQ(ShownRowCount(*list), 0);
    EXPECT_TRUE(HeadersClickable(*form->LV));
    EXPECT_FALSE(HeadersClickable(*form->LVvc));
    EXPECT_TRUE(HeadersClickable(*form->LVac));
    EXPECT_EQ(ShownText(*form->Label1), "Video details");
    EXPECT_EQ(ShownText(*form->Label2), "Audio details ");
    EXPECT_EQ(ShownText(*form->vdInfo), "Driver info");
    // The ampersand marks the letter that presses the button together with Alt, so it belongs to
    // the text that is read back.
    EXPECT_EQ(ShownText(*form->BitBtn1), "&About");
    EXPECT_TRUE(IsShown(*form->Label1));

    const ControlFrame select = Frame(*form->Button1);
    EXPECT_EQ(select.left, 8);
    EXPECT_EQ(select.top, 8);
    EXPECT_EQ(select.width, 75);
    EXPECT_EQ(select.height, 25);
    // Labels size themselves to their text in the form's font.
    const ControlFrame label = Frame(*form->Label1);
    EXPECT_EQ(label.left, 16);
    EXPECT_EQ(label.top, 304);
    // A range and not a fixed width, because the measured text depends on the fonts installed.
    EXPECT_GT(label.width, 40);
    EXPECT_LT(label.width, 90);

    const ControlFont font = Font(*form->LV);
    EXPECT_EQ(font.face, "MS Sans Serif");
    EXPECT_EQ(font.height, -11);
    EXPECT_EQ(form->ImageList1->count(), 4);
}

TEST_F(Win32Window, tabFollowsTheStoredOrderAndAltPressesTheButtonOfItsLetter)
{
    // Six controls give five neighbouring pairs, each tried forwards and, with the last argument
    // true, backwards. The step from the list round to the tab strip is left to the test of the
    // full Tab cycle.
    const std::vector<const TControl*> order{form->BitBtn1, form->BitBtn2,  form->ChScanDir,
                                             form->ChScanRec, form->Button1, form->LV};
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        EXPECT_TRUE(TabGoesTo(*form, *order[i], *order[i + 1])) << i;
        EXPECT_TRUE(TabGoesTo(*form, *order[i + 1], *order[i], true)) << i;
    }
    EXPECT_TRUE(form->PC->focused());

    // A posted key only waits in the queue; the button is pressed when processEvents delivers it.
    PostAltKey(*form->PC, 'a');
    Application().processEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBoxKind::About);
    PostAltKey(*form->PC, 'c');
    Application().processEvents();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Win32Window, aboutAndCloseButtons)
{
    Click(*form->BitBtn1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBoxKind::About);
    EXPECT_EQ(boxes[0].text, "Kinotell 0.7, by Aurele Kestrin\nJuly 9, 2002\naurele.kestrin@kinotell.example");
    EXPECT_TRUE(HasPicture(*form->BitBtn1));
    EXPECT_TRUE(HasPicture(*form->BitBtn2));

    Click(*form->BitBtn2);
    // Closing hides the form without deleting it, so it can still be asked whether it is visible.
    EXPECT_FALSE(form->isVisible());
}

// A thread hands the window a task: it runs on the window's thread once the
// message loop gets to it; one still waiting when the window goes never runs.
TEST_F(Win32Window, aTaskPostedFromAnotherThreadRunsOnTheWindowsThread)
{
    std::vector<std::thread::id> ranOn;
    // The thread is joined before the vector is read, so the two threads never touch it at the
    // same time. The vector being still empty afterwards shows that post only queues the task and
    // does not run it on the calling thread.
    std::thread([&] { form->post([&] { ranOn.push_back(std::this_thread::get_id()); }); }).join();
    EXPECT_TRUE(ranOn.empty());
    Application().processEvents();
    EXPECT_EQ(ranOn, std::vector<std::thread::id>{std::this_thread::get_id()});

    // This task would empty the vector. One entry left at the end proves that it was dropped with
    // the window.
    form->post([&] { ranOn.clear(); });
    form.reset();
    Application().processEvents();
    EXPECT_EQ(ranOn.size(), 1u);
}

TEST_F(Win32WindowScan, selectingAFileAsksTheDialogAndAddsItsRow)
{
    const ScanCase file = ScanCases().front();
    WriteFile(Path(file.fileName), file.bytes);
    PressSelect(Path(file.fileName), false);

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Select an AVI file");
    EXPECT_EQ(requests[0].filterLabel, "Fichiers AVI");
    EXPECT_EQ(requests[0].filterPattern, "*.avi");
    EXPECT_EQ(requests[0].fileName, "");
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(ShownRowCount(*form->LV), 1);
    // A shown row is compared as one list of texts: the full path as the caption, then the
    // sub-items in column order.
    std::vector<std::string> expected{Path(file.fileName)};
    expected.insert(expected.end(), file.subItems.begin(), file.subItems.end());
    EXPECT_EQ(ShownRow(*form->LV, 0), expected);
    EXPECT_EQ(ShownImage(*form->LV, 0), file.icon);

    // Cancelled: the list is emptied under the busy cursor, and shown so
    // before the dialog opens; the previous choice offered again.
    ClickRow(*form->LV, 0);
    std::vector<bool> busyAtChange;
    // The form's own handler is kept and called from the replacement, so the window goes on
    // reacting as usual while the test watches.
    auto handler = form->LV->OnChange;
    form->LV->OnChange = [&](TListView* sender, TListItem* item, TItemChange change) {
        busyAtChange.push_back(CursorIsBusy());
        handler(sender, item, change);
    };
    PressSelect(std::nullopt, false);
    EXPECT_EQ(busyAtChange, std::vector<bool>{true}); // the row deselected as it goes
    EXPECT_FALSE(CursorIsBusy());
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].fileName, Path(file.fileName));
    // The first dialog opened over a list that was new, the second over one that had held a row.
    // The second zero is the one that shows the list is emptied before the dialog and not after
    // it.
    EXPECT_EQ(shownRowsAtDialog, (std::vector<int>{0, 0}));
    EXPECT_EQ(ShownRowCount(*form->LV), 0);
}

TEST_F(Win32WindowScan, scanOfAFolderListsGoodAndFailingFilesWithTheirBoxesAndDetails)
{
    const std::vector<ScanCase> cases = ScanTheCases();

    // Only cases with an error code expect a box. Comparing the whole lists checks the number, the
    // order and the texts of the boxes at once.
    std::vector<std::string> expectedBoxes;
    for (const ScanCase& file : cases)
        if (file.error != 0)
            expectedBoxes.push_back(ScanCaseBox(file, Path(file.fileName)));
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes) {
        texts.push_back(box.text);
        EXPECT_EQ(box.kind, MessageBoxKind::Plain);
    }
    EXPECT_EQ(texts, expectedBoxes);
    // The control is told of the rows in batches, but a box shows every row
    // added before it.
    EXPECT_EQ(shownRowsAtBox, rowsAtBox);

    // Files that fail get a row as well, so the count equals the number of cases. The check is an
    // ASSERT because the loop below reads that many rows.
    ASSERT_EQ(ShownRowCount(*form->LV), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int row = static_cast<int>(i);
        std::vector<std::string> expected{Path(cases[i].fileName)};
        expected.insert(expected.end(), cases[i].subItems.begin(), cases[i].subItems.end());
        EXPECT_EQ(ShownRow(*form->LV, row), expected);
        EXPECT_EQ(ShownImage(*form->LV, row), cases[i].icon) << cases[i].fileName;

        ClickRow(*form->LV, row);
        // The item's data points to the parsed file information, from which the expected label
        // texts are worked out. It must be set for failing files too.
        const auto* info = static_cast<const AviInfo*>(form->LV->item(row)->data());
        ASSERT_NE(info, nullptr);
        // A file that yields no details line expects an empty label, so the text of the row
        // selected before must not stay behind.
        EXPECT_EQ(ShownText(*form->Label1), VideoDetailsLine(*info).value_or("")) << cases[i].fileName;
        EXPECT_EQ(ShownText(*form->Label2), AudioDetailsLine(*info).value_or("")) << cases[i].fileName;
    }
}

TEST_F(Win32WindowScan, rowsStandInTheOrderOfLstrcmpA)
{
    // The names mix upper and lower case, punctuation, digits and bytes above 0x7F, where a
    // locale's order and the byte order part. By bytes "B2.avi" would stand before "a-c.avi", 0x42
    // against 0x61.
    for (const char* name : {"b.avi", "B2.avi", "a-c.avi", "ab.avi", "_x.avi", "10.avi", "9.avi", "\xc3\xa9t\xc3\xa9.avi"})
        WriteFile(Path(name), riff::typicalAvi());
    PressSelect(Path("b.avi"), true);

    const std::vector<std::string> captions = ShownCaptions(*form->LV);
    ASSERT_EQ(captions.size(), 8u);
    // A sorted copy equals the original only if the rows already stood in order, so the expected
    // order need not be spelled out for each locale.
    std::vector<std::string> sorted = captions;
    std::stable_sort(sorted.begin(), sorted.end(), CaptionLess);
    EXPECT_EQ(captions, sorted);
    // The list's items must follow the same order as the rows of the control, or a click would be
    // taken for another file.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(form->LV->item(row)->caption(), captions[static_cast<std::size_t>(row)]);
}

TEST_F(Win32WindowScan, selectingARowReportsTheRowLosingThenTheRowGaining)
{
    const std::vector<ScanCase> cases = ScanTheCases();
    ClickRow(*form->LV, 0);

    std::vector<std::pair<int, TItemChange>> changes;
    auto handler = form->LV->OnChange;
    form->LV->OnChange = [&](TListView* sender, TListItem* item, TItemChange change) {
        changes.emplace_back(item->index(), change);
        handler(sender, item, change);
    };
    ClickRow(*form->LV, 2);

    // Only the first and the last report are fixed: row 0 losing its state and row 2 gaining it.
    // Further reports between them are allowed.
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes.front(), std::make_pair(0, TItemChange::ctState));
    EXPECT_EQ(changes.back(), std::make_pair(2, TItemChange::ctState));
    EXPECT_EQ(form->LV->selected(), form->LV->item(2));
    const auto* info = static_cast<const AviInfo*>(form->LV->item(2)->data());
    EXPECT_EQ(ShownText(*form->Label1), VideoDetailsLine(*info).value_or(""));
}

TEST_F(Win32WindowScan, captionEditedWithF2ResortsAndKeepsTheSelection)
{
    const std::vector<ScanCase> cases = ScanTheCases();
    ClickRow(*form->LV, 0);
    // The item is kept by pointer because its row number changes with the new caption.
    TListItem* first = form->LV->item(0);

    std::vector<TItemChange> changes;
    auto handler = form->LV->OnChange;
    form->LV->OnChange = [&](TListView* sender, TListItem* item, TItemChange change) {
        changes.push_back(change);
        handler(sender, item, change);
    };
    std::string editorText;
    // The literal is split after \xa9 because a hexadecimal escape takes every hex digit that
    // follows, and the "d" of "dited" is one.
    ASSERT_TRUE(EditCaptionWithF2(*form->LV, "zz \xc3\xa9" "dited.avi", editorText));
    EXPECT_EQ(editorText, Path(cases[0].fileName));

    const int last = static_cast<int>(cases.size()) - 1;
    EXPECT_EQ(first->caption(), "zz \xc3\xa9" "dited.avi");
    // The new caption sorts behind all the full paths, so the item moves from row 0 to the last
    // row, and the control's selection and focus must go with it.
    EXPECT_EQ(first->index(), last);
    EXPECT_EQ(ShownCell(*form->LV, last, 0), "zz \xc3\xa9" "dited.avi");
    EXPECT_EQ(SelectedRow(*form->LV), last);
    EXPECT_EQ(FocusedRow(*form->LV), last);
    EXPECT_EQ(changes, std::vector<TItemChange>{TItemChange::ctText}); // the move raises nothing
}

TEST_F(Win32WindowScan, filesDroppedOnTheListAreSelectedAndTooLongTextsAreCut)
{
    const std::vector<ScanCase> cases = ScanCases();
    // With its extension the name has 124 characters, which is more than the caption column can
    // show.
    const std::string longName = std::string(120, 'x') + ".avi";
    WriteFile(Path(longName), cases[0].bytes);
    WriteFile(Path(cases[1].fileName), cases[1].bytes);
    DropFiles(*form->LV, {Path(longName), Path(cases[1].fileName)});

    ASSERT_EQ(form->LV->count(), 2);
    EXPECT_TRUE(requests.empty());
    // The long name was dropped first but stands second, as dropped files are sorted in like
    // scanned ones. This is why the cut cell is looked for in row 1.
    EXPECT_EQ(ShownCaptions(*form->LV), (std::vector<std::string>{Path(cases[1].fileName), Path(longName)}));
    EXPECT_TRUE(form->LV->isCellCut(1, 0));
    EXPECT_FALSE(form->LV->isCellCut(1, 2)); // "MPEG Layer-3"

    form->Label1->setCaption("short");
    EXPECT_FALSE(form->Label1->isCut());
    form->Label1->setCaption(std::string(200, 'w'));
    EXPECT_TRUE(form->Label1->isCut());
    EXPECT_GT(Frame(*form->Label1).width, 553);
}

// While the window is busy, the control is told of the rows' changes at
// the next repaint: the rows it shows until then are those it was told of,
// and the selected and focused row are found again by their item.
TEST_F(Win32Window, rowsChangedWhileBusyShowAtTheEndWithTheSelectionKept)
{
    TListView& list = *form->LV;
    // The rows of this test are bare captions with no file behind them, so the form's handlers are
    // taken off and not chained to.
    list.OnInsert = nullptr;
    std::vector<std::string> stateChanges;
    list.OnChange = [&](TListView*, TListItem* item, TItemChange change) {
        if (change == TItemChange::ctState)
            stateChanges.push_back(item->caption());
    };
    for (const char* caption : {"b", "d", "f"})
        list.addItem()->setCaption(caption);
    ClickRow(list, 1);
    TListItem* d = list.item(1);
    ASSERT_EQ(list.selected(), d);
    stateChanges.clear();
    {
        BusyWindow busy(*form);
        // The items become a, b, c, d, e, f, g at once, while the control still shows b, d, f. "d"
        // has moved from index 1 to 3, yet it must still be found as the selected item.
        for (const char* caption : {"g", "a", "e", "c"})
            list.addItem()->setCaption(caption);
        EXPECT_EQ(ShownRowCount(list), 3);
        EXPECT_EQ(list.selected(), d);
        list.deleteItem(list.item(0)->index()); // "a"
        EXPECT_EQ(ShownRowCount(list), 3);
    }
    EXPECT_EQ(ShownCaptions(list), (std::vector<std::string>{"b", "c", "d", "e", "f", "g"}));
    // With "a" deleted the rows are b, c, d, e, f, g, so "d" is at index 2 once the busy scope has
    // ended.
    EXPECT_EQ(SelectedRow(list), 2);
    EXPECT_EQ(FocusedRow(list), 2);
    EXPECT_EQ(list.selected(), d);
    EXPECT_TRUE(stateChanges.empty()); // the rows moved; the state stayed with "d"

    {
        BusyWindow busy(*form);
        list.addItem()->setCaption("a");
        // Here the selected item itself goes, so exactly one state change is expected, and it must
        // come while the caption can still be read from the item.
        list.deleteItem(d->index()); // deselected first, while still listed
        EXPECT_EQ(list.selected(), nullptr);
    }
    EXPECT_EQ(stateChanges, std::vector<std::string>{"d"});
    EXPECT_EQ(ShownCaptions(list), (std::vector<std::string>{"a", "b", "c", "e", "f", "g"}));
    EXPECT_EQ(SelectedRow(list), -1);
}

// The tab strip is a stop of the Tab cycle, before the controls of its
// page; its arrows, and Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp
// from anywhere, switch pages.
TEST_F(Win32WindowScan, tabStopsAtTheTabStripAndKeysSwitchPages)
{
    // Seven stops, with the index taken modulo seven, so Tab from the list at index 6 leads back
    // to the tab strip at index 0. Shift+Tab then undoes each step.
    const std::vector<TControl*> cycle{form->PC,        form->BitBtn1, form->BitBtn2, form->ChScanDir,
                                       form->ChScanRec, form->Button1, form->LV};
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        TControl* next = cycle[(i + 1) % cycle.size()];
        PressKey(Application(), *cycle[i], Key::Tab);
        EXPECT_TRUE(next->focused()) << i;
        PressKey(Application(), *next, Key::Tab, {.shift = true});
        EXPECT_TRUE(cycle[i]->focused()) << i;
    }

    PressKey(Application(), *form->PC, Key::Right);
    EXPECT_EQ(form->PC->activePage(), form->PageVideo);
    EXPECT_TRUE(IsShown(*form->LVvc));
    PressKey(Application(), *form->PC, Key::Left);
    EXPECT_EQ(form->PC->activePage(), form->PageAVI);

    // The steps build on one another: each starts on the page the one before it reached. From the
    // file list they run video, audio, file list, audio, video, file list, going round the end in
    // both directions.
    const struct {
        Key key;
        Modifiers held;
        TTabSheet* page;
    } steps[] = {
        {Key::Tab, {.ctrl = true}, form->PageVideo},
        {Key::PageDown, {.ctrl = true}, form->PageAudio},
        {Key::Tab, {.ctrl = true}, form->PageAVI}, // round to the first
        {Key::Tab, {.shift = true, .ctrl = true}, form->PageAudio},
        {Key::PageUp, {.ctrl = true}, form->PageVideo},
        {Key::PageUp, {.ctrl = true}, form->PageAVI},
    };
    for (const auto& step : steps) {
        // The key goes to the list on the page now shown, so the switch is tried from inside each
        // page and not only from the tab strip.
        TListView* focused = form->PC->activePage() == form->PageAVI     ? form->LV
                             : form->PC->activePage() == form->PageVideo ? form->LVvc
                                                                         : form->LVac;
        PressKey(Application(), *focused, step.key, step.held);
        EXPECT_EQ(form->PC->activePage(), step.page);
        EXPECT_EQ(ShownTab(*form->PC), form->PC->activePage() == form->PageAVI ? 0
                                       : form->PC->activePage() == form->PageVideo ? 1 : 2);
    }
    PressKey(Application(), *form->BitBtn1, Key::PageDown, {.ctrl = true});
    EXPECT_EQ(form->PC->activePage(), form->PageVideo);
    EXPECT_TRUE(boxes.empty());
}

// The focused button is the default one, however it got the focus, and
// Enter presses it; elsewhere Enter presses nothing.
TEST_F(Win32WindowScan, enterPressesTheFocusedButtonWhichIsTheDefault)
{
    PressKey(Application(), *form->ChScanRec, Key::Tab);
    EXPECT_TRUE(form->Button1->focused());
    EXPECT_TRUE(IsDefaultButton(*form->Button1));
    form->BitBtn1->setFocus(); // as a click gives it
    EXPECT_TRUE(IsDefaultButton(*form->BitBtn1));
    EXPECT_FALSE(IsDefaultButton(*form->Button1));

    PressKey(Application(), *form->BitBtn1, Key::Enter);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBoxKind::About);
    // No answer is queued, so the dialog counts as cancelled. The recorded request alone shows
    // that the button was pressed.
    PressKey(Application(), *form->Button1, Key::Enter);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_FALSE(IsDefaultButton(*form->BitBtn1));

    // Enter on a check box must neither tick it nor fall through to a button, so both counts stay
    // at one.
    PressKey(Application(), *form->ChScanDir, Key::Enter);
    EXPECT_FALSE(IsDefaultButton(*form->Button1));
    EXPECT_FALSE(IsTicked(*form->ChScanDir));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(requests.size(), 1u);
    PressKey(Application(), *form->BitBtn2, Key::Enter);
    EXPECT_FALSE(form->isVisible());
}

// A long selection: the busy cursor, painting only; a close request waits
// until the selection has ended.
TEST_F(Win32WindowScan, longSelectionShowsTheBusyCursorAndClosesOnlyAfterIt)
{
    const std::vector<ScanCase> cases = ScanCases();
    for (const ScanCase& file : cases)
        WriteFile(Path(file.fileName), file.bytes);
    std::vector<bool> busyDuringScan;
    std::vector<bool> shownAtBox;
    // This takes the place of the fixture's recorder, so boxes stays empty here. TearDown puts
    // back the handler saved in SetUp, whatever was installed in between. It must be set before
    // the scan, which is why ScanTheCases is not used.
    SetMessageBoxHandler([&](const MessageBoxRequest&) {
        busyDuringScan.push_back(CursorIsBusy());
        shownAtBox.push_back(form->isVisible());
        // Each box leaves a close request in the queue in the middle of the scan. That the window
        // is still visible at the second box shows that the first request was held back.
        PostCloseRequest(*form);
        Wait(150); // the next file repaints
    });
    PressSelect(Path(cases.front().fileName), true);

    EXPECT_EQ(busyDuringScan, (std::vector<bool>{true, true}));
    EXPECT_EQ(shownAtBox, (std::vector<bool>{true, true}));
    EXPECT_EQ(form->LV->count(), static_cast<int>(cases.size()));
    // The selection is over but the messages have not been processed yet, so the window is still
    // there; the next processEvents lets the waiting close through.
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(CursorIsBusy());
    Application().processEvents();
    EXPECT_FALSE(form->isVisible());
}

// Kinotell.exe started minimized or maximized, as a shortcut's "Run" or
// start /min and /max start it, opens so.
TEST(Win32Program, windowTakesTheShowStateItIsStartedWith)
{
    // From the test's working directory, tests\ in the build folder.
    const StartedWindow minimized = StartProgram("..\\app\\Kinotell.exe", ShowState::Minimized);
    // Without a window the two flags would say nothing, so the test stops here if none was found.
    ASSERT_TRUE(minimized.found);
    EXPECT_TRUE(minimized.minimized);
    EXPECT_FALSE(minimized.maximized);
    const StartedWindow maximized = StartProgram("..\\app\\Kinotell.exe", ShowState::Maximized);
    ASSERT_TRUE(maximized.found);
    EXPECT_TRUE(maximized.maximized);
    EXPECT_FALSE(maximized.minimized);
}

// The codec pages from Wine's own managers.
class Win32WindowCodecs : public Win32Window {
protected:
    // Declared before the object that puts it to use, as in the scan fixture, but asking the
    // platform's own codec managers.
    Win32CodecBackend codecs;
    ScopedCodecBackend use{codecs};
};

TEST_F(Win32WindowCodecs, codecPagesFillFromThePlatformsManagersWhenShown)
{
    ClickTab(*form->PC, 1);
    EXPECT_EQ(form->PC->activePage(), form->PageVideo);
    EXPECT_TRUE(IsShown(*form->LVvc));
    EXPECT_FALSE(IsShown(*form->LV));
    const std::vector<std::string> video = ShownCaptions(*form->LVvc);
    // Other codecs may be installed beside these, so only their presence is checked; a count of
    // exactly one also catches a codec listed twice.
    for (const char* code : {"cvid", "mrle", "msvc"})
        EXPECT_EQ(std::count(video.begin(), video.end(), code), 1) << code;
    EXPECT_TRUE(std::is_sorted(video.begin(), video.end(), CaptionLess));

    ClickTab(*form->PC, 2);
    EXPECT_EQ(form->PC->activePage(), form->PageAudio);
    const std::vector<std::string> audio = ShownCaptions(*form->LVac);
    EXPECT_EQ(std::count(audio.begin(), audio.end(), "0x0001"), 1);
    EXPECT_EQ(std::count(audio.begin(), audio.end(), "0x0055"), 1);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
