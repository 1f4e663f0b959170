// The main window as start-up builds it: layout, settings, bindings, About,
// Close and the error display.

#include "fake_codec_backend.h"
#include "dialogs_qt.h"
#include "ui_test_helpers.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// Gives each column as its title and its width in pixels, joined by a space, such as "Id 40", so
// one list comparison covers order, titles and widths. The values come from the Qt widget, so the
// test sees what is displayed rather than what the wrapper stored.
QStringList Headers(const TListView* list)
{
    QStringList result;
    for (int i = 0; i < list->columnCount(); ++i)
        result << Widget(list)->model()->headerData(i, Qt::Horizontal).toString() + " "
                      + QString::number(Widget(list)->header()->sectionSize(i));
    return result;
}

// Empty parts are kept by the split, so a trailing line break would count as one more line and
// fail a check on the number of lines.
QStringList SplitLines(const std::string& text)
{
    return QString::fromStdString(text).split('\n');
}

} // namespace

// Each test builds a MainWindow of its own and looks at it from two sides: the form's wrapper
// objects and, through Widget(), the Qt widgets behind them. QtTest calls init() and cleanup()
// around each test and each data row, so no test depends on what an earlier one did to the window
// or the codecs.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    // The backend has to be in place before the test body builds its window, since the codec pages
    // take their rows from it. Assigning fake_ anew drops anything the previous test left in it.
    void init()
    {
        fake_ = XvidAndMp3Codecs();
        SetCodecBackend(&fake_);
    }

    // Runs after a failed test too. The window is a local of the test body, so it is already
    // destroyed when the backend is taken away here.
    void cleanup()
    {
        SetCodecBackend(nullptr);
        VerifyNoWindowLeftShown();
    }

    void windowOpensAsDescribed()
    {
        MainWindow form;
        QCOMPARE(Widget(&*form)->windowTitle(), QString("Kinotell"));
        QCOMPARE(Widget(&*form)->pos(), QPoint(211, 114));
        QCOMPARE(Widget(&*form)->size(), QSize(593, 394));
        QCOMPARE(Widget(&*form)->minimumSize(), Widget(&*form)->maximumSize()); // the frame cannot be dragged
        QCOMPARE(Widget(&*form)->font().pixelSize(), 11);
        // The global Form1 has to point at the window just built.
        QCOMPARE(Form1, &*form);

        // The pages are checked by index on both sides, the tab widget and the wrapper, so that a
        // page number means the same page in either.
        QCOMPARE(Widget(form->PC)->geometry(), QRect(8, 8, 577, 377));
        QCOMPARE(Widget(form->PC)->count(), 3);
        QCOMPARE(form->PC->pageCount(), 3);
        QCOMPARE(Widget(form->PC)->widget(0), Widget(form->PageAVI));
        QCOMPARE(form->PC->page(0), form->PageAVI);
        QCOMPARE(Widget(form->PC)->widget(1), Widget(form->PageVideo));
        QCOMPARE(form->PC->page(1), form->PageVideo);
        QCOMPARE(Widget(form->PC)->widget(2), Widget(form->PageAudio));
        QCOMPARE(form->PC->page(2), form->PageAudio);
        QCOMPARE(Widget(form->PC)->tabText(0), QString("Multimedia Files"));
        QCOMPARE(Widget(form->PC)->tabText(1), QString("VFW video codecs"));
        QCOMPARE(Widget(form->PC)->tabText(2), QString("VFW audio codecs"));
        QCOMPARE(form->PC->activePage(), form->PageAVI);

        // Places are relative to the page, not to the window, which is why controls on different
        // pages can share the corner 8, 8.
        const struct {
            TControl* control;
            TTabSheet* page;
            QRect place;
        } controls[] = {
            {form->Button1, form->PageAVI, {8, 8, 75, 25}},
            {form->ChScanDir, form->PageAVI, {96, 8, 201, 17}},
            {form->ChScanRec, form->PageAVI, {96, 24, 209, 17}},
            {form->BitBtn1, form->PageAVI, {360, 8, 75, 25}},
            {form->BitBtn2, form->PageAVI, {472, 8, 75, 25}},
            {form->LV, form->PageAVI, {8, 48, 553, 241}},
            {form->Bevel1, form->PageAVI, {8, 296, 553, 49}},
            {form->LVvc, form->PageVideo, {8, 8, 553, 289}},
            {form->Bevel2, form->PageVideo, {8, 304, 529, 41}},
            {form->LVac, form->PageAudio, {8, 8, 529, 337}},
        };
        // The parent is compared in the wrapper and in Qt before the geometry, because a rectangle
        // says nothing unless it is known which page it is measured from.
        for (const auto& c : controls) {
            QCOMPARE(c.control->parent(), c.page);
            QCOMPARE(Widget(c.control)->parentWidget(), Widget(c.page));
            QCOMPARE(Widget(c.control)->geometry(), c.place);
        }
        QCOMPARE(Widget(form->Button1)->text(), QString("Select"));
        QCOMPARE(Widget(form->ChScanDir)->text(), QString("Scan whole directory"));
        QCOMPARE(Widget(form->ChScanRec)->text(), QString("Scan directory recursively"));
        QCOMPARE(Widget(form->BitBtn1)->text(), QString("&About"));
        QCOMPARE(Widget(form->BitBtn2)->text(), QString("&Close"));
        QVERIFY(!Widget(form->BitBtn1)->icon().isNull());
        QVERIFY(!Widget(form->BitBtn2)->icon().isNull());
        QVERIFY(!form->ChScanDir->isChecked());
        QVERIFY(!form->ChScanRec->isChecked());

        // Only the corner and the height of a label are fixed here; its width follows the text.
        // The space at the end of "Audio details " is part of the expected caption.
        const struct {
            TLabel* label;
            TTabSheet* page;
            QPoint place;
            QString text;
        } labels[] = {
            {form->Label1, form->PageAVI, {16, 304}, "Video details"},
            {form->Label2, form->PageAVI, {16, 328}, "Audio details "},
            {form->vdInfo, form->PageVideo, {16, 320}, "Driver info"},
        };
        for (const auto& l : labels) {
            QCOMPARE(Widget(l.label)->parentWidget(), Widget(l.page));
            QCOMPARE(Widget(l.label)->pos(), l.place);
            QCOMPARE(Widget(l.label)->text(), l.text);
            QCOMPARE(l.label->caption(), l.text.toStdString());
            QCOMPARE(Widget(l.label)->height(), 13);
        }

        // The columns fit the lists' widths without a horizontal scroll: 260 + 160 + 120 = 540 of
        // 553 for LV, 40 + 200 + 70 + 230 = 540 of 553 for LVvc, and 50 + 200 + 70 + 200 = 520 of
        // 529 for LVac.
        QCOMPARE(Headers(form->LV), (QStringList{"Filename 260", "Video codec 160", "Audio codec 120"}));
        QCOMPARE(Headers(form->LVvc), (QStringList{"Id 40", "Name 200", "Version 70", "Company (Filename) 230"}));
        QCOMPARE(Headers(form->LVac), (QStringList{"Id 50", "Name 200", "Version 70", "Company 200"}));
        QCOMPARE(form->LV->sortType(), TSortType::stBoth);
        QCOMPARE(form->LVvc->sortType(), TSortType::stText);
        QCOMPARE(form->LVac->sortType(), TSortType::stText);
        QVERIFY(form->LV->columnClick());
        QVERIFY(!form->LVvc->columnClick());
        QVERIFY(form->LVac->columnClick());
        // Compares pointers: the list must use the form's own image list, not a copy with equal
        // pictures.
        QCOMPARE(form->LV->smallImages(), form->ImageList1.get());
        for (TListView* list : {form->LV, form->LVvc, form->LVac}) {
            QCOMPARE(list->count(), 0);
            QCOMPARE(Widget(list)->selectionMode(), QAbstractItemView::SingleSelection);
            QCOMPARE(Widget(list)->selectionBehavior(), QAbstractItemView::SelectRows);
        }

        QCOMPARE(form->OpenDialog1->Title, std::string("Select an AVI file"));
        QCOMPARE(form->OpenDialog1->Filter, std::string("Fichiers AVI|*.avi"));
    }

    // Follows Qt's focus chain once round and keeps just the widgets named in expected, in the
    // order met. A widget missing from the chain makes the result shorter, so it fails the
    // comparison as a wrong order does.
    void tabOrderRunsFromAboutToTheList()
    {
        MainWindow form;
        const QList<QWidget*> expected{Widget(form->BitBtn1), Widget(form->BitBtn2), Widget(form->ChScanDir),
                                       Widget(form->ChScanRec),  Widget(form->Button1), Widget(form->LV),
                                       Widget(form->PC)->tabBar()};
        QList<QWidget*> chain;
        QWidget* w = Widget(form->BitBtn1);
        // The chain is a ring, so the walk ends when it is back at BitBtn1. The test stands at the
        // bottom because w starts out equal to that end point. Other widgets in the ring, such as
        // pages and viewports, are passed over.
        do {
            if (expected.contains(w) && !chain.contains(w))
                chain << w;
            w = w->nextInFocusChain();
        } while (w != Widget(form->BitBtn1));
        QCOMPARE(chain, expected);
    }

    // The marker is tested by comparing two pictures of the tab strip, one with the focus and one
    // without, so the test does not depend on how the style draws it.
    void keyboardStartsOnThePageControlWithItsMarkerDrawn()
    {
        MainWindow form;
        BoxRecorder boxes;
        form->show();
        // Qt reports no focus widget until the window is active, so this wait has to come before
        // the focus checks and before the first picture.
        QVERIFY(QTest::qWaitForWindowActive(Widget(&*form)));
        QTabBar* tabs = Widget(form->PC)->tabBar();
        QCOMPARE(QApplication::focusWidget(), tabs);
        const QImage focused = tabs->grab().toImage();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Leaves time for a press that arrives late, so that the empty box list below means
        // something.
        QTest::qWait(100);
        QVERIFY(boxes.boxes.empty()); // Space presses no button
        QCOMPARE(form->PC->activePage(), form->PageAVI);

        form->Button1->setFocus();
        QVERIFY(!tabs->hasFocus());
        QVERIFY(tabs->grab().toImage() != focused); // the marker goes with the focus
        form->close();
    }

    // The tab strip's arrows switch pages; so do Ctrl+Tab, Ctrl+Shift+Tab,
    // Ctrl+PgDn and Ctrl+PgUp from anywhere in the window.
    void keysSwitchPages()
    {
        MainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(Widget(&*form)));
        QTabBar* tabs = Widget(form->PC)->tabBar();
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(form->PC->activePage(), form->PageVideo);
        QTest::keyClick(tabs, Qt::Key_Left);
        QCOMPARE(form->PC->activePage(), form->PageAVI);

        // Each step starts from the page the one before it ended on, beginning at PageAVI, so the
        // rows cannot be reordered alone. The third step wraps from the last page to the first and
        // the fourth wraps back. Shift+Tab is given as Key_Backtab because that is the key Qt
        // reports for it.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers held;
            TTabSheet* page;
        } steps[] = {
            {Qt::Key_Tab, Qt::ControlModifier, form->PageVideo},
            {Qt::Key_PageDown, Qt::ControlModifier, form->PageAudio},
            {Qt::Key_Tab, Qt::ControlModifier, form->PageAVI}, // round to the first
            {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, form->PageAudio},
            {Qt::Key_PageUp, Qt::ControlModifier, form->PageVideo},
            {Qt::Key_PageUp, Qt::ControlModifier, form->PageAVI},
        };
        for (const auto& step : steps) {
            // The keys go to the list on the page in front. A list view has its own use for Page
            // Up and Page Down, so this is where page switching could be lost to the focused
            // widget.
            TListView* list = form->PC->activePage() == form->PageAVI     ? form->LV
                              : form->PC->activePage() == form->PageVideo ? form->LVvc
                                                                          : form->LVac;
            Widget(list)->setFocus();
            QTest::keyClick(Widget(list), step.key, step.held);
            QCOMPARE(form->PC->activePage(), step.page);
        }
        // The steps above end on PageAVI, where this button is, so one Ctrl+PgDn must lead to
        // PageVideo.
        form->BitBtn1->setFocus();
        QTest::keyClick(Widget(form->BitBtn1), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(form->PC->activePage(), form->PageVideo);
        form->close();
    }

    // Qt tells the two Enter keys apart by key code and by the keypad modifier, so each needs its
    // own row. Both values travel as int and are cast back when the key is sent.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    // Presses the three buttons in turn and tells them apart by their effect: a recorded About
    // box, a request to the open dialog, and the window closing. Close comes last because nothing
    // can be pressed after it.
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(Widget(&*form)));
        // The focused button is the default one, which Enter presses.
        const auto press = [&](TButton* button) {
            button->setFocus();
            QVERIFY(Widget(button)->isDefault());
            QTest::keyClick(Widget(button), static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
        };
        press(form->BitBtn1);
        // The default state must leave a button together with the focus, otherwise Enter on
        // Button1 could still open About.
        form->Button1->setFocus();
        QVERIFY(!Widget(form->BitBtn1)->isDefault());
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::About);
        press(form->Button1);
        QCOMPARE(dialog.requests.size(), 1u);
        press(form->BitBtn2);
        QTRY_VERIFY(!form->isVisible());
    }

    // The counts of 1 are the single video and the single audio codec of the fake backend; before
    // a page is activated its list must be empty.
    void codecPagesFillOnlyWhenBroughtToTheFront()
    {
        MainWindow form;
        QCOMPARE(form->LVvc->count(), 0);
        QCOMPARE(form->LVac->count(), 0);
        form->PC->setActivePage(form->PageVideo);
        QCOMPARE(form->LVvc->count(), 1);
        form->PC->setActivePage(form->PageAudio);
        QCOMPARE(form->LVac->count(), 1);
    }

    // An alpha channel alone proves little, since a wholly blank picture has one too. So the
    // corner pixel must be fully transparent while more than 10 of the 256 pixels are fully
    // opaque.
    void imageListHoldsFourTransparentPictures()
    {
        MainWindow form;
        QCOMPARE(form->ImageList1->count(), 4);
        for (int i = 0; i < 4; ++i) {
            const QImage picture = Picture(*form->ImageList1, i).toImage();
            QCOMPARE(picture.size(), QSize(16, 16));
            QVERIFY(picture.hasAlphaChannel());
            QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
            int opaque = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    opaque += qAlpha(picture.pixel(x, y)) == 255;
            QVERIFY(opaque > 10);
        }
    }

    void aboutShowsThreeLinesWithoutIcon()
    {
        MainWindow form;
        BoxRecorder boxes;
        QTest::mouseClick(Widget(form->BitBtn1), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::About);
        const QStringList lines = SplitLines(boxes.boxes[0].text);
        // A failed comparison ends the test here, before the three lines are indexed.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("Kinotell 0.7, by "));
        // The fixed beginning "Kinotell 0.7, by " is 17 characters long, so a longer line means
        // that a name follows it.
        QVERIFY(lines[0].size() > 17);
        QCOMPARE(lines[1], QString("July 9, 2002"));
        QVERIFY(lines[2].contains('@'));
    }

    void closingEndsTheWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << "button";
        QTest::newRow("close box") << "box";
        QTest::newRow("Alt+C") << "alt";
    }

    // Three ways to close must end alike. The last branch sends Alt+C to the window, not to the
    // button, so it relies on the mnemonic in "&Close".
    void closingEndsTheWindow()
    {
        QFETCH(QString, how);
        MainWindow form;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(Widget(&*form)));
        if (how == "button")
            QTest::mouseClick(Widget(form->BitBtn2), Qt::LeftButton);
        else if (how == "box")
            QVERIFY(Widget(&*form)->close());
        else
            QTest::keyClick(Widget(&*form), Qt::Key_C, Qt::AltModifier);
        // Polls while events run, because the click made by a mnemonic is animated and the window
        // closes some time after the key.
        QTRY_VERIFY(!form->isVisible());
    }

    void altAShowsAbout()
    {
        MainWindow form;
        BoxRecorder boxes;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(Widget(&*form)));
        QTest::keyClick(Widget(&*form), Qt::Key_A, Qt::AltModifier);
        // A mnemonic animates a click on the button.
        QTRY_COMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::About);
        form->close();
    }

    // Both buttons sit on PageAVI, and Qt does not trigger the mnemonic of a button that is hidden
    // behind another page. The window must therefore stay open and no About box may appear.
    void altCClosesNothingFromTheCodecPages()
    {
        MainWindow form;
        BoxRecorder boxes;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(Widget(&*form)));
        form->PC->setActivePage(form->PageVideo);
        QTest::keyClick(Widget(&*form), Qt::Key_C, Qt::AltModifier);
        QTest::keyClick(Widget(&*form), Qt::Key_A, Qt::AltModifier);
        QTest::qWait(300); // longer than a mnemonic's animated click
        QVERIFY(form->isVisible());
        QVERIFY(boxes.boxes.empty());
        form->close();
    }

    // The dialog handler throws in the middle of a button click. The exception must end as an
    // error box with its own text and must not leave the click handling. The second click shows
    // that the same button still works after the first failure.
    void escapedExceptionIsShownAndTheWindowGoesOn()
    {
        MainWindow form;
        BoxRecorder boxes;
        const OpenDialogHandler previous =
            SetOpenDialogHandler([](const OpenDialogRequest&) -> std::optional<std::string> {
                throw std::runtime_error("The dialog broke");
            });
        QTest::mouseClick(Widget(form->Button1), Qt::LeftButton);
        QTest::mouseClick(Widget(form->Button1), Qt::LeftButton);
        // Restored before the checks, because a failed check returns at once and would leave the
        // throwing handler in place for later tests.
        SetOpenDialogHandler(previous);

        QCOMPARE(boxes.boxes.size(), 2u);
        QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::Error);
        QCOMPARE(boxes.boxes[0].text, std::string("The dialog broke"));

        // Another button still does its own work after two errors, giving the third box.
        QTest::mouseClick(Widget(form->BitBtn1), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 3u);
        QCOMPARE(boxes.boxes[2].kind, MessageBoxKind::About);
    }

    // Runs the dialogs that BindQtDialogs() sets up, with the settings folder pointed at an empty
    // temporary one, and then looks for anything written there.
    void fileDialogLeavesNoSettingsBehind()
    {
        QTemporaryDir config;
        const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        MainWindow form;
        // Setting a handler returns the one it replaces. Both are kept here so that they can be
        // put back once BindQtDialogs() has been used.
        const MessageBoxHandler boxes = SetMessageBoxHandler({});
        const OpenDialogHandler dialogs = SetOpenDialogHandler({});
        BindQtDialogs();
        // Execute() blocks in the dialog's own event loop, so the closing has to be queued
        // beforehand; the timer fires once that loop runs. The check for null covers the case that
        // no modal dialog is up.
        QTimer::singleShot(0, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        const bool confirmed = form->OpenDialog1->Execute();
        SetMessageBoxHandler(boxes);
        SetOpenDialogHandler(dialogs);
        qputenv("XDG_CONFIG_HOME", previousConfig);

        // Closing the dialog without a choice counts as cancelling, so Execute() returns false.
        QVERIFY(!confirmed);
        QVERIFY2(QDir(config.path()).isEmpty(), qPrintable(QDir(config.path()).entryList().join(' ')));
    }

    // A QLabel treats an ampersand as a mnemonic mark only when it has a buddy, and plain text
    // format keeps the caption from being read as markup. The new text must fit in full on one
    // line: the width grows to at least the measured text while the height stays 13.
    void labelGrowsWithItsTextAndShowsAmpersands()
    {
        MainWindow form;
        const std::string text = "L&H CELP 4.8 kb/s, a name longer than the initial text";
        const int before = Widget(form->vdInfo)->width();
        form->vdInfo->setCaption(text);
        QCOMPARE(form->vdInfo->caption(), text);
        QCOMPARE(Widget(form->vdInfo)->textFormat(), Qt::PlainText);
        QVERIFY(!Widget(form->vdInfo)->buddy());
        QVERIFY(Widget(form->vdInfo)->width() > before);
        QVERIFY(Widget(form->vdInfo)->width() >= Widget(form->vdInfo)->fontMetrics().horizontalAdvance(QString::fromStdString(text)));
        QCOMPARE(Widget(form->vdInfo)->height(), 13);
    }

private:
    // Handed to SetCodecBackend() by address, so it is a member, which outlives the window local
    // to each test, and cleanup() withdraws it.
    FakeCodecBackend fake_;
};

// Supplies main() with the application object that widgets need and runs the private slots as
// tests. The moc file is included below because the Q_OBJECT class is defined in a source file,
// not in a header.
QTEST_MAIN(WindowTest)
#include "ui_window.moc"
