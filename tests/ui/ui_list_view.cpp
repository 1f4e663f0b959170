// The list view stand-in on its own: events, sorting, ownership, editing.

#include "collation.h"
#include "controls_qt.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>

#include <cstring>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A snapshot taken inside the handler, because the caption, count and selection may be different
// by the time the test looks. The item pointer is not owned and serves for comparison only once
// its row has been deleted.
struct Event {
    std::string kind; // "insert" or "change"
    TListItem* item;
    TItemChange change;
    std::string caption; // the row's caption when the event came
    int count;           // rows listed when the event came
    bool anySelected;
};

// Records the list's events in the order they come by taking over its OnInsert and OnChange
// handlers. Tests create it after their preparing calls, so that only the step under test is
// logged. The handlers capture this, so a log must not be copied or moved.
class EventLog {
public:
    explicit EventLog(TListView& list) : list_(list)
    {
        // An insert has no kind of change; ctText only fills the field and means nothing for these
        // events.
        list.OnInsert = [this](TListView*, TListItem* item) {
            events.push_back({"insert", item, TItemChange::ctText, item->caption(), list_.count(), list_.selected() != nullptr});
        };
        list.OnChange = [this](TListView*, TListItem* item, TItemChange change) {
            events.push_back({"change", item, change, item->caption(), list_.count(), list_.selected() != nullptr});
        };
    }
    std::vector<Event> events;

private:
    TListView& list_;
};

// A list filling a form of its own; the form destroys it.
struct ListOnForm {
    // Declared before list, because members are initialised in this order and the list's
    // constructor needs the form.
    TForm form{"List", 0, 0, 300, 200};
    TListView& list = *new TListView(form, 0, 0, 300, 200);

    // Needed by the tests that open an editor or click with the mouse. Returns false if the window
    // is not exposed before Qt's timeout, so callers check it with QVERIFY.
    bool showAndWait()
    {
        form.show();
        return QTest::qWaitForWindowExposed(Widget(&form));
    }
};

// Reads the rows from top to bottom as raw bytes, so names that are not UTF-8 compare exactly.
std::vector<std::string> Captions(const TListView& list)
{
    std::vector<std::string> result;
    for (int i = 0; i < list.count(); ++i)
        result.push_back(list.item(i)->caption());
    return result;
}

// The row is listed with an empty caption first and gets its text in a second step; in a sorted
// list that second step moves it. Callers therefore keep the returned pointer and not an index.
TListItem* AddRow(TListView& list, const std::string& caption)
{
    TListItem* item = list.addItem();
    item->setCaption(caption);
    return item;
}

// Data whose release is counted.
struct Tracked {
    int* releases;
};
// The deleter adds to the counter before the delete, since the counter's address is stored in the
// object itself. A count of 1 thus means one release of one object.
struct ReleaseTracked {
    void operator()(Tracked* t) const
    {
        ++*t->releases;
        delete t;
    }
};
std::unique_ptr<Tracked, ReleaseTracked> TrackedData(int& releases)
{
    return std::unique_ptr<Tracked, ReleaseTracked>(new Tracked{&releases});
}

} // namespace

class ListViewTest : public QObject {
    Q_OBJECT

private slots:
    void collationPutsSmallLetterBeforeCapitalAndBothBeforeNextLetter()
    {
        // Together the checks give a < A < b < B. Plain byte order would put both capitals first,
        // so it would fail here.
        QVERIFY(lstrcmpA("a.avi", "A.avi") < 0);
        QVERIFY(lstrcmpA("A.avi", "b.avi") < 0);
        QVERIFY(lstrcmpA("b.avi", "B.avi") < 0);
        QVERIFY(lstrcmpA("B.avi", "B.avi") == 0);
        // A null pointer counts as an empty string.
        QVERIFY(lstrcmpA(nullptr, "") == 0);
    }

    // Pairs of different paths that the collation alone finds equal: names
    // that are not UTF-8, a control character it ignores, and the composed
    // and decomposed spellings of one letter.
    void distinctPathsThatCollateAlikeHaveOneFixedPlace_data()
    {
        // In each pair the first path is also the smaller one by bytes: E8 before E9, 01 before
        // the dot (2E), and e (65) before C3.
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("latin-1") << QByteArray("/d/caf\xE8.avi") << QByteArray("/d/caf\xE9.avi");
        QTest::newRow("control") << QByteArray("/d/a\x01.avi") << QByteArray("/d/a.avi");
        QTest::newRow("nfd-nfc") << QByteArray("/d/e\xCC\x81.avi") << QByteArray("/d/\xC3\xA9.avi");
    }

