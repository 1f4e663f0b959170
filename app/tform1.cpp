#include "tform1.h"

#include "file_drop.h"
#include "focus_style.h"
#include "images.h"
#include "message_box.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QTabWidget>

#include <exception>

namespace {

// An exception that escapes a handler is shown in the error box, and the
// window goes on with the next event.
template <class Handler>
void RunHandler(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowMessageBox(MessageBoxKind::Error, e.what());
    } catch (...) {
        ShowMessageBox(MessageBoxKind::Error, "Unknown exception");
    }
}

// Wine's free re-creation of "MS Sans Serif" (Debian's fonts-wine) has the
// original's metrics, so the layout's texts keep their stored sizes; font
// configuration does not list it, so it is loaded by its path.
constexpr const char* freeMsSansSerif = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// "MS Sans Serif": the machine's own where it has one, else Wine's face, else
// a face with Arial's metrics, within a few pixels of the stored sizes
// (DejaVu Sans, the usual default, runs 15 % wider and cuts the details lines).
QFont WindowFont()
{
    const QString family = QStringLiteral("MS Sans Serif");
    static const bool loaded = QFontDatabase::hasFamily(family)
        || QFontDatabase::addApplicationFont(QString::fromUtf8(freeMsSansSerif)) >= 0;
    if (!loaded && QFont::substitutes(family).isEmpty())
        QFont::insertSubstitutions(family, {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    QFont font;
    font.setFamily(family);
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

template <class Control>
Control* Place(Control* control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    return control;
}

QFrame* Bevel(QWidget* page, int left, int top, int width, int height)
{
    auto* bevel = Place(new QFrame(page), left, top, width, height);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel->setFocusPolicy(Qt::NoFocus);
    return bevel;
}

TListView* ListView(QWidget* page, int left, int top, int width, int height, TSortType sort,
                    bool columnClick, std::initializer_list<std::pair<const char*, int>> columns)
{
    auto* list = Place(new TListView(page), left, top, width, height);
    for (const auto& [caption, columnWidth] : columns)
        list->addColumn(QString::fromUtf8(caption), columnWidth);
    list->setSortType(sort);
    list->setColumnClick(columnClick);
    return list;
}

// The components that are not controls: the open dialog and the pictures.
void CreateComponents(TForm1& f)
{
    f.OpenDialog1 = std::make_unique<TOpenDialog>();
    f.OpenDialog1->Title = "Select an AVI file";
    f.OpenDialog1->Filter = "Fichiers AVI|*.avi";

    f.ImageList1 = new TImageList(16, 16, &f);
    AddSupportPictures(*f.ImageList1);
}

// The page control and its three pages with their controls, in the order the
// controls stack.
void CreatePages(TForm1& f)
{
    f.PC = Place(NewPageControl(&f), 8, 8, 577, 377);

    f.PageAVI = new QWidget;
    f.PC->addTab(f.PageAVI, QStringLiteral("Multimedia Files"));
    f.Bevel1 = Bevel(f.PageAVI, 8, 296, 553, 49);
    f.Label1 = new TLabel(QStringLiteral("Video details"), 16, 304, 13, f.PageAVI);
    f.Label2 = new TLabel(QStringLiteral("Audio details "), 16, 328, 13, f.PageAVI);

    f.PageVideo = new QWidget;
    f.PC->addTab(f.PageVideo, QStringLiteral("VFW video codecs"));

    f.BitBtn1 = Place(new QPushButton(QIcon(HelpButtonPicture()), QStringLiteral("&About"), f.PageAVI),
                      360, 8, 75, 25);
    f.BitBtn2 = Place(new QPushButton(QIcon(CloseButtonPicture()), QStringLiteral("&Close"), f.PageAVI),
                      472, 8, 75, 25);
    f.ChScanDir = Place(new QCheckBox(QStringLiteral("Scan whole directory"), f.PageAVI), 96, 8, 201, 17);
    f.ChScanRec = Place(new QCheckBox(QStringLiteral("Scan directory recursively"), f.PageAVI), 96, 24, 209, 17);
    f.Button1 = Place(new QPushButton(QStringLiteral("Select"), f.PageAVI), 8, 8, 75, 25);

    f.LV = ListView(f.PageAVI, 8, 48, 553, 241, TSortType::stBoth, true,
                    {{"Filename", 260}, {"Video codec", 160}, {"Audio codec", 120}});
    f.LV->setSmallImages(f.ImageList1);
    f.LVvc = ListView(f.PageVideo, 8, 8, 553, 289, TSortType::stText, false,
                      {{"Id", 40}, {"Name", 200}, {"Version", 70}, {"Company (Filename)", 230}});

    f.PageAudio = new QWidget;
    f.PC->addTab(f.PageAudio, QStringLiteral("VFW audio codecs"));
    f.LVac = ListView(f.PageAudio, 8, 8, 529, 337, TSortType::stText, true,
                      {{"Id", 50}, {"Name", 200}, {"Version", 70}, {"Company", 200}});

    f.Bevel2 = Bevel(f.PageVideo, 8, 304, 529, 41);
    f.vdInfo = new TLabel(QStringLiteral("Driver info"), 16, 320, 13, f.PageVideo);

    f.PC->setCurrentWidget(f.PageAVI);
}

// The order Tab follows, the buttons Enter presses, and where the keyboard starts.
void SetKeyboardOrder(TForm1& f)
{
    QWidget::setTabOrder(f.BitBtn1, f.BitBtn2);
    QWidget::setTabOrder(f.BitBtn2, f.ChScanDir);
    QWidget::setTabOrder(f.ChScanDir, f.ChScanRec);
    QWidget::setTabOrder(f.ChScanRec, f.Button1);
    QWidget::setTabOrder(f.Button1, f.LV);
    // Enter presses the focused button, as Space does.
    for (QPushButton* button : {f.Button1, f.BitBtn1, f.BitBtn2})
        button->setAutoDefault(true);
    // The keyboard starts on the page control, its focus marker shown.
    f.PC->setFocus();
    UseClassicFocus(&f);
}

// Each control's events to its handler, through the error box.
void BindHandlers(TForm1& f)
{
    QObject::connect(f.PC, &QTabWidget::currentChanged, &f, [&f] { RunHandler([&f] { f.PCChange(f.PC); }); });
    QObject::connect(f.Button1, &QPushButton::clicked, &f,
                     [&f] { RunHandler([&f] { f.Button1Click(f.Button1); }); });
    QObject::connect(f.BitBtn1, &QPushButton::clicked, &f,
                     [&f] { RunHandler([&f] { f.BitBtn1Click(f.BitBtn1); }); });
    QObject::connect(f.BitBtn2, &QPushButton::clicked, &f,
                     [&f] { RunHandler([&f] { f.BitBtn2Click(f.BitBtn2); }); });
    QObject::connect(f.LV, &TListView::inserted, &f,
                     [&f](TListItem* item) { RunHandler([&] { f.LVInsert(f.LV, item); }); });
    QObject::connect(f.LV, &TListView::changed, &f,
                     [&f](TListItem* item, TItemChange change) {
                         RunHandler([&] { f.LVChange(f.LV, item, change); });
                     });
    QObject::connect(f.LVvc, &TListView::inserted, &f,
                     [&f](TListItem* item) { RunHandler([&] { f.LVvcInsert(f.LVvc, item); }); });
    QObject::connect(f.LVvc, &TListView::changed, &f,
                     [&f](TListItem* item, TItemChange change) {
                         RunHandler([&] { f.LVvcChange(f.LVvc, item, change); });
                     });
    QObject::connect(f.LVac, &TListView::inserted, &f,
                     [&f](TListItem* item) { RunHandler([&] { f.LVacInsert(f.LVac, item); }); });
    // Files and folders dropped onto the file list (its rows or its header);
    // the codec pages take no drop.
    const auto selectDropped = [&f](const std::vector<std::string>& paths) { f.OpenPaths(paths); };
    AcceptFileDrops(f.LV, selectDropped);
    AcceptFileDrops(f.LV->viewport(), selectDropped);
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QString::fromUtf8(applicationTitle));
    setFont(WindowFont());
    move(211, 114);
    setFixedSize(593, 394);

    CreateComponents(*this);
    CreatePages(*this);
    SetKeyboardOrder(*this);
    // Bound last, so that building the pages raises no page change.
    BindHandlers(*this);
}

TForm1::~TForm1()
{
    // The controls go after this body; what they report on the way out
    // reaches no handler.
    for (QObject* control : std::initializer_list<QObject*>{PC, LV, LVvc, LVac})
        control->disconnect(this);
    RunHandler([this] { FormDestroy(this); });
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormDestroy(QObject* /*Sender*/)
{
}

void TForm1::BitBtn1Click(QObject* /*Sender*/)
{
    ShowMessageBox(MessageBoxKind::About,
                   "Kinotell 0.7, by Aurele Kestrin\nJuly 9, 2002\naurele.kestrin@kinotell.example");
}

void TForm1::BitBtn2Click(QObject* /*Sender*/)
{
    close();
}

void TForm1::OpenPaths(const std::vector<std::string>& paths)
{
    RunHandler([&] { SelectPaths(paths); });
}
