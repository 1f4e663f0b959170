// The page "Multimedia Files" driven through the real window: adding files,
// the directory scan, the details lines and the order of the rows.

#include "codec_packages.h"
#include "codec_tables.h"
#include "details_text.h"
#include "fake_codec_backend.h"
#include "riff_builder.h"
#include "scan_cases.h"
#include "ui_test_helpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::uint16_t mp3 = 0x0055;   // installed in the fake
const std::uint16_t wma = 0x0161;   // not installed
const char* const xvid = "XVID";    // installed in the fake
const char* const cvid = "CVID";    // not installed

// Turns a path into the plain string that captions and boxes are compared with.
std::string P(const fs::path& path)
{
    return path.string();
}

// Takes the expected name from the table itself, so a test states which code a row shows without
// repeating the wording.
std::string VideoName(const char* code)
{
    return LookupVideoCodecName(code);
}

// Two video streams: the analysis stops at the second stream with -4.
riff::Bytes VideoOnlyAvi(const char* code)
{
    // The first stream is complete enough to yield a video code, so a failed analysis of this file
    // still has something to list.
    return riff::aviFile({riff::videoStreamList(riff::videoHeader(code)), riff::videoStreamList(riff::videoHeader(code))});
}

// Compares paths as text only: links aren't resolved and the files needn't exist. It takes the
// random part of the temporary directory out of an expectation.
std::vector<std::string> Relative(const std::vector<std::string>& paths, const fs::path& base)
{
    std::vector<std::string> result;
    for (const auto& path : paths)
        result.push_back(fs::path(path).lexically_relative(base).string());
    return result;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Counts from here on, as an event filter on the widget itself. For a list that must be the
    // viewport, which is where Qt paints the rows.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Passes the event on unhandled, so that counting doesn't keep the widget from painting.
        return QObject::eventFilter(watched, event);
    }
};

// Names "kt-video" for any compressor and "kt-audio" for any format tag,
// each question waiting until the test lets it be answered (ten seconds at
// most, so that a window asking on its own thread fails rather than hangs):
// the first opening of the package lists, slow. Counts the questions.
class GatedPackageFinder : public CodecPackageFinder {
public:
    // Both questions go through Answer and so share one count and one supply of permits; the
    // returned name tells which kind was asked.
    std::vector<std::string> PackagesForCompressor(FOURCC) override { return Answer("kt-video"); }
    std::vector<std::string> PackagesForFormatTag(WORD) override { return Answer("kt-audio"); }

    // Lets count more questions be answered (the waiting one first).
    void Let(int count)
    {
        // Adds permits under the lock, then wakes the waiters. A permit given before anyone asks
        // is kept and lets the next question through at once.
        const std::lock_guard lock(mutex_);
        let_ += count;
        letGo_.notify_all();
    }
    int Asked()
    {
        // Takes the lock because the asking thread may be changing the count at this moment.
        const std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    std::vector<std::string> Answer(const char* name)
    {
        std::unique_lock lock(mutex_);
        // Counted before the wait, so a test can see that a question is pending and only then
        // decide to let it go.
        ++asked_;
        // The predicate is checked under the lock, so a wake-up takes at most one permit: after
        // Let(1) one of two waiting questions goes on. After a timeout the name is returned
        // without using a permit, and let_ never drops below 0.
        if (letGo_.wait_for(lock, std::chrono::seconds(10), [this] { return let_ > 0; }))
            --let_;
        return {name};
    }

    // Guards both counters, which the test's thread and the asking thread share.
    std::mutex mutex_;
    std::condition_variable letGo_;
    int asked_ = 0;
    // Permits not yet used.
    int let_ = 0;
};

} // namespace

