// The pages "VFW video codecs" and "VFW audio codecs" of the main window,
// with a scripted codec backend, and once against FFmpeg's libraries.
//
// With KINOTELL_SCREENSHOT_DIR set, the FFmpeg case and the case of two
// codec views also save a picture of the window on each codec page there
// (run it under xvfb-run with QT_QPA_PLATFORM=xcb to see what a user sees).

#include "codec_rows.h"
#include "collation.h"
#include "fake_codec_backend.h"
#include "ffmpeg_codec_backend.h"
#include "message_box.h"
#include "pe_builder.h"
#include "riff_builder.h"
#include "controls_qt.h"
#include "tform1.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// "id | name | version | company" for each row, top to bottom.
std::vector<std::string> Rows(const TListView* list)
{
    // Joins the caption with however many cells the row has, so a list with the extra programs
    // column gives one more part without a change here.
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i) {
        std::string row = list->item(i)->caption();
        for (const std::string& cell : list->item(i)->subItems())
            row += " | " + cell;
        rows.push_back(row);
    }
    return rows;
}

// Joins the fields in the same order and with the same separator as the list overload, so that the
// two results can be compared directly.
std::vector<std::string> Rows(const std::vector<CodecRow>& inventory)
{
    std::vector<std::string> rows;
    for (const CodecRow& r : inventory)
        rows.push_back(r.id + " | " + r.name + " | " + r.version + " | " + r.company);
    return rows;
}

// QCOMPARE on string lists names the first index that differs and prints both texts, which helps
// more than a bare failure.
QStringList ToQt(const std::vector<std::string>& rows)
{
    QStringList list;
    for (const std::string& row : rows)
        list << QString::fromStdString(row);
    return list;
}

// Sets just the name, version and tags; a test that wants a failing driver changes the remaining
// members on the returned value.
FakeAcmDriver Driver(std::string shortName, DWORD version, std::vector<FakeFormatTag> tags)
{
    FakeAcmDriver driver;
    driver.shortName = std::move(shortName);
    driver.version = version;
    driver.tags = std::move(tags);
    return driver;
}

// Counts the recorded calls of one kind by outcome. Comparing two booleans covers both cases: with
// succeeded false, the calls whose result is not MMSYSERR_NOERROR are counted.
int CountOf(const FakeCodecBackend& fake, FakeCodecOp op, bool succeeded)
{
    int count = 0;
    for (const FakeCodecCall& call : fake.calls)
        count += call.op == op && (call.result == MMSYSERR_NOERROR) == succeeded;
    return count;
}

} // namespace

// Drives the two codec pages through a real TForm1. Qt Test runs init before and cleanup after
// each test slot, and these slots share the members below, so a test that replaces the backend or
// the form must leave them fit for cleanup.
class CodecPages : public QObject {
    Q_OBJECT

private:
    // Serves as the system directory of the fake. It starts empty, so a driver file has no version
    // information unless a test writes one.
    std::unique_ptr<riff::TempDir> dir;
    std::unique_ptr<FakeCodecBackend> fake;
    std::unique_ptr<TForm1> form;
    // Texts of the message boxes asked for, in order. cleanup requires it to be empty, so a test
    // that expects a box has to check it and then clear it.
    std::vector<std::string> boxes;
    // The backend found by init, put back by cleanup so that the fake is no longer installed when
    // it is freed.
    CodecBackend* previousBackend = nullptr;
    MessageBoxHandler previousHandler;

    void Show(TTabSheet* page) { form->PC->setActivePage(page); }
    // With KINOTELL_SCREENSHOT_DIR set, a picture of the window on each
    // codec page there: <prefix>video-codecs.png, <prefix>audio-codecs.png.
    void SavePictures(const QString& prefix)
    {
        // Without the variable nothing is shown or saved, so an ordinary run doesn't depend on a
        // place to write to.
        const QString shots = qEnvironmentVariable("KINOTELL_SCREENSHOT_DIR");
        if (shots.isEmpty())
            return;
        form->show();
        for (TTabSheet* page : {form->PageVideo, form->PageAudio}) {
            Show(page);
            QVERIFY(QTest::qWaitForWindowExposed(Widget(form.get())));
            // Gives the window time to finish drawing after the change of page, before it is
            // grabbed.
            QTest::qWait(200);
            const QString name = page == form->PageVideo ? "video-codecs.png" : "audio-codecs.png";
            QVERIFY(Widget(&*form)->grab().save(shots + "/" + prefix + name));
        }
    }
    // Goes through PageAVI so that the second Show is a real change of page even when the page is
    // the active one; entering a page is what rebuilds its list.
    void Revisit(TTabSheet* page)
    {
        Show(form->PageAVI);
        Show(page);
    }

private slots:
    // The backend and the box handler are in place before the form is built, so whatever its
    // construction asks or reports reaches the fakes as well.
    void init()
    {
        dir = std::make_unique<riff::TempDir>();
        fake = std::make_unique<FakeCodecBackend>();
        fake->systemDirectory = dir->path().string();
        previousBackend = SetCodecBackend(fake.get());
        boxes.clear();
        previousHandler = SetMessageBoxHandler([this](const MessageBoxRequest& r) { boxes.push_back(r.text); });
        form = std::make_unique<TForm1>();
        Form1 = form.get();
    }