    void distinctPathsThatCollateAlikeHaveOneFixedPlace()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        // Both directions are checked, because a comparison that returned 0 for the pair, or the
        // same sign both ways, would leave the rows' places to their order of arrival.
        QVERIFY(lstrcmpA(first.constData(), second.constData()) < 0);
        QVERIFY(lstrcmpA(second.constData(), first.constData()) > 0);
        QCOMPARE(lstrcmpA(first.constData(), QByteArray(first).constData()), 0);

        // Whatever order they come in, with a neighbour on each side.
        const std::vector<std::string> expected = {"/d/0.avi", first.toStdString(), second.toStdString(), "/d/z.avi"};
        // Each order fills a new list. The last two bring second in before first, so a sort that
        // merely kept equal rows as they arrived would end with the pair reversed.
        for (const auto& order : {std::vector<int>{0, 1, 2, 3}, std::vector<int>{3, 2, 1, 0}, std::vector<int>{2, 0, 3, 1}}) {
            ListOnForm shown;
            TListView& list = shown.list;
            list.addColumn("Filename", 100);
            list.setSortType(TSortType::stBoth);
            for (const int i : order)
                AddRow(list, expected[static_cast<std::size_t>(i)]);
            QCOMPARE(Captions(list), expected);
        }
    }

    void insertEventComesInsideTheAddBeforeTheCaption()
    {
        ListOnForm shown;
        TListView& list = shown.list;
        list.addColumn("Filename", 100);
        list.setSortType(TSortType::stBoth);
        AddRow(list, "b");
        EventLog log(list);

        // Only addItem, not AddRow, so that no caption change follows and the log holds the insert
        // event alone.
        TListItem* item = list.addItem();

        QCOMPARE(log.events.size(), 1u);
        QCOMPARE(log.events[0].kind, std::string("insert"));
        QCOMPARE(log.events[0].item, item);
        QCOMPARE(log.events[0].caption, std::string());
        QCOMPARE(log.events[0].count, 2); // the row is already listed, at the end
        // An empty caption sorts before "b", yet the row is still last: adding a row does not
        // place it, even with stBoth.
        QCOMPARE(item->index(), 1);
    }

    void sortTypeDecidesWhenRowsMove_data()
    {
        QTest::addColumn<int>("sortType");
        QTest::addColumn<QStringList>("afterCaptions");
        QTest::addColumn<QStringList>("afterDataOfEmptyRow");
        // With stNone rows stay as they arrived. With stText a caption change moves a row but
        // setting data does not, so the empty row stays at the end. With stBoth setting data
        // places the row too, and the empty caption goes to the top.
        QTest::newRow("none") << int(TSortType::stNone) << QStringList{"B.avi", "b.avi", "A.avi", "a.avi"}
                              << QStringList{"B.avi", "b.avi", "A.avi", "a.avi", ""};
        QTest::newRow("text") << int(TSortType::stText) << QStringList{"a.avi", "A.avi", "b.avi", "B.avi"}
                              << QStringList{"a.avi", "A.avi", "b.avi", "B.avi", ""};
        QTest::newRow("both") << int(TSortType::stBoth) << QStringList{"a.avi", "A.avi", "b.avi", "B.avi"}
                              << QStringList{"", "a.avi", "A.avi", "b.avi", "B.avi"};
    }

    void sortTypeDecidesWhenRowsMove()
    {
        QFETCH(int, sortType);
        QFETCH(QStringList, afterCaptions);
        QFETCH(QStringList, afterDataOfEmptyRow);
        ListOnForm shown;
        TListView& list = shown.list;
        list.addColumn("Filename", 100);
        list.setSortType(static_cast<TSortType>(sortType));
        for (const char* caption : {"B.avi", "b.avi", "A.avi", "a.avi"})
            AddRow(list, caption);
        QCOMPARE(toQt(Captions(list)), afterCaptions);

        int releases = 0;
        // The caption is never set, so setting the data is the only thing that could move this
        // row.
        list.addItem()->setData(TrackedData(releases));
        QCOMPARE(toQt(Captions(list)), afterDataOfEmptyRow);
    }

    void incrementalPlacementMatchesAFullSort()
    {
        ListOnForm shown;
        TListView& list = shown.list;
        list.addColumn("Filename", 100);
        list.setSortType(TSortType::stBoth);
        std::vector<std::string> captions;
        // A fixed seed gives the same captions on every run, so a failure can be repeated.
        QRandomGenerator random(4);
        const char letters[] = "aAbB._-0";
        for (int i = 0; i < 1500; ++i) {
            std::string caption = "/d/";
            // Three letters out of 8 make 512 different captions, so 1500 rows must contain
            // duplicates. The array also holds the closing null, which bounded(8) never picks as
            // it yields 0 to 7.
            for (int n = 0; n < 3; ++n)
                caption += letters[random.bounded(8)];
            captions.push_back(caption); // duplicates on purpose
            AddRow(list, caption);
        }
        std::stable_sort(captions.begin(), captions.end(),
                         [](const auto& a, const auto& b) { return lstrcmpA(a.c_str(), b.c_str()) < 0; });
        QCOMPARE(Captions(list), captions);
        // Rows were moved many times while being placed; each must still know its current
        // position.
        for (int i = 0; i < list.count(); ++i)
            QCOMPARE(list.item(i)->index(), i);
    }

    // Thousands of rows over many blocks, long captions sharing a long
    // folder, renamed over and over (so that most keys ever made are no
    // longer used) and deleted: after each step the rows stand as a plain
    // vector kept the same way says, a renamed row after those it equals.
    void renamesAndDeletionsKeepTheOrderOverManyRows()
    {
        ListOnForm shown;
        TListView& list = shown.list;
        list.addColumn("Filename", 100);
        list.setSortType(TSortType::stBoth);
        const auto less = [](const std::string& a, const std::string& b) { return lstrcmpA(a.c_str(), b.c_str()) < 0; };
        std::vector<std::string> expected;
        QRandomGenerator random(9);
        const auto caption = [&] {
            // Four letters out of 8 give 4096 endings, so the 5000 rows added below are certain to
            // include equal captions.
            std::string text = "/home/someone/Videos/holidays in the mountains/2026/";
            for (int n = 0; n < 4; ++n)
                text += "aAbB._-0"[random.bounded(8)];
            return text;
        };
        // The model of the list's rule: upper_bound finds the position behind all captions that
        // compare equal, and the text goes in there.
        const auto placeAfterEquals = [&](std::string text) {
            expected.insert(std::upper_bound(expected.begin(), expected.end(), text, less), text);
        };
        for (int i = 0; i < 5000; ++i) {
            std::string text = caption();
            AddRow(list, text);
            placeAfterEquals(text);
        }
        QCOMPARE(Captions(list), expected);

        for (int step = 0; step < 12000; ++step) {
            // Out of every 50 steps one renames the first row and one the last, and the others
            // pick at random. Steps 100 and 101, for instance, take rows 0 and 4999, so both ends
            // are reached for certain.
            const int row = step % 50 == 0 ? 0 : step % 50 == 1 ? list.count() - 1 : random.bounded(list.count());
            std::string text = caption();
            list.item(row)->setCaption(text);
            // The old entry goes first, while row still is its position; inserting before this
            // could shift it and erase the wrong one.
            expected.erase(expected.begin() + row);
            placeAfterEquals(text);
            // Comparing all 5000 rows is costly, so it is done at steps 0, 3000, 6000 and 9000,
            // and once more after the loop.
            if (step % 3000 == 0)
                QCOMPARE(Captions(list), expected);
        }
        QCOMPARE(Captions(list), expected);

        while (list.count() > 0) {
            const int row = random.bounded(list.count());
            list.deleteItem(row);
            expected.erase(expected.begin() + row);
            // True at 4000, 3000, 2000, 1000 and 0 rows, so the emptied list is compared as well.
            if (list.count() % 1000 == 0)
                QCOMPARE(Captions(list), expected);
        }
        // A list that was emptied row by row must still sort what is added afterwards.
        AddRow(list, "/b");
        AddRow(list, "/a");
        QCOMPARE(Captions(list), (std::vector<std::string>{"/a", "/b"}));
    }

    void selectingARowReportsTheDeselectedRowFirst()
    {
        ListOnForm shown;
        TListView& list = shown.list;
        list.addColumn("Filename", 100);
        list.setSortType(TSortType::stText);
        TListItem* a = AddRow(list, "a");
        TListItem* b = AddRow(list, "b");
        a->setSelected(true);
        // Created after a was selected, so the two events below both stem from selecting b: first
        // a losing the selection, then b gaining it.
        EventLog log(list);

        b->setSelected(true);

        QCOMPARE(log.events.size(), 2u);
        QCOMPARE(log.events[0].item, a);
        QCOMPARE(log.events[0].change, TItemChange::ctState);
        QCOMPARE(log.events[1].item, b);
        QCOMPARE(log.events[1].change, TItemChange::ctState);
        QCOMPARE(list.selected(), b);
    }

    void textAndImageChangesAreReportedAndSubItemsAreNot()
    {
        ListOnForm shown;
        TListView& list = shown.list;
        list.addColumn("Filename", 100);
        TListItem* item = list.addItem();
        EventLog log(list);
        // Raises no event, which is why three calls leave only two entries, and the first of them
        // belongs to setCaption.
        item->appendSubItem("x");
        item->setCaption("c");
        item->setImageIndex(2);
        QCOMPARE(log.events.size(), 2u);
        QCOMPARE(log.events[0].change, TItemChange::ctText);
        QCOMPARE(log.events[0].caption, std::string("c"));
        QCOMPARE(log.events[1].change, TItemChange::ctImage);
    }

    void deletingTheSelectedRowDeselectsItWhileStillListed()
    {
        ListOnForm shown;
        TListView& list = shown.list;
        list.addColumn("Filename", 100);
        int releases = 0;
        TListItem* a = AddRow(list, "a");
        a->setData(TrackedData(releases));
        AddRow(list, "b");
        a->setSelected(true);
        EventLog log(list);

        list.deleteItem(0);

        QCOMPARE(log.events.size(), 1u);
        QCOMPARE(log.events[0].change, TItemChange::ctState);
        // The event comes before the row is removed: both rows are still counted, but selected()
        // already returns null. A handler that looks up the selection therefore never gets the row
        // that is about to go.
        QCOMPARE(log.events[0].count, 2);
        QVERIFY(!log.events[0].anySelected);
        QCOMPARE(releases, 1);
        QCOMPARE(Captions(list), std::vector<std::string>{"b"});
        // The remaining row moves up from index 1 to 0.
        QCOMPARE(list.item(0)->index(), 0);
    }

    void rowsReleaseTheirDataExactlyOnce()
    {
        // Lives outside the block below, because the last three releases happen when the form and
        // its list are destroyed at the end of that block.
        int releases = 0;
        {
            ListOnForm shown;
            TListView& list = shown.list;
            list.addColumn("Filename", 100);
            list.setSortType(TSortType::stBoth);
            for (int i = 0; i < 5; ++i)
                AddRow(list, std::to_string(i))->setData(TrackedData(releases));
            list.item(0)->setData(TrackedData(releases)); // replaced data goes at once
            QCOMPARE(releases, 1);
            list.deleteItem(4);
            QCOMPARE(releases, 2);
            // Four rows are left after the deletion, each with its data, so the count goes from 2
            // to 6. The three rows added next bring the final count to 9.
            list.clear();
            QCOMPARE(releases, 6);
            QCOMPARE(list.count(), 0);
            for (int i = 0; i < 3; ++i)
                AddRow(list, std::to_string(i))->setData(TrackedData(releases));
        }
        QCOMPARE(releases, 9); // the rest go with the list
    }

    void confirmedEditBecomesTheCaptionAndMovesTheRow()
    {
        ListOnForm shown;
        TListView& list = shown.list;
        list.addColumn("Filename", 100);
        list.addColumn("Codec", 60);
        list.setSortType(TSortType::stBoth);
        QVERIFY(shown.showAndWait());
        int releases = 0;
        AddRow(list, "/m/a.avi");
        AddRow(list, "/m/b.avi");
        TListItem* c = AddRow(list, "/m/c.avi");
        c->appendSubItem("XviD");
        c->setData(TrackedData(releases));
        c->setImageIndex(1);
        // Kept as a bare address, to check later that the row still has the very same object and
        // not a replacement.
        void* data = c->data();
        c->setSelected(true);
        EventLog log(list);

        list.editCaption(c);
        // The editor is an ordinary line edit that exists as a child of the view only while a
        // caption is being edited.
        auto* editor = Widget(&list)->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText("/m/0.avi");
        QTest::keyClick(editor, Qt::Key_Return);

        // The delegate commits from a queued call.
        QTRY_COMPARE(Captions(list), (std::vector<std::string>{"/m/0.avi", "/m/a.avi", "/m/b.avi"}));
        // The row has moved from last to first as the same TListItem, and its sub-items, data,
        // picture and selection must have come along. A move made by deleting and adding again
        // would fail here or release the data.
        QCOMPARE(list.item(0), c);
        QCOMPARE(c->subItems(), std::vector<std::string>{"XviD"});
        QCOMPARE(c->data(), data);
        QCOMPARE(c->imageIndex(), 1);
        QCOMPARE(releases, 0);
        QVERIFY(c->isSelected());
        QVERIFY(!log.events.empty());
        // The new caption is reported before any other change that the edit brings about.
        QCOMPARE(log.events[0].change, TItemChange::ctText);
    }

    void editConfirmedUnchangedKeepsACaptionThatIsNotUtf8()
    {
        ListOnForm shown;
        TListView& list = shown.list;
        list.addColumn("Filename", 100);
        list.setSortType(TSortType::stBoth);
        QVERIFY(shown.showAndWait());
        // The single byte E9 is not valid UTF-8, so it is lost in a conversion to QString and
        // back. Writing the editor's text into the row would change the name even though the user
        // typed nothing.
        const std::string latin1Name = "/m/caf\xE9.avi";
        TListItem* row = AddRow(list, latin1Name);
        EventLog log(list);

        list.editCaption(row);
        // QPointer turns null when the editor is destroyed, which is the sign the test waits for
        // below.
        QPointer<QLineEdit> editor = Widget(&list)->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);

        QTRY_VERIFY(!editor); // committed, closed and gone
        QCOMPARE(row->caption(), latin1Name);
        for (const Event& event : log.events)
            QVERIFY(event.change != TItemChange::ctText); // the edited row gains the focus, nothing more
    }

    void headerClicksLeaveTheOrder()
    {
        ListOnForm shown;
        TListView& list = shown.list;
        list.addColumn("Filename", 100);
        list.addColumn("Codec", 60);
        list.setSortType(TSortType::stText);
        list.setColumnClick(true);
        QVERIFY(shown.showAndWait());
        // The sub-items run against the captions: by caption the rows are a, b, c, while an
        // ascending sort by codec would put a last.
        for (const char* caption : {"b", "c", "a"})
            AddRow(list, caption)->appendSubItem(caption == std::string("a") ? "z" : "y");
        const auto before = Captions(list);
        QVERIFY(Widget(&list)->header()->sectionsClickable());
        // Each header is clicked twice, as a second click is what usually reverses the order in a
        // sortable view. The point lies 5 pixels inside the section, so the click lands on the
        // intended column.
        for (int section = 0; section < 2; ++section)
            for (int click = 0; click < 2; ++click)
                QTest::mouseClick(Widget(&list)->header()->viewport(), Qt::LeftButton, {},
                                  QPoint(Widget(&list)->header()->sectionViewportPosition(section) + 5, 5));
        QCOMPARE(Captions(list), before);

        list.setColumnClick(false);
        QVERIFY(!Widget(&list)->header()->sectionsClickable());
    }

private:
    // Lets QCOMPARE work against the QStringList columns of the data table. It reads the text as
    // UTF-8, so it suits the ASCII captions used there but not the Latin-1 names of other tests.
    static QStringList toQt(const std::vector<std::string>& texts)
    {
        QStringList result;
        for (const auto& text : texts)
            result << QString::fromStdString(text);
        return result;
    }
};

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(ListViewTest)
#include "ui_list_view.moc"