// Each slot builds its own window, box recorder and scripted dialog as locals and presses the
// select button through PressSelect. The order of those locals matters, since the last declared is
// destroyed first.
class FileListTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Assigned anew for each test, which also drops the recorded calls and any load error or
        // format text left by the one before.
        fake_ = XvidAndMp3Codecs();
        fake_.formatTexts = {{mp3, "44.100 kHz, Stereo, 128 kb/s"}};
        SetCodecBackend(&fake_);
    }

    void cleanup()
    {
        // Takes the fake out between tests; init installs it again.
        SetCodecBackend(nullptr);
        VerifyNoWindowLeftShown();
    }

    // The plain success path: one file chosen, one record allocated, one row with both codec
    // names, and no box.
    void completeFileBecomesARowWithoutABox()
    {
        riff::TempDir dir;
        const auto movie = P(dir.write("movie.avi", riff::typicalAvi(xvid, mp3)));
        // Declared before the window, so it is destroyed after it and still counts the records
        // that the window releases when it goes.
        CountingAllocator records;
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;

        PressSelect(*form, dialog, movie);

        QCOMPARE(dialog.requests.size(), 1u);
        QCOMPARE(dialog.requests[0].title, std::string("Select an AVI file"));
        QCOMPARE(dialog.requests[0].filterLabel, std::string("Fichiers AVI"));
        QCOMPARE(dialog.requests[0].filterPattern, std::string("*.avi"));
        QCOMPARE(dialog.requests[0].fileName, std::string());
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(form->LV->count(), 1);
        QCOMPARE(Row(*form->LV, 0), (std::vector<std::string>{movie, VideoName(xvid), "MPEG Layer-3"}));
        QCOMPARE(form->LV->item(0)->imageIndex(), 1);
        QCOMPARE(records.allocated(), 1);
        // The row's data pointer is the record itself, and the global currentInfo names the same
        // one, not a copy.
        QCOMPARE(currentInfo, static_cast<AviInfo*>(form->LV->item(0)->data()));

        // The dialog opens on the previous choice.
        PressSelect(*form, dialog, std::nullopt);
        QCOMPARE(dialog.requests[1].fileName, movie);
    }

    // The picture follows from the two flags: 0 for neither, 3 for video only, 2 for audio only
    // and 1 for both, so it isn't a plain count of supported streams.
    void iconFollowsTheTwoSupportFlags_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("icon");
        QTest::newRow("both installed") << xvid << int(mp3) << 1;
        QTest::newRow("only video") << xvid << int(wma) << 3;
        QTest::newRow("only audio") << cvid << int(mp3) << 2;
        QTest::newRow("neither") << cvid << int(wma) << 0;
    }

    void iconFollowsTheTwoSupportFlags()
    {
        QFETCH(QString, code);
        QFETCH(int, tag);
        QFETCH(int, icon);
        riff::TempDir dir;
        // The tag travels as an int because the test table stores that type; the values used fit
        // the 16 bits it is cut back to.
        const auto movie = P(dir.write("m.avi", riff::typicalAvi(code.toStdString(), static_cast<std::uint16_t>(tag))));
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, movie);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(form->LV->item(0)->imageIndex(), icon);
        // A codec that isn't installed still gets its name in the row; only the picture changes.
        QCOMPARE(form->LV->item(0)->subItems().size(), 2u);
    }

    // The number of cells tells how far the analysis came: none when the file can't be opened, one
    // when the video code was read before the second stream failed. The picture then depends on
    // the video codec alone, 3 or 0.
    void failedAnalysisIsReportedThenListed_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("boxStart");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("subItems");
        QTest::addColumn<int>("icon");
        QTest::newRow("missing file") << false << "" << "Opening error -1 for " << "" << 0 << 0;
        QTest::newRow("second stream not audio, codec installed")
            << true << xvid << "Opening error -4 for " << "The 2nd stream is not audio" << 1 << 3;
        QTest::newRow("second stream not audio, codec missing")
            << true << cvid << "Opening error -4 for " << "The 2nd stream is not audio" << 1 << 0;
    }

    void failedAnalysisIsReportedThenListed()
    {
        QFETCH(bool, exists);
        QFETCH(QString, code);
        QFETCH(QString, boxStart);
        QFETCH(QString, reason);
        QFETCH(int, subItems);
        QFETCH(int, icon);
        riff::TempDir dir;
        // A long name: the box shows the whole path, however long.
        const std::string name = std::string(180, 'n') + ".avi";
        // For the missing file only the path is put together; nothing is written, so the open
        // itself fails.
        const std::string movie = exists ? P(dir.write(name, VideoOnlyAvi(code.toLatin1().constData())))
                                         : P(dir.path() / name);
        MainWindow form;
        BoxRecorder boxes;
        // Starts at -1, so that a box that never came can't pass for a box shown over an empty
        // list.
        int rowsWhileBoxShown = -1;
        boxes.onBox = [&](const MessageBoxRequest&) { rowsWhileBoxShown = form->LV->count(); };
        ScriptedOpenDialog dialog;

        PressSelect(*form, dialog, movie);

        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::Plain);
        const std::string expectedStart = boxStart.toStdString() + movie + " : ";
        const std::string& text = boxes.boxes[0].text;
        // Only the beginning is compared at first, because for the missing file the reason behind
        // it is worded by the reader; it just has to be there.
        QCOMPARE(text.substr(0, expectedStart.size()), expectedStart);
        if (!reason.isEmpty())
            QCOMPARE(text.substr(expectedStart.size()), reason.toStdString());
        else
            QVERIFY(text.size() > expectedStart.size()); // the reader's own reason
        // The user sees the box before the row is added.
        QCOMPARE(rowsWhileBoxShown, 0);

        QCOMPARE(form->LV->count(), 1);
        QCOMPARE(form->LV->item(0)->caption(), movie);
        QCOMPARE(static_cast<int>(form->LV->item(0)->subItems().size()), subItems);
        if (subItems == 1)
            QCOMPARE(form->LV->item(0)->subItems()[0], VideoName(code.toLatin1().constData()));
        QCOMPARE(form->LV->item(0)->imageIndex(), icon);
    }

    // Without a video code the second cell must be present and empty. If it were left out, the
    // audio name would move under the video column.
    void audioNameStaysUnderAudioCodecWithoutAVideoCode()
    {
        riff::TempDir dir;
        // A handler code that begins with a zero byte: no video code.
        const auto movie = P(dir.write("m.avi", riff::aviFile({riff::videoStreamList(riff::videoHeader("")),
                                                               riff::audioStreamList(riff::audioHeader(), {})})));
        MainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Widget(&*form)));
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, movie);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(Row(*form->LV, 0), (std::vector<std::string>{movie, "", "MPEG Layer-3"}));

        form->LV->item(0)->setSelected(true);
        // No video code means no video line at all, while the audio line is still complete.
        QCOMPARE(Widget(form->Label1)->text(), QString());
        QVERIFY(Widget(form->Label2)->text().startsWith("Audio : 1 stream(s), format 0x0055 (MPEG Layer-3, supported)"));
        form->close();
    }

    // Files that fail get a box and a row as well, so the four files make four rows. The analysis
    // goes on after each box.
    void scanReportsEachFailingFileInScanOrder()
    {
        riff::TempDir dir;
        dir.write("top/good.avi", riff::typicalAvi());
        const auto bad1 = P(dir.write("top/bad1.avi", riff::Bytes{'n', 'o', 'p', 'e'}));
        dir.write("top/sub/good2.avi", riff::typicalAvi());
        const auto bad2 = P(dir.write("top/sub/deeper/bad2.avi", VideoOnlyAvi(xvid)));
        MainWindow form;
        BoxRecorder boxes;
        std::vector<int> rowsAtEachBox;
        boxes.onBox = [&](const MessageBoxRequest&) { rowsAtEachBox.push_back(form->LV->count()); };
        ScriptedOpenDialog dialog;

        PressSelect(*form, dialog, P(dir.path() / "top" / "good.avi"), true, true);

        QCOMPARE(boxes.boxes.size(), 2u);
        QVERIFY(boxes.boxes[0].text.find(bad1) != std::string::npos);
        QVERIFY(boxes.boxes[1].text.find(bad2) != std::string::npos);
        QCOMPARE(form->LV->count(), 4);
        // The order of the two files in the top folder isn't fixed, so good.avi may or may not be
        // listed when bad1.avi is reported.
        QVERIFY(rowsAtEachBox[0] <= 1);
        // Both files of the top folder and good2.avi one level down have to be listed before the
        // deepest file is reached.
        QCOMPARE(rowsAtEachBox[1], 3);
    }

    // The folder the Windows window's tests scan too, with the same codecs:
    // the same rows, pictures, boxes and details lines on both systems.
    void sharedScanCasesGiveTheSameRowsOnEverySystem()
    {
        // Stands in for the member fake here, because the expected names and pictures of the
        // shared cases assume their own set of codecs.
        FakeCodecBackend codecs = ScanCaseCodecs();
        SetCodecBackend(&codecs);
        riff::TempDir dir;
        const std::vector<ScanCase> cases = ScanCases();
        for (const ScanCase& file : cases)
            dir.write(file.fileName, file.bytes);
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;

        // Only the first file is chosen; the directory scan brings in the others.
        PressSelect(*form, dialog, P(dir.path() / cases.front().fileName), true);

        std::vector<std::string> expectedBoxes;
        // Cases with error 0 must not cause a box, and the others have to be reported in the order
        // of the cases.
        for (const ScanCase& file : cases)
            if (file.error != 0)
                expectedBoxes.push_back(ScanCaseBox(file, P(dir.path() / file.fileName)));
        std::vector<std::string> shownBoxes;
        for (const MessageBoxRequest& box : boxes.boxes)
            shownBoxes.push_back(box.text);
        QCOMPARE(shownBoxes, expectedBoxes);
        QCOMPARE(form->LV->count(), static_cast<int>(cases.size()));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const int row = static_cast<int>(i);
            // The caption is the full path, followed by exactly the cells that the case names, so
            // a surplus empty cell fails too.
            std::vector<std::string> expected{P(dir.path() / cases[i].fileName)};
            expected.insert(expected.end(), cases[i].subItems.begin(), cases[i].subItems.end());
            QCOMPARE(Row(*form->LV, row), expected);
            QCOMPARE(form->LV->item(row)->imageIndex(), cases[i].icon);
            form->LV->item(row)->setSelected(true);
            const auto* info = static_cast<const AviInfo*>(form->LV->item(row)->data());
            QVERIFY(info != nullptr);
            // A record may have no line for a stream. The label must then be empty rather than
            // keep the text of the row selected before.
            QCOMPARE(form->Label1->caption(), VideoDetailsLine(*info).value_or(""));
            QCOMPARE(form->Label2->caption(), AudioDetailsLine(*info).value_or(""));
        }
    }

    // The installed codecs do not change during a selection: each distinct
    // question goes to the managers once per selection, and every row gets
    // the answer it would get by asking.
    void scanAsksTheCodecManagersOncePerSelectionForEachDistinctQuestion()
    {
        // Three files share their codecs and the fourth differs in both, so four files raise only
        // two distinct video questions.
        riff::TempDir dir;
        for (const char* name : {"a.avi", "b.avi", "c.avi"})
            dir.write(name, riff::typicalAvi(xvid, mp3));
        const auto other = P(dir.write("d.avi", riff::typicalAvi(cvid, wma)));
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        // Counts over all calls recorded since init, which is why the expected number grows with
        // the selection.
        const auto icInfoCalls = [&] {
            return std::count_if(fake_.calls.begin(), fake_.calls.end(),
                                 [](const FakeCodecCall& call) { return call.op == FakeCodecOp::ICInfo; });
        };

        for (int selection = 1; selection <= 2; ++selection) {
            PressSelect(*form, dialog, other, true);
            QCOMPARE(form->LV->count(), 4);
            // After the first selection 2 calls are expected, after the second 4: answers are
            // reused inside a selection but not across two of them.
            QCOMPARE(static_cast<int>(icInfoCalls()), 2 * selection); // XVID and CVID, asked again by the next selection
            QCOMPARE(Row(*form->LV, 0), (std::vector<std::string>{P(dir.path() / "a.avi"), VideoName(xvid),
                                                                   "MPEG Layer-3"}));
            // A row served from a kept answer has to look the same as the row that asked.
            QCOMPARE(form->LV->item(2)->imageIndex(), form->LV->item(0)->imageIndex());
        }
        QVERIFY(boxes.boxes.empty());
        // Whatever a selection puts in front of the managers has to be taken away again: the
        // installed backend must be the fake itself.
        QCOMPARE(GetCodecBackend(), &fake_);
    }

    // The scan reads files ahead of their turn. A file replaced meanwhile
    // gets the row of one of its two states: the old one (codecs, icon, no
    // warning) or the new one (other codecs, shorter than its header says,
    // so warned about), never the bytes of one with the length of the other.
    void fileReplacedDuringTheScanGetsTheRowOfOneState()
    {
        riff::TempDir dir;
        // Its box is the moment at which the test swaps the other files, so this one has to fail.
        const auto fails = P(dir.write("films/fails.avi", VideoOnlyAvi(xvid)));
        std::vector<std::string> targets;
        for (int i = 0; i < 150; ++i) // more than the readers hold in flight
            targets.push_back(P(dir.write("films/t" + std::to_string(i) + ".avi", riff::typicalAvi(xvid, mp3))));
        riff::Bytes replacement = riff::typicalAvi(cvid, wma);
        // Bytes 4 to 7 of a RIFF file hold its size less 8, lowest byte first. Claiming 1000 more
        // than the file has makes it count as incomplete.
        const riff::Bytes claimed = riff::le32(static_cast<std::uint32_t>(replacement.size() - 8 + 1000));
        std::copy(claimed.begin(), claimed.end(), replacement.begin() + 4);
        MainWindow form;
        BoxRecorder boxes;
        bool replaced = false;
        boxes.onBox = [&](const MessageBoxRequest& box) {
            // Acts once, and only on the box about the failing file; boxes that come later for the
            // replaced files pass through.
            if (replaced || box.text.find(fails) == std::string::npos)
                return;
            replaced = true;
            QTest::qSleep(50); // the readers get ahead meanwhile
            for (const std::string& target : targets) {
                // The new content is written under a name that doesn't end in .avi and then
                // renamed over the target. A reader thus finds either the old file or the new one
                // under the name, never a half written one.
                const std::string next = target + ".next";
                dir.write(fs::path(next).lexically_relative(dir.path()).string(), replacement);
                fs::rename(next, target);
            }
        };
        ScriptedOpenDialog dialog;

        PressSelect(*form, dialog, fails, true);

        QVERIFY(replaced);
        // The 150 targets and the failing file. The swap must neither lose a row nor add one.
        QCOMPARE(form->LV->count(), 151);
        const std::vector<std::string> texts = boxes.texts();
        for (int i = 0; i < form->LV->count(); ++i) {
            const std::vector<std::string> row = Row(*form->LV, i);
            if (row[0] == fails)
                continue;
            // Exactly one warning counts as warned, so a file reported twice fails in the branch
            // for the new state.
            const bool warned = std::count(texts.begin(), texts.end(), row[0] + " is incomplete (too small)") == 1;
            const auto* info = static_cast<const AviInfo*>(form->LV->item(i)->data());
            // The name in the row decides which state is expected; the warning, the code in the
            // record and the picture must then all belong to it: 1 for the old codecs, 0 for the
            // new.
            if (row[1] == VideoName(xvid)) {
                QVERIFY2(!warned, row[0].c_str());
                QCOMPARE(std::string(info->videoFourCC), std::string(xvid));
                QCOMPARE(form->LV->item(i)->imageIndex(), 1);
            } else {
                QCOMPARE(row[1], VideoName(cvid));
                QVERIFY2(warned, row[0].c_str());
                QCOMPARE(std::string(info->videoFourCC), std::string(cvid));
                QCOMPARE(form->LV->item(i)->imageIndex(), 0);
            }
        }
    }

    // A selection keeps the window painted under a busy cursor (an arrow
    // over its boxes); a request to close the window waits until it ends.
    void longSelectionIsBusyKeepsPaintingAndClosesOnlyAfterIt()
    {
        riff::TempDir dir;
        // Eight good files and the failing one make the nine rows expected below.
        for (int i = 0; i < 8; ++i)
            dir.write("films/f" + std::to_string(i) + ".avi", riff::typicalAvi());
        const auto fails = P(dir.write("films/fails.avi", VideoOnlyAvi(xvid)));
        MainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Widget(&*form)));
        BoxRecorder boxes;
        std::vector<int> cursorAtBox;
        boxes.onBox = [&](const MessageBoxRequest&) {
            // overrideCursor is null when no cursor is set, recorded as -1, a value no cursor
            // shape has.
            cursorAtBox.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1);
        };
        std::vector<int> cursorAtRow;
        bool closed = false;
        // Wrapped rather than replaced, so the form's own handling of a new row still runs, and
        // runs first.
        const auto previousInsert = form->LV->OnInsert;
        form->LV->OnInsert = [&](TListView* sender, TListItem* item) {
            previousInsert(sender, item);
            cursorAtRow.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1);
            // Slows each row down, so that the selection lasts long enough for the window to need
            // painting.
            QTest::qSleep(40); // a slow share
            // Asks to close in the middle of the selection, at the fourth of nine rows. close
            // returns false while the window refuses.
            if (cursorAtRow.size() == 4)
                closed = Widget(&*form)->close();
        };
        PaintCounter paints(Widget(form->LV)->viewport());
        ScriptedOpenDialog dialog;

        PressSelect(*form, dialog, fails, true);
        // Read at once, before the event loop runs again and adds paints that don't belong to the
        // selection.
        const int paintsDuringSelection = paints.count;
        // The handler in place refers to locals of this test, so the form gets its own back.
        form->LV->OnInsert = previousInsert;

        QCOMPARE(form->LV->count(), 9);
        // The busy cursor has to be back for the rows that follow the box, although the box itself
        // was shown under an arrow.
        QCOMPARE(cursorAtRow, std::vector<int>(9, Qt::WaitCursor));
        QCOMPARE(cursorAtBox, std::vector<int>{Qt::ArrowCursor});
        QVERIFY(paintsDuringSelection > 0);
        QVERIFY(!closed);
        // The window must still be up right after the selection; the postponed close is carried
        // out later from the event loop, hence the waiting check at the end.
        QVERIFY(form->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QTRY_VERIFY(!form->isVisible()); // the close asked for during the selection
    }

    // The expected rows are in order without regard to case, the order in which the test sorts
    // what it finds. Recursion counts only together with the directory scan.
    void scanFollowsTheDirectoryRules_data()
    {
        QTest::addColumn<bool>("scanDirectory");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("single file, recursion alone counts for nothing")
            << false << true << QStringList{"a.avi"};
        QTest::newRow("whole directory") << true << false << QStringList{"a.avi", "B.AVI"};
        QTest::newRow("recursive")
            << true << true
            << QStringList{"a.avi", "B.AVI", "dir.avi/inner.avi", "readonly/r.avi", "sub/c.avi", "sub/deep/e.avi"};
    }

    void scanFollowsTheDirectoryRules()
    {
        QFETCH(bool, scanDirectory);
        QFETCH(bool, recursive);
        QFETCH(QStringList, rows);
        riff::TempDir dir;
        const fs::path top = dir.path() / "top";
        const auto avi = riff::typicalAvi();
        dir.write("top/a.avi", avi);
        // The upper-case extension has to match too.
        dir.write("top/B.AVI", avi);
        // The files up to the pipe each stand for a rule. A valid film under .txt, a hidden file
        // and a hidden folder are skipped, while dir.avi is a folder to enter and not a film to
        // open.
        dir.write("top/notes.txt", avi);
        dir.write("top/.hidden.avi", avi);
        dir.write("top/dir.avi/inner.avi", avi);
        dir.write("top/sub/c.avi", avi);
        dir.write("top/sub/deep/e.avi", avi);
        dir.write("top/.dotdir/d.avi", avi);
        dir.write("top/readonly/r.avi", avi);
        // A folder without write permission can still be read, so its film has to be listed.
        fs::permissions(top / "readonly", fs::perms::owner_write, fs::perm_options::remove);
        // Following the link would list c.avi and e.avi a second time under linked/.
        fs::create_directory_symlink(top / "sub", top / "linked");
        // Opening a pipe for reading normally waits for a writer, so a scan that took it for a
        // film could hang.
        QCOMPARE(mkfifo((top / "pipe.avi").c_str(), 0600), 0);

        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, P(top / "a.avi"), scanDirectory, recursive);
        // Puts the permission back, since deleting the file in that folder needs it.
        fs::permissions(top / "readonly", fs::perms::owner_write, fs::perm_options::add);

        QVERIFY(boxes.boxes.empty());
        QStringList listed;
        for (const auto& path : Relative(Captions(*form->LV), top))
            listed << QString::fromStdString(path);
        listed.sort(Qt::CaseInsensitive);
        QCOMPARE(listed, rows);
    }

    void emptyDirectoryGivesNoRowAndNoBox()
    {
        // The name typed into the dialog doesn't exist. With the directory scan on, only its
        // folder counts, so there is no opening error for the name either.
        riff::TempDir dir;
        fs::create_directories(dir.path() / "empty");
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, P(dir.path() / "empty" / "typed-name.avi"), true, true);
        QCOMPARE(form->LV->count(), 0);
        QVERIFY(boxes.boxes.empty());
    }

    // Without the codec libraries every codec reads as not installed: the
    // user is told why once, and the files still get their rows.
    void codecLibrariesThatCannotLoadAreToldOnce()
    {
        // Two selections of two files each give a single box, so the message belongs neither to a
        // file nor to a selection.
        riff::TempDir dir;
        dir.write("a.avi", riff::typicalAvi(xvid, mp3));
        dir.write("b.avi", riff::typicalAvi(xvid, mp3));
        fake_.loadError = "libavcodec.so.59: file too short";
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, P(dir.path() / "a.avi"), true, false);
        PressSelect(*form, dialog, P(dir.path() / "a.avi"), true, false);
        QCOMPARE(boxes.texts(), std::vector<std::string>{"The codec libraries cannot be loaded, so no codec shows as "
                                                         "installed:\nlibavcodec.so.59: file too short"});
        // The second selection replaces the rows of the first; otherwise there would be 4.
        QCOMPARE(form->LV->count(), 2);
    }

    // On a system of two codec views (64-bit Windows) a codec counts as
    // installed when either has it, and the details line names the
    // programs where the views differ; a view that cannot be asked is told
    // once, and its answers read unknown.
    void codecsOfOneViewOnlyNameTheProgramsThatCanUseThem()
    {
        riff::TempDir dir;
        const auto only32 = P(dir.write("a.avi", riff::typicalAvi(xvid, mp3)));
        FakeCodecViews views;
        // The 32-bit view has both codecs of the first file, while the 64-bit view has only CVID,
        // which that file doesn't use.
        views.view32 = XvidAndMp3Codecs();
        views.view64.compressors = {{mmioFOURCC('C', 'V', 'I', 'D'), "iccvid.dll"}};
        SetCodecBackend(&views.views);
        {
            // A scope of its own, so the first window is gone before the view behind it is
            // replaced, and the second window starts without having told anything.
            MainWindow form;
            BoxRecorder boxes;
            ScriptedOpenDialog dialog;
            PressSelect(*form, dialog, only32);
            QVERIFY(boxes.boxes.empty());
            // Picture 1 means both codecs count as installed, although only one of the views has
            // them.
            QCOMPARE(form->LV->item(0)->imageIndex(), 1);
            form->LV->item(0)->setSelected(true);
            QCOMPARE(Widget(form->Label1)->text(),
                     QString("Video : format XVID (%1, supported by 32-bit programs only), size = 320 * 240 , 25 fps, "
                             "0:00:10")
                         .arg(QString::fromStdString(VideoName(xvid))));
            QVERIFY(Widget(form->Label2)->text().contains("(MPEG Layer-3, supported by 32-bit programs only)"));
        }

        // From here the 32-bit view can't be asked. b.avi then covers both kinds of partial
        // answer: its video codec is known to the 64-bit view, its audio codec isn't.
        views.view32 = FakeCodecBackend();
        views.view32.loadError = "the companion crashed";
        const auto both = P(dir.write("b.avi", riff::typicalAvi(cvid, mp3)));
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, both, true);
        // Repeated to show that the failing view is reported once and not once per selection.
        PressSelect(*form, dialog, both, true);
        QCOMPARE(boxes.texts(), std::vector<std::string>{"The codecs of 32-bit programs cannot be asked, so what they "
                                                         "have installed is unknown:\nthe companion crashed"});
        form->LV->item(1)->setSelected(true);
        QCOMPARE(form->LV->item(1)->caption(), both);
        // An unknown answer is kept apart from a negative one: the line must not claim that 32-bit
        // programs lack the codec.
        QVERIFY(Widget(form->Label1)->text().contains(", supported by 64-bit programs, unknown for 32-bit programs)"));
        QVERIFY(Widget(form->Label2)->text().contains(", unsupported, unknown for 32-bit programs), "));
    }

    // The allocator counts each record given out and taken back, so a row that leaks its record or
    // releases it twice shows in the numbers.
    void cancelEmptiesTheListAndReleasesEveryRecordOnce()
    {
        riff::TempDir dir;
        for (const char* name : {"a.avi", "b.avi", "c.avi"})
            dir.write(name, riff::typicalAvi());
        // Outside the inner scope, so it outlives the window and can be read after the window has
        // released its last rows.
        CountingAllocator records;
        {
            MainWindow form;
            BoxRecorder boxes;
            ScriptedOpenDialog dialog;
            PressSelect(*form, dialog, P(dir.path() / "a.avi"), true);
            QCOMPARE(form->LV->count(), 3);
            // A selected row has its record on show, which makes emptying the list the delicate
            // case: the labels have to let go of it too.
            form->LV->item(1)->setSelected(true);
            QVERIFY(!Widget(form->Label1)->text().isEmpty());

            // No file name stands for a cancelled dialog. It empties the list even though the
            // directory box is ticked.
            PressSelect(*form, dialog, std::nullopt, true);

            QCOMPARE(form->LV->count(), 0);
            QCOMPARE(records.allocated(), 3);
            QCOMPARE(records.released(), 3);
            QCOMPARE(Widget(form->Label1)->text(), QString()); // the selected row went
            QCOMPARE(Widget(form->Label2)->text(), QString());

            PressSelect(*form, dialog, P(dir.path() / "a.avi"), true);
            PressSelect(*form, dialog, P(dir.path() / "b.avi"), true);
            // The cancel released 3 and the second of these selections released the 3 of the
            // first, which makes 6; its own 3 are still live.
            QCOMPARE(records.released(), 6);
            QCOMPARE(records.live(), 3);
        }
        // The rows still listed release theirs with the window.
        QCOMPARE(records.allocated(), 9);
        // The last three records go with the window, which brings the total to the 9 allocated.
        QCOMPARE(records.released(), 9);
        QCOMPARE(records.releasedTwice(), 0);
    }

    void allocationFailureSkipsOnlyThatFile()
    {
        riff::TempDir dir;
        for (const char* name : {"a.avi", "b.avi", "c.avi"})
            dir.write(name, riff::typicalAvi());
        // With this setting one of the three allocations fails, which leaves two rows and one box.
        CountingAllocator records(2);
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, P(dir.path() / "a.avi"), true);
        QCOMPARE(boxes.texts(), std::vector<std::string>{"Plus assez de m\xC3\xA9moire"});
        QCOMPARE(form->LV->count(), 2);
        // Rows whose record was allocated must be complete; the failure may not cut their cells
        // short.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(form->LV->item(i)->subItems().size(), 2u);
    }

    // Names are compared without regard to case first, and the lower-case spelling goes ahead on a
    // tie: a.avi, A.avi, b.avi, B.avi.
    void rowsStandInPathOrderWhateverTheScanOrder()
    {
        riff::TempDir dir;
        for (const char* name : {"B.avi", "b.avi", "A.avi", "a.avi", "sub/0.avi", "sub/z.avi"})
            dir.write(name, riff::typicalAvi());
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, P(dir.path() / "a.avi"), true, true);
        const auto order = Relative(Captions(*form->LV), dir.path());
        // The four files of the top folder must stand before those of sub. The two in sub are only
        // checked by the count and by the second run.
        const std::vector<std::string> files{order[0], order[1], order[2], order[3]};
        QCOMPARE(files, (std::vector<std::string>{"a.avi", "A.avi", "b.avi", "B.avi"}));
        QCOMPARE(order.size(), 6u);

        // The same files again give the same order.
        PressSelect(*form, dialog, P(dir.path() / "a.avi"), true, true);
        QCOMPARE(Relative(Captions(*form->LV), dir.path()), order);
    }

    void headerClicksLeaveTheRowsWhereTheyAre()
    {
        // The codecs differ between the files, so sorting by either codec column would move rows.
        riff::TempDir dir;
        dir.write("a.avi", riff::typicalAvi(xvid, wma));
        dir.write("b.avi", riff::typicalAvi(cvid, mp3));
        dir.write("c.avi", riff::typicalAvi(xvid, mp3));
        MainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Widget(&*form)));
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, P(dir.path() / "a.avi"), true);
        const auto before = Captions(*form->LV);
        QHeaderView* header = Widget(form->LV)->header();
        // Each header is clicked twice, because a sortable list would sort one way on the first
        // click and the other way on the second.
        for (int section = 0; section < 3; ++section)
            for (int click = 0; click < 2; ++click)
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(section) + 10, 5));
        QCOMPARE(Captions(*form->LV), before);
        form->close();
    }

    void renamedRowMovesToItsNewPlaceAndKeepsItsRecord()
    {
        riff::TempDir dir;
        for (const char* name : {"a.avi", "b.avi", "c.avi"})
            dir.write(name, riff::typicalAvi());
        MainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Widget(&*form)));
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, P(dir.path() / "a.avi"), true);
        // The item's address is kept to show later that the same row object moved, rather than a
        // new one being made.
        TListItem* last = form->LV->item(2);
        last->setSelected(true);
        const QString videoLine = Widget(form->Label1)->text();
        const std::vector<std::string> cells = last->subItems();
        void* record = last->data();

        // Opens the in-place editor on the caption. It is a QLineEdit below the view, which is how
        // the test finds it.
        form->LV->editCaption(last);
        auto* editor = Widget(form->LV)->findChild<QLineEdit*>();
        QVERIFY(editor);
        // Begins with "/0", so it sorts before the captions that hold the path of the temporary
        // directory.
        editor->setText("/0 first.avi");
        QTest::keyClick(editor, Qt::Key_Return);

        // The move may come only after the key event has been handled, so the check waits for it.
        QTRY_COMPARE(form->LV->item(0), last);
        QCOMPARE(last->caption(), std::string("/0 first.avi"));
        QCOMPARE(last->subItems(), cells);
        // Renaming changes the caption alone: the record pointer, the cells, the picture and the
        // details line have to stay with the row.
        QCOMPARE(last->data(), record);
        QCOMPARE(last->imageIndex(), 1);
        QCOMPARE(Widget(form->Label1)->text(), videoLine);
        form->close();
    }

    // Expects the exact video line once, then compares the audio line with AudioDetailsLine for
    // the same record, so the label has to show that text unaltered.
    void detailsLinesFollowTheSelection()
    {
        riff::TempDir dir;
        const auto full = P(dir.write("full.avi", riff::typicalAvi(xvid, mp3)));
        const auto videoOnly = P(dir.write("video.avi", VideoOnlyAvi(cvid)));
        MainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Widget(&*form)));
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        // The directory scan is on, so video.avi is listed as well although only full.avi is
        // chosen.
        PressSelect(*form, dialog, full, true);
        QCOMPARE(form->LV->count(), 2);
        TListItem* fullRow = form->LV->item(0);
        TListItem* videoRow = form->LV->item(1);
        QCOMPARE(fullRow->caption(), full);

        fullRow->setSelected(true);
        const auto* info = static_cast<const AviInfo*>(fullRow->data());
        QCOMPARE(currentInfo, info);
        QCOMPARE(Widget(form->Label1)->text(),
                 QString("Video : format XVID (%1, supported), size = 320 * 240 , 25 fps, 0:00:10")
                     .arg(QString::fromStdString(VideoName(xvid))));
        QVERIFY(Widget(form->Label2)->text().startsWith("Audio : 1 stream(s), format 0x0055 (MPEG Layer-3, supported), "
                                                "44.100 kHz, Stereo, 128 kb/s, "));
        QCOMPARE(Widget(form->Label2)->text().toStdString(), AudioDetailsLine(*info).value());

        // A record without audio empties the audio line.
        videoRow->setSelected(true);
        QVERIFY(Widget(form->Label1)->text().startsWith("Video : format CVID ("));
        QVERIFY(Widget(form->Label1)->text().contains("unsupported"));
        QCOMPARE(Widget(form->Label2)->text(), QString());

        // A click below the rows leaves nothing selected and empties both lines.
        QWidget* rows = Widget(form->LV)->viewport();
        // Five pixels above the bottom edge, which the two rows don't reach.
        QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(20, rows->height() - 5));
        QVERIFY(!form->LV->selected());
        QCOMPARE(Widget(form->Label1)->text(), QString());
        QCOMPARE(Widget(form->Label2)->text(), QString());
        form->close();
    }

    // The package lists are read off the window's thread: the lines show at
    // once, the names once the answer arrives, and only for the row still
    // selected; an answer kept shows at once.
    void packagesAddingAMissingCodecAreNamedOnceLookedUp()
    {
        riff::TempDir dir;
        dir.write("a.avi", riff::typicalAvi(cvid, mp3));
        dir.write("b.avi", riff::typicalAvi(xvid, wma));
        // Declared before the scope object and the window, so it is destroyed last, after the
        // window that asks it.
        GatedPackageFinder finder;
        const ScopedCodecPackageFinder usePackages(&finder);
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, P(dir.path() / "a.avi"), true);
        TListItem* a = form->LV->item(0);
        TListItem* b = form->LV->item(1);
        const auto& aInfo = *static_cast<const AviInfo*>(a->data());
        const auto& bInfo = *static_cast<const AviInfo*>(b->data());
        // value throws when there is no line, so a missing line stops the test instead of
        // comparing as empty.
        const auto line = [](std::optional<std::string> text) { return QString::fromStdString(text.value()); };
        const std::vector<std::string> programs = CodecViewPrograms();
        const std::vector<std::string> video{"kt-video"};
        const std::vector<std::string> audio{"kt-audio"};
        QLabel* videoLabel = Widget(form->Label1);
        QLabel* audioLabel = Widget(form->Label2);

        a->setSelected(true);
        // The line without package names has to stand while the question is still held back; a
        // window that waited for the answer would be stuck here.
        QCOMPARE(videoLabel->text(), line(VideoDetailsLine(aInfo)));
        QVERIFY(videoLabel->text().contains("unsupported"));
        // Waiting for the question to arrive comes before letting it go. The retry also runs the
        // event loop, through which the answer reaches the label.
        QTRY_COMPARE(finder.Asked(), 1);
        finder.Let(1);
        QTRY_COMPARE(videoLabel->text(), line(VideoDetailsLine(aInfo, programs, video)));
        QVERIFY(videoLabel->text().contains(", not supported; kt-video would add it)"));
        // The audio codec of a is installed, so its line stays as it was and names no package.
        QCOMPARE(audioLabel->text(), line(AudioDetailsLine(aInfo)));

        // b's question waits; a is selected and b again before its answer:
        // each shows its lines at once, a's with its names kept.
        b->setSelected(true);
        QTRY_COMPARE(finder.Asked(), 2);
        a->setSelected(true);
        // Already asked and answered, so the names show straight away, while the question for b is
        // still held.
        QCOMPARE(videoLabel->text(), line(VideoDetailsLine(aInfo, programs, video)));
        b->setSelected(true);
        QCOMPARE(audioLabel->text(), line(AudioDetailsLine(bInfo)));
        // Answers the question that b raised on its first selection; selecting b again needs no
        // second permit.
        finder.Let(1);
        QTRY_COMPARE(audioLabel->text(), line(AudioDetailsLine(bInfo, programs, audio)));
        QCOMPARE(videoLabel->text(), line(VideoDetailsLine(bInfo)));

        // An answer that arrives once another row is selected is not shown.
        SetCodecPackageFinder(&finder); // forgets the answers
        a->setSelected(true);
        QTRY_COMPARE(finder.Asked(), 3);
        b->setSelected(true);
        finder.Let(1);
        QTRY_COMPARE(finder.Asked(), 4); // b's question: a's answer was posted before it
        // Delivers what is still queued, so that a late answer about a would have its chance to
        // overwrite the lines of b.
        QCoreApplication::processEvents();
        QCOMPARE(videoLabel->text(), line(VideoDetailsLine(bInfo)));
        QCOMPARE(audioLabel->text(), line(AudioDetailsLine(bInfo)));
        finder.Let(1);
        QTRY_COMPARE(audioLabel->text(), line(AudioDetailsLine(bInfo, programs, audio)));
        // One question for each of the two rows before the answers were forgotten and one for each
        // after it.
        QCOMPARE(finder.Asked(), 4);
        QVERIFY(boxes.boxes.empty());
    }

    void firstStreamNotVideoIsReportedThenListed()
    {
        riff::TempDir dir;
        // The audio stream stands first, so the analysis stops before it has any codec to name.
        const auto movie = P(dir.write("audio-first.avi",
                                       riff::aviFile({riff::audioStreamList(riff::audioHeader(), {}),
                                                      riff::videoStreamList(riff::videoHeader(xvid))})));
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, movie);
        QCOMPARE(boxes.texts(), std::vector<std::string>{"Opening error -3 for " + movie + " : The 1st stream is not video"});
        QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::Plain);
        // Nothing was read that could fill a cell, so the row is the path alone with picture 0,
        // unlike a failure at the second stream, which keeps the video name.
        QCOMPARE(Row(*form->LV, 0), std::vector<std::string>{movie});
        QCOMPARE(form->LV->item(0)->imageIndex(), 0);
    }

    void completenessWarningComesBeforeTheErrorBoxAndTheRow()
    {
        riff::TempDir dir;
        riff::Bytes bytes = VideoOnlyAvi(xvid);
        // A RIFF header states the file size less 8; adding 1000 promises bytes that the file
        // doesn't have.
        const std::uint32_t claimed = static_cast<std::uint32_t>(bytes.size() - 8 + 1000);
        // The temporary made by le32 lives until the end of the full expression, so its iterator
        // is valid for the length of the copy.
        std::copy_n(riff::le32(claimed).begin(), 4, bytes.begin() + 4);
        const auto movie = P(dir.write("cut.avi", bytes));
        MainWindow form;
        BoxRecorder boxes;
        std::vector<int> rowsAtEachBox;
        boxes.onBox = [&](const MessageBoxRequest&) { rowsAtEachBox.push_back(form->LV->count()); };
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, movie);
        QCOMPARE(boxes.texts(), (std::vector<std::string>{movie + " is incomplete (too small)",
                                                          "Opening error -4 for " + movie + " : The 2nd stream is not audio"}));
        // Both boxes appear before the row is added, the warning first.
        QCOMPARE(rowsAtEachBox, (std::vector<int>{0, 0}));
        QCOMPARE(Row(*form->LV, 0), (std::vector<std::string>{movie, VideoName(xvid)}));
    }

    // The change event names a row, and the lines show that row's record even
    // while another row is the selected one; the focus moving is such a change.
    void changeAboutAnotherRowShowsThatRowsRecord()
    {
        riff::TempDir dir;
        dir.write("a.avi", riff::typicalAvi(xvid, mp3));
        dir.write("b.avi", riff::typicalAvi(cvid, mp3));
        dir.write("c.avi", riff::typicalAvi(xvid, wma));
        MainWindow form;
        form->show();
        // Keyboard focus needs an active window, not just one that is on screen.
        QVERIFY(QTest::qWaitForWindowActive(Widget(&*form)));
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, P(dir.path() / "a.avi"), true);
        TListView* list = form->LV;
        QTreeView* view = Widget(list);
        // Builds the expected line from the record behind a row, so each check asks whose record
        // is on show.
        const auto lineOf = [&](int row) {
            return QString::fromStdString(VideoDetailsLine(*static_cast<const AviInfo*>(list->item(row)->data())).value());
        };
        list->item(0)->setSelected(true);
        QCOMPARE(Widget(form->Label1)->text(), lineOf(0));

        // The focus alone moves to the second row: the first stays selected.
        list->setFocus();
        // NoUpdate moves the current index without touching the selection, which is how the focus
        // and the selected row come apart.
        view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::NoUpdate);
        QCOMPARE(list->selected(), list->item(0));
        QCOMPARE(Widget(form->Label1)->text(), lineOf(1));
        QCOMPARE(currentInfo, static_cast<AviInfo*>(list->item(1)->data()));

        // Any other change of a row that is not the selected one.
        list->item(2)->setImageIndex(list->item(2)->imageIndex());
        QCOMPARE(Widget(form->Label1)->text(), lineOf(2));
        QVERIFY(Widget(form->Label2)->text().contains("0x0161"));

        // A click: the last event is about the row the user selects.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 1)).center());
        QCOMPARE(list->selected(), list->item(2));
        QCOMPARE(Widget(form->Label1)->text(), lineOf(2));

        // Focus moving with nothing selected empties the lines.
        view->clearSelection();
        // The change names row 0, but with no row selected the lines must be empty rather than
        // show that row's record.
        view->selectionModel()->setCurrentIndex(view->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        QCOMPARE(Widget(form->Label1)->text(), QString());
        QCOMPARE(Widget(form->Label2)->text(), QString());
        form->close();
    }

    void currentRowWithoutSelectionDoesNotLookSelected()
    {
        riff::TempDir dir;
        dir.write("a.avi", riff::typicalAvi(xvid, mp3));
        dir.write("b.avi", riff::typicalAvi(xvid, mp3));
        MainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(Widget(&*form)));
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, P(dir.path() / "a.avi"), true);
        TListView* list = form->LV;
        QTreeView* view = Widget(list);
        list->setFocus();
        // Makes row 0 current without selecting it; selecting row 1 afterwards has to leave row 0
        // looking like any unselected row.
        view->selectionModel()->setCurrentIndex(view->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        list->item(1)->setSelected(true);
        QVERIFY(view->hasFocus());

        // A point of each row where no text is drawn: the end of the last column.
        const QImage picture = view->viewport()->grab().toImage();
        const auto background = [&](int row) {
            const QRect cell = view->visualRect(view->model()->index(row, 2));
            // Four pixels in from the right edge of the last column, at mid height, so that the
            // colour read is background and not a letter.
            return picture.pixelColor(cell.right() - 4, cell.center().y());
        };
        // The view has the focus in an active window, so the colours are those of the active
        // palette group.
        QCOMPARE(background(1), view->palette().color(QPalette::Active, QPalette::Highlight));
        QCOMPARE(background(0), view->palette().color(QPalette::Active, QPalette::Base));
        form->close();
    }

    void cutCellsAndLinesShowTheirWholeTextAsTooltip()
    {
        riff::TempDir dir;
        // Two folder names of 30 letters make the path too long for the first column, whatever the
        // temporary directory is called.
        const auto deep = P(dir.write(std::string(30, 'd') + "/" + std::string(30, 'e') + "/movie.avi",
                                      riff::typicalAvi(xvid, mp3)));
        // A format text of 49 wide letters makes the audio line too long for its label, while the
        // video line still fits.
        fake_.formatTexts = {{mp3, std::string(49, 'W')}};
        MainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(Widget(&*form)));
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, deep);
        TListView* list = form->LV;
        QTreeView* view = Widget(list);
        list->item(0)->setSelected(true);

        // Sends the tooltip event directly instead of resting the mouse. An earlier tooltip has to
        // be gone first, or its text would be taken for the answer.
        const auto tooltipAt = [](QWidget* widget, QPoint at) {
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
                return QStringLiteral("(a tooltip stays)");
            QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
            QApplication::sendEvent(widget, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        const QRect path = view->visualRect(view->model()->index(0, 0));
        const QRect codec = view->visualRect(view->model()->index(0, 1));
        QVERIFY(list->isCellCut(0, 0));
        QCOMPARE(tooltipAt(view->viewport(), path.center()), QString::fromStdString(deep));
        // The codec column is wide enough for its text, so asking there must show nothing: only
        // cut text gets a tooltip.
        QVERIFY(!list->isCellCut(0, 1));
        QCOMPARE(tooltipAt(view->viewport(), codec.center()), QString());

        QVERIFY(form->Label2->isCut());
        QCOMPARE(tooltipAt(Widget(form->Label2), {5, 5}), Widget(form->Label2)->text());
        QVERIFY(!form->Label1->isCut());
        QCOMPARE(tooltipAt(Widget(form->Label1), {5, 5}), QString());
        form->close();
    }

    void f2AndASecondClickEditTheCaptionFromAnyColumn()
    {
        riff::TempDir dir;
        dir.write("a.avi", riff::typicalAvi(xvid, mp3));
        dir.write("b.avi", riff::typicalAvi(xvid, mp3));
        MainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(Widget(&*form)));
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, P(dir.path() / "a.avi"), true);
        TListView* list = form->LV;
        QTreeView* view = Widget(list);
        // Waits for the editor, types and confirms. A click opens the editor only after a delay,
        // since it could still turn into a double click.
        const auto editAndType = [&](const QString& text) {
            QLineEdit* editor = nullptr;
            QTRY_VERIFY((editor = view->findChild<QLineEdit*>()) != nullptr);
            // The editor has to lie over the caption, even though the click was in another column.
            QVERIFY(editor->geometry().left() < view->columnViewportPosition(1)); // the first column's editor
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
            // Waits until the editor is gone, or the next call would find the old one.
            QTRY_VERIFY(!view->findChild<QLineEdit*>());
        };

        // The first click, in the last column, only selects the row; F2 then starts the editing.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 2)).center());
        TListItem* second = list->item(1);
        QVERIFY(second->isSelected());
        QTest::keyClick(view, Qt::Key_F2);
        editAndType("/0 by F2.avi");
        QCOMPARE(second->caption(), std::string("/0 by F2.avi"));
        // "/0" sorts before the path of the temporary directory, so the renamed row is now at
        // index 0, where the next click aims.
        QCOMPARE(list->item(0), second);

        // A second click on the selected row, in the "Video codec" column.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
        editAndType("/z by click.avi");
        QCOMPARE(second->caption(), std::string("/z by click.avi"));
        // "/z" sorts behind the other row, which moves this one back to index 1.
        QCOMPARE(list->item(1), second);
        form->close();
    }

private:
    // init hands its address to the backend setter, so a test can change a member such as
    // loadError afterwards without installing it again.
    FakeCodecBackend fake_;
};

// Supplies main with a QApplication and runs each private slot as a test, those with a _data slot
// once per row.
QTEST_MAIN(FileListTest)
#include "ui_file_list.moc"