    void cleanup()
    {
        QCOMPARE(ToQt(boxes), QStringList()); // the codec pages report nothing
        // The form goes first, while the backend and the handler it may use are still installed;
        // the fake is freed only after it has been replaced.
        form.reset();
        Form1 = nullptr;
        SetMessageBoxHandler(previousHandler);
        SetCodecBackend(previousBackend);
        fake.reset();
        dir.reset();
        // A window left over here would carry into the next test.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // Filling happens on entering a page, and for that page alone: the audio list has its row
    // while the video list is still at 0.
    void listsStayEmptyUntilTheirPageIsShown()
    {
        fake->compressors = {{mmioFOURCC('X', 'V', 'I', 'D'), "xvid.dll"}};
        fake->drivers = {Driver("MS-ADPCM", 0x04000000, {{0x0002, "MS ADPCM"}})};
        QCOMPARE(form->LVvc->count(), 0);
        QCOMPARE(form->LVac->count(), 0);
        QCOMPARE(form->vdInfo->caption(), std::string("Driver info"));

        Show(form->PageAudio);
        QCOMPARE(form->LVac->count(), 1);
        QCOMPARE(form->LVvc->count(), 0);
        Show(form->PageVideo);
        QCOMPARE(form->LVvc->count(), 1);
        Show(form->PageAVI);
        QCOMPARE(form->LVvc->count(), 1); // a page keeps its list between visits
        QCOMPARE(form->LVac->count(), 1);
    }

    // The form's initial label text survives because an empty list causes no change event.
    void emptyManagersGiveEmptyLists()
    {
        Show(form->PageVideo);
        Show(form->PageAudio);
        QCOMPARE(form->LVvc->count(), 0);
        QCOMPARE(form->LVac->count(), 0);
        QCOMPARE(form->vdInfo->caption(), std::string("Driver info")); // no row ever changed
    }

    // Covers the sources of a row: the version resource where the file has one, otherwise the name
    // table, and "Unknown" for a code in neither. The order ignores case, so cvid stands before
    // DIV3.
    void videoRowsStandInIdOrderWithTheirCells()
    {
        // The string table's key is the language 0409 followed by the code page 04E4, the same
        // pair as in the translation entry; the two have to agree for the strings to be found.
        dir->write("xvid.dll", pe::image(pe::versionResource("040904E4",
                                                             {{"FileDescription", u"Xvid MPEG-4 codec"},
                                                              {"FileVersion", u"1.3.7"},
                                                              {"CompanyName", u"Xvid team"}},
                                                             pe::Translation{0x0409, 0x04E4})));
        // The code with a zero byte in third place is cut there, so its id reads "MJ" and the G is
        // lost.
        fake->compressors = {{mmioFOURCC('X', 'V', 'I', 'D'), "xvid.dll"},
                             {mmioFOURCC('c', 'v', 'i', 'd'), "iccvid.dll"},
                             {mmioFOURCC('Q', 'Q', 'Q', 'Q'), "qqq.dll"},
                             {mmioFOURCC('D', 'I', 'V', '3'), "divx.dll"},
                             {mmioFOURCC('M', 'J', '\0', 'G'), "mj.dll"}};
        Show(form->PageVideo);

        const std::vector<std::string> expected = {
            "cvid | Radius Cinepak |  | No Version Info available (iccvid.dll)",
            "DIV3 | DivX ;-) MPEG-4 (Low-Motion) |  | No Version Info available (divx.dll)",
            "MJ | Unknown |  | No Version Info available (mj.dll)",
            "QQQQ | Unknown |  | No Version Info available (qqq.dll)",
            "XVID | Xvid MPEG-4 codec | 1.3.7 | Xvid team (xvid.dll)",
        };
        QCOMPARE(ToQt(Rows(form->LVvc)), ToQt(expected));
        // The report prints exactly what the page lists.
        QCOMPARE(ToQt(Rows(ListVideoCodecs(lstrcmpA))), ToQt(expected));
    }

    // The first revisit, with nothing changed, would show 4 rows if the list were appended to. The
    // second swaps one codec for another, so the count stays 2 and only the captions can tell old
    // from new.
    void revisitingTheVideoPageRebuildsItsList()
    {
        fake->compressors = {{mmioFOURCC('X', 'V', 'I', 'D'), "xvid.dll"}, {mmioFOURCC('D', 'I', 'V', '3'), "divx.dll"}};
        Show(form->PageVideo);
        Revisit(form->PageVideo);
        QCOMPARE(form->LVvc->count(), 2);

        fake->compressors.erase(fake->compressors.begin());
        fake->compressors.push_back({mmioFOURCC('M', 'J', 'P', 'G'), "mjpg.dll"});
        Revisit(form->PageVideo);
        QCOMPARE(form->LVvc->count(), 2);
        QCOMPARE(QString::fromStdString(form->LVvc->item(0)->caption()), QStringLiteral("DIV3"));
        QCOMPARE(QString::fromStdString(form->LVvc->item(1)->caption()), QStringLiteral("MJPG"));
    }

    void rebuiltListStartsAtItsFirstRow()
    {
        // Makes the codes CD00 to CD99, for example '4' and '2' for i = 42, enough rows to need
        // scrolling.
        for (int i = 0; i < 100; ++i) {
            const char digits[] = {char('0' + i / 10), char('0' + i % 10)};
            fake->compressors.push_back({mmioFOURCC('C', 'D', digits[0], digits[1]), "c.dll"});
        }
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Widget(form.get())));
        Show(form->PageVideo);
        Widget(form->LVvc)->scrollToBottom();
        // Confirms that the list really was scrolled; otherwise the 0 expected after the rebuild
        // would prove nothing.
        QVERIFY(Widget(form->LVvc)->verticalScrollBar()->value() > 0);
        Revisit(form->PageVideo);
        QCOMPARE(Widget(form->LVvc)->verticalScrollBar()->value(), 0);
        QCOMPARE(Widget(form->LVvc)->indexAt(QPoint(5, 5)).row(), 0);
        form->close();
    }

    // Change events drive the label: "Test" while a row is selected, empty otherwise. Filling the
    // list already causes such events with nothing selected, so the initial "Driver info" is gone
    // before the first click.
    void labelShowsWhetherAVideoRowIsSelected()
    {
        fake->compressors = {{mmioFOURCC('X', 'V', 'I', 'D'), "xvid.dll"}, {mmioFOURCC('D', 'I', 'V', '3'), "divx.dll"}};
        Show(form->PageVideo);
        QCOMPARE(form->vdInfo->caption(), std::string()); // the rows' captions were set

        form->LVvc->item(1)->setSelected(true);
        QCOMPARE(form->vdInfo->caption(), std::string("Test"));
        form->LVvc->item(0)->setSelected(true);
        QCOMPARE(form->vdInfo->caption(), std::string("Test"));
        // Emptying the label by deselecting row 0 alone shows that row 1 lost its selection when
        // row 0 gained it.
        form->LVvc->item(0)->setSelected(false);
        QCOMPARE(form->vdInfo->caption(), std::string());

        // Selects a row again so that the rebuild has a selection to drop.
        form->LVvc->item(1)->setSelected(true);
        Revisit(form->PageVideo);
        QVERIFY(!form->LVvc->selected()); // the selection goes with the rebuild
        QCOMPARE(form->vdInfo->caption(), std::string());
    }

    void audioRowsFollowTheDriversAndTheirTags()
    {
        // A driver that can't be opened contributes no row and doesn't stop the walk: the drivers
        // after it are still listed.
        FakeAcmDriver openFails = Driver("Locked", 0x01000000, {{0x0031, "GSM 6.10"}});
        openFails.openFails = true;
        FakeAcmDriver tagFails = Driver("Half", 0x02000000, {{0x0070, "CELP"}, {0x0002, "ADPCM again"}, {0x0011, "IMA"}});
        // Queries count from 0, so CELP and ADPCM are answered and IMA is not. The walk of this
        // driver ends there.
        tagFails.failTagQueryAt = 2;
        tagFails.reportedTagCount = 5; // more than it then answers for
        // PCM is the tag listed only once: its second offer, by MS-ADPCM, is dropped, while 0x0002
        // keeps a row for both drivers that have it.
        fake->drivers = {
            Driver("MP3", 0x05010A28, {{0x0055, "MPEG Layer-3"}, {0x0001, "PCM"}}),
            openFails,
            tagFails,
            Driver("Empty", 0x03000000, {}),
            Driver("MS-ADPCM", 0x04000000, {{0x0001, "PCM"}, {0x0002, "MS ADPCM"}, {0x12345, "Wide"}}),
        };
        Show(form->PageAudio);

        const std::vector<std::string> expected = {
            "0x0001 | PCM | 5.1 .2600 | MP3", // the first driver that has it
            "0x0002 | ADPCM again | 2.0 .0 | Half",
            "0x0002 | MS ADPCM | 4.0 .0 | MS-ADPCM",
            "0x0055 | MPEG Layer-3 | 5.1 .2600 | MP3",
            "0x0070 | CELP | 2.0 .0 | Half",
            "0x12345 | Wide | 4.0 .0 | MS-ADPCM",
        };
        QCOMPARE(ToQt(Rows(form->LVac)), ToQt(expected));

        // Each driver opened is closed; the one that could not be opened is not.
        QCOMPARE(CountOf(*fake, FakeCodecOp::DriverOpen, true), 4);
        // Of the five drivers one refuses to open. The driver without tags is still opened and
        // closed, which makes four of each.
        QCOMPARE(CountOf(*fake, FakeCodecOp::DriverOpen, false), 1);
        QCOMPARE(CountOf(*fake, FakeCodecOp::DriverClose, true), 4);
        QCOMPARE(fake->OpenDriverCount(), 0);
        // The first failing tag query ends its driver's tags.
        QCOMPARE(CountOf(*fake, FakeCodecOp::FormatTagDetails, false), 1);

        // Every visit lists PCM once again.
        Revisit(form->PageAudio);
        // The memory of PCM having been listed must not outlast a visit, or the first row would be
        // missing here.
        QCOMPARE(ToQt(Rows(form->LVac)), ToQt(expected));
        QCOMPARE(ToQt(Rows(ListAudioCodecs(lstrcmpA))), ToQt(expected));
    }

    // The tags of the two drivers interleave once sorted, so neither the order of the drivers nor
    // the order inside one can pass for the tag order.
    void audioRowsStandInTagOrderWhateverTheDriversReport()
    {
        fake->drivers = {Driver("B", 0x01000000, {{0x0161, "WMA2"}, {0x0055, "MP3"}}),
                         Driver("A", 0x01000000, {{0x0160, "WMA1"}, {0x0001, "PCM"}, {0x0006, "A-law"}})};
        Show(form->PageAudio);
        QStringList ids;
        for (int i = 0; i < form->LVac->count(); ++i)
            ids << QString::fromStdString(form->LVac->item(i)->caption());
        QCOMPARE(ids, (QStringList{"0x0001", "0x0006", "0x0055", "0x0160", "0x0161"}));
    }

    // FFmpeg's libraries stand for the installed codecs on this host.
    // On a system of two codec views each page lists the rows of both, a
    // narrow column after the id naming the programs whose view lists the
    // row; a view that cannot be asked is told once and lists nothing.
    void pagesOfTwoViewsNameTheProgramsOfEachRow()
    {
        // init built this form on a backend of one view. It has to be built anew after the change
        // of backend to get the fifth column.
        form.reset();
        FakeCodecViews views;
        views.view64.systemDirectory = views.view32.systemDirectory = dir->path().string();
        // cvid is in both views and DIV3 only in the 32-bit one, so the column has to read "both"
        // for one row and "32-bit" for the other, with no second row for cvid.
        views.view64.compressors = {{mmioFOURCC('c', 'v', 'i', 'd'), "iccvid.dll"}};
        views.view32.compressors = {{mmioFOURCC('D', 'I', 'V', '3'), "divx.dll"},
                                    {mmioFOURCC('c', 'v', 'i', 'd'), "iccvid.dll"}};
        views.view64.drivers = {Driver("MS-PCM", 0x0A000000, {{0x0001, "PCM"}})};
        views.view32.drivers = {Driver("MS-PCM", 0x0A000000, {{0x0001, "PCM"}}),
                                Driver("Fraunhofer", 0x05000000, {{0x0055, "MPEG Layer-3"}})};
        SetCodecBackend(&views.views);
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        // Id, programs, name, version and company; the programs column has index 1.
        QCOMPARE(form->LVvc->columnCount(), 5);
        QCOMPARE(form->LVvc->columnWidth(1), 60);
        QCOMPARE(form->LVac->columnCount(), 5);

        Show(form->PageVideo);
        QCOMPARE(ToQt(Rows(form->LVvc)), ToQt({
                                             "cvid | both | Radius Cinepak |  | No Version Info available (iccvid.dll)",
                                             "DIV3 | 32-bit | DivX ;-) MPEG-4 (Low-Motion) |  | No Version Info "
                                             "available (divx.dll)",
                                         }));
        Show(form->PageAudio);
        QCOMPARE(ToQt(Rows(form->LVac)), ToQt({
                                             "0x0001 | both | PCM | 10.0 .0 | MS-PCM",
                                             "0x0055 | 32-bit | MPEG Layer-3 | 5.0 .0 | Fraunhofer",
                                         }));
        SavePictures("views-");

        // Replaces the 32-bit view by one that has no codecs and reports a load error, while the
        // 64-bit view keeps its own.
        views.view32 = FakeCodecBackend();
        views.view32.loadError = "the companion crashed";
        Revisit(form->PageVideo);
        Revisit(form->PageAudio);
        // The PCM row changes from "both" to "64-bit", since the other view no longer answers for
        // it. Visiting two pages still gives a single box.
        QCOMPARE(ToQt(Rows(form->LVac)), ToQt({"0x0001 | 64-bit | PCM | 10.0 .0 | MS-PCM"}));
        QCOMPARE(ToQt(boxes), ToQt({"The codecs of 32-bit programs cannot be asked, so what they have installed is "
                                    "unknown:\nthe companion crashed"}));
        // The box was expected, so it is cleared for the check in cleanup. The form then goes
        // while the local views still exist, and the member fake is installed again before they
        // are destroyed.
        boxes.clear();
        form.reset();
        SetCodecBackend(fake.get());
    }

    void ffmpegPagesListWhatThisMachineDecodes()
    {
        // Declared before the scope object, so the backend is still alive when the scope ends and
        // the earlier one comes back.
        FfmpegCodecBackend ffmpeg;
        ScopedCodecBackend use(ffmpeg);
        ListVideoCodecs(lstrcmpA); // the backend builds its tables on first use

        QElapsedTimer timer;
        timer.start();
        Show(form->PageVideo);
        const qint64 videoNs = timer.nsecsElapsed();
        timer.restart();
        Show(form->PageAudio);
        const qint64 audioNs = timer.nsecsElapsed();
        // The times are only logged. No limit is tested, since they depend on the machine.
        qInfo("video page: %d rows in %.2f ms; audio page: %d rows in %.2f ms", form->LVvc->count(),
              static_cast<double>(videoNs) / 1e6, form->LVac->count(), static_cast<double>(audioNs) / 1e6);

        // Two empty lists would compare equal below, so each page must have at least one row
        // first.
        QVERIFY(form->LVvc->count() > 0);
        QVERIFY(form->LVac->count() > 0);
        QCOMPARE(ToQt(Rows(form->LVvc)), ToQt(Rows(ListVideoCodecs(lstrcmpA))));
        QCOMPARE(ToQt(Rows(form->LVac)), ToQt(Rows(ListAudioCodecs(lstrcmpA))));

        const QString shots = qEnvironmentVariable("KINOTELL_SCREENSHOT_DIR");
        if (shots.isEmpty())
            return;
        SavePictures("");
        Show(form->PageVideo);
        form->LVvc->item(2)->setSelected(true);
        QTest::qWait(200);
        QVERIFY(Widget(&*form)->grab().save(shots + "/video-codecs-selected.png"));
    }
};

// Supplies main with a QApplication, which the widgets need. The class has Q_OBJECT inside a
// source file, so its moc output is included after it.
QTEST_MAIN(CodecPages)
#include "ui_codec_pages.moc"
