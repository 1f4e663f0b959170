// Paths handed to the window, from its command line or dropped onto the file
// list, against the selection each stands for: the same rows, icons, message
// boxes and details lines.

#include "command_line.h"
#include "riff_builder.h"
#include "ui_test_helpers.h"

#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string P(const fs::path& path)
{
    return path.string();
}

// A folder with a file that lists cleanly, one that gets a box, a file the
// pattern leaves out and a subfolder with files of its own.
struct Folder {
    riff::TempDir tmp;
    std::string dir = P(tmp.path() / "films");
    std::string good = P(tmp.write("films/good.avi", riff::typicalAvi("XVID", 0x0055)));
    std::string broken = P(tmp.write("films/broken.AVI", riff::aviFile({riff::videoStreamList(riff::videoHeader("CVID")),
                                                                         riff::videoStreamList(riff::videoHeader("CVID"))})));
    std::string notAvi = P(tmp.write("films/notes.txt", riff::typicalAvi()));
    std::string deeper = P(tmp.write("films/sub/deeper.avi", riff::typicalAvi("DIVX", 0x0161)));
    std::string missing = P(tmp.path() / "films" / "gone.avi");
};

// What the user sees after a selection: each row with its icon and details
// lines, and the boxes shown on the way.
struct Outcome {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> boxes;

    bool operator==(const Outcome&) const = default;
};

char* toString(const Outcome& outcome)
{
    std::string text = "boxes:";
    for (const auto& box : outcome.boxes)
        text += " [" + box + "]";
    for (const auto& row : outcome.rows) {
        text += "\nrow:";
        for (const auto& cell : row)
            text += " [" + cell + "]";
    }
    return qstrdup(text.c_str());
}

Outcome Seen(TForm1& form, const BoxRecorder& boxes)
{
    Outcome outcome{{}, boxes.texts()};
    for (int i = 0; i < form.LV->count(); ++i) {
        TListItem* item = form.LV->item(i);
        item->setSelected(true);
        std::vector<std::string> row = Row(*form.LV, i);
        row.push_back(std::to_string(item->imageIndex()));
        row.push_back(Widget(form.Label1)->text().toStdString());
        row.push_back(Widget(form.Label2)->text().toStdString());
        outcome.rows.push_back(std::move(row));
    }
    return outcome;
}

// "Select" pressed once per path, with the check boxes as given; the boxes
// and rows of all of them together (several files cannot be chosen at once
// in the dialog: each pressing empties the list, so the rows are gathered).
Outcome Selected(const std::vector<std::string>& paths, bool scanDirectory, bool recursive)
{
    Outcome all;
    for (const std::string& path : paths) {
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, path, scanDirectory, recursive);
        const Outcome one = Seen(*form, boxes);
        all.rows.insert(all.rows.end(), one.rows.begin(), one.rows.end());
        all.boxes.insert(all.boxes.end(), one.boxes.begin(), one.boxes.end());
    }
    std::sort(all.rows.begin(), all.rows.end()); // the list's order for these names
    return all;
}

Outcome Started(const std::vector<std::string>& args)
{
    std::vector<std::string> argvText{"kinotell"};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText)
        argv.push_back(arg.data());
    const WindowCommandLine line = ParseWindowCommandLine(static_cast<int>(argv.size()), argv.data());
    if (line.outcome != WindowCommandLine::Outcome::Run)
        return {{}, {"not run: " + line.error}};
    MainWindow form;
    BoxRecorder boxes;
    form->OpenPaths(line.paths);
    return Seen(*form, boxes);
}

QMimeData* Urls(const std::vector<std::string>& paths)
{
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// What the last taken drop was taken as: a copy, never a move, which would
// let the file manager delete the files.
Qt::DropAction lastDropAction = Qt::IgnoreAction;

// A drag over target and a drop there, as a file manager makes it (Shift
// held: a move proposed where one is offered); whether the drag was taken.
bool Drop(QWidget* target, QMimeData* data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(target, &enter);
    lastDropAction = Qt::IgnoreAction;
    if (enter.isAccepted()) {
        QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &drop);
        if (drop.isAccepted() && enter.dropAction() == drop.dropAction())
            lastDropAction = drop.dropAction();
    }
    delete data;
    return enter.isAccepted();
}

} // namespace

class OpenPathsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        fake_ = XvidAndMp3Codecs();
        SetCodecBackend(&fake_);
    }

    void cleanup()
    {
        SetCodecBackend(nullptr);
        VerifyNoWindowLeftShown();
    }

    void startArgumentsAreTheSelectionTheyName()
    {
        Folder f;
        const std::string otherBroken =
            P(f.tmp.write("elsewhere/a.avi", riff::aviFile({riff::videoStreamList(riff::videoHeader("XVID")),
                                                           riff::videoStreamList(riff::videoHeader("XVID"))})));

        // A file: alone, though its folder has others.
        QCOMPARE(Started({f.good}), Selected({f.good}, false, false));
        QCOMPARE(Started({f.good}).rows.size(), 1u);
        // A folder: its *.avi files, as "Scan whole directory" of a file in
        // it, the subfolder left out; with or without the separator.
        const Outcome folder = Selected({f.good}, true, false);
        QCOMPARE(folder.rows.size(), 2u);
        QCOMPARE(folder.boxes.size(), 1u);
        QCOMPARE(Started({f.dir}), folder);
        QCOMPARE(Started({f.dir + "/"}), folder);
        // Several files: their boxes in the order given, their rows in the
        // list's order.
        const Outcome several = Started({otherBroken, f.good, f.broken});
        QCOMPARE(several, Selected({otherBroken, f.good, f.broken}, false, false));
        QCOMPARE(several.boxes.size(), 2u);
        QVERIFY(several.boxes[0].find(otherBroken) != std::string::npos);
        QVERIFY(several.boxes[1].find(f.broken) != std::string::npos);
        // A path that is not there: the box and the row a typed name gets.
        const Outcome missing = Started({f.missing});
        QCOMPARE(missing, Selected({f.missing}, false, false));
        QCOMPARE(missing.boxes.size(), 1u);
        QVERIFY(missing.boxes[0].starts_with("Opening error -1 for " + f.missing + " : "));
        // A relative path is taken from the current folder, and shown whole
        // as the dialog gives it; "--" lets a name begin with '-'.
        const fs::path previous = fs::current_path();
        fs::current_path(f.tmp.path());
        const std::string dashed = P(f.tmp.write("-dash.avi", riff::typicalAvi()));
        const Outcome relative = Started({"films/../films/good.avi"});
        const Outcome afterDashes = Started({"--", "-dash.avi"});
        fs::current_path(previous);
        QCOMPARE(relative, Selected({f.good}, false, false));
        QCOMPARE(afterDashes, Selected({dashed}, false, false));
        QCOMPARE(Started({"-dash.avi"}).boxes, std::vector<std::string>{"not run: unknown option '-dash.avi'"});
        // "/?" asks for the help, as on Windows, unless after "--".
        const auto outcome = [](std::vector<std::string> args) {
            args.insert(args.begin(), "kinotell");
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            return ParseWindowCommandLine(static_cast<int>(argv.size()), argv.data()).outcome;
        };
        QCOMPARE(outcome({f.good, "/?"}), WindowCommandLine::Outcome::Help);
        QCOMPARE(outcome({"--", "/?"}), WindowCommandLine::Outcome::Run);

        // An empty name: the box and the row a typed one gets, not silence.
        const Outcome empty = Started({""});
        QCOMPARE(empty, Selected({""}, false, false));
        QCOMPARE(empty.boxes.size(), 1u);
    }

    // ".." after a link is the parent of where the link leads, as the kernel,
    // the shell and kinotell-report take it, never the name before it cut
    // off as text: for a file and for a folder.
    void dotDotAfterALinkIsTheParentOfItsTarget()
    {
        riff::TempDir tmp;
        const std::string real = P(tmp.write("real/target.avi", riff::typicalAvi("XVID", 0x0055)));
        tmp.write("real/sub/inside.avi", riff::typicalAvi());
        const std::string decoy = P(tmp.write("args/target.avi", riff::typicalAvi("DIVX", 0x0161)));
        fs::create_symlink(tmp.path() / "real" / "sub", tmp.path() / "args" / "link");

        const Outcome file = Started({P(tmp.path() / "args/link/../target.avi")});
        QCOMPARE(file, Selected({real}, false, false));
        QVERIFY(file != Selected({decoy}, false, false));
        const Outcome folder = Started({P(tmp.path() / "args/link/..")});
        QCOMPARE(folder, Selected({real}, true, false));
        QCOMPARE(Started({P(tmp.path() / "args/link/../")}), folder);
        // Relative, from the current folder.
        const fs::path previous = fs::current_path();
        fs::current_path(tmp.path());
        const Outcome relative = Started({"args/link/../target.avi"});
        fs::current_path(previous);
        QCOMPARE(relative, file);
    }

    // A folder named that cannot be listed gets the box of a path that
    // cannot be opened.
    void aFolderThatCannotBeListedGetsABox()
    {
        riff::TempDir tmp;
        tmp.write("locked/inside.avi", riff::typicalAvi());
        const std::string locked = P(tmp.path() / "locked");
        fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        fs::permissions(locked, fs::perms::owner_all);
        // Root lists any folder: look as another user does.
        const bool root = geteuid() == 0;
        QVERIFY(!root || seteuid(65534) == 0);
        const Outcome seen = Started({locked});
        const Outcome withSeparator = Started({locked + "/"});
        QVERIFY(!root || seteuid(0) == 0);
        QCOMPARE(seen.boxes, std::vector<std::string>{"Opening error -1 for " + locked + " : Error on opening"});
        QVERIFY(seen.rows.empty());
        QCOMPARE(withSeparator, seen);
    }

    void dropIsASelectionOfTheDroppedItems_data()
    {
        QTest::addColumn<bool>("scanDirectory");
        QTest::addColumn<bool>("recursive");
        QTest::newRow("boxes unchecked") << false << false;
        QTest::newRow("whole directory") << true << false;
        QTest::newRow("recursive only") << false << true;
        QTest::newRow("both checked") << true << true;
    }

    void dropIsASelectionOfTheDroppedItems()
    {
        QFETCH(bool, scanDirectory);
        QFETCH(bool, recursive);
        Folder f;
        const std::string before = P(f.tmp.write("before.avi", riff::typicalAvi()));

        const auto dropped = [&](const std::vector<std::string>& paths, QWidget* (*target)(TForm1&)) {
            MainWindow form;
            form->show();
            BoxRecorder boxes;
            ScriptedOpenDialog dialog;
            PressSelect(*form, dialog, before, scanDirectory, recursive);
            boxes.boxes.clear();
            const bool taken = Drop(target(*form), Urls(paths)) && lastDropAction == Qt::CopyAction;
            const Outcome seen = Seen(*form, boxes);
            Widget(&*form)->hide();
            return taken ? seen : Outcome{{}, {"drag refused"}};
        };
        const auto rows = [](TForm1& form) -> QWidget* { return Widget(form.LV)->viewport(); };
        const auto header = [](TForm1& form) -> QWidget* { return Widget(form.LV)->header(); };

        // A folder: scanned whole, into its subfolders when "Scan directory
        // recursively" is checked; the earlier rows gone.
        const Outcome folder = dropped({f.dir}, rows);
        QCOMPARE(folder, Selected({f.good}, true, recursive));
        QCOMPARE(folder.rows.size(), recursive ? 3u : 2u);
        QCOMPARE(dropped({f.dir}, header), folder);
        // Files: each alone, whatever "Scan whole directory" says.
        QCOMPARE(dropped({f.broken, f.good}, rows), Selected({f.broken, f.good}, false, false));
    }

    // A drag onto the list while a selection runs is refused, as on the
    // codec pages: the drop would be thrown away.
    void dragDuringASelectionIsRefused()
    {
        Folder f;
        MainWindow form;
        form->show();
        BoxRecorder boxes;
        std::vector<bool> takenDuring;
        boxes.onBox = [&](const MessageBoxRequest&) {
            takenDuring.push_back(Drop(Widget(form->LV)->viewport(), Urls({f.good})));
        };
        form->OpenPaths({f.broken, f.good});
        QCOMPARE(takenDuring, std::vector<bool>{false});
        boxes.onBox = nullptr;
        QCOMPARE(Seen(*form, boxes).rows.size(), 2u);
        // Once it has ended, a drop is taken again.
        QVERIFY(Drop(Widget(form->LV)->viewport(), Urls({f.good})));
        QCOMPARE(Seen(*form, boxes).rows.size(), 1u);
        Widget(&*form)->hide();
    }

    void dragWithoutLocalFilesIsRefused()
    {
        MainWindow form;
        form->show();
        auto* data = new QMimeData;
        data->setUrls({QUrl(QStringLiteral("https://example.org/film.avi"))});
        QVERIFY(!Drop(Widget(form->LV)->viewport(), data));
        auto* text = new QMimeData;
        text->setText(QStringLiteral("/tmp"));
        QVERIFY(!Drop(Widget(form->LV)->viewport(), text));
        // A drag that offers only a move is refused: the files stay where they are.
        QVERIFY(!Drop(Widget(form->LV)->viewport(), Urls({QDir::tempPath().toStdString()}), Qt::MoveAction));
        Widget(&*form)->hide();
    }

    void dropOnACodecPageChangesNothing()
    {
        Folder f;
        MainWindow form;
        form->show();
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, f.good);
        const Outcome before = Seen(*form, boxes);
        for (TTabSheet* page : {form->PageVideo, form->PageAudio}) {
            form->PC->setActivePage(page);
            for (QWidget* target : {Widget(page), static_cast<QWidget*>(Widget(form->LVvc)->viewport()),
                                    static_cast<QWidget*>(Widget(form->LVac)->viewport())})
                QVERIFY(!Drop(target, Urls({f.dir})));
        }
        form->PC->setActivePage(form->PageAVI);
        QCOMPARE(Seen(*form, boxes), before);
        Widget(&*form)->hide();
    }

private:
    FakeCodecBackend fake_;
};

QTEST_MAIN(OpenPathsTest)
#include "ui_open_paths.moc"
