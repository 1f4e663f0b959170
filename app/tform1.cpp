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

TForm1* Form1 = nullptr;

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

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QString::fromUtf8(applicationTitle));
    setFont(WindowFont());
    move(211, 114);
    setFixedSize(593, 394);

    OpenDialog1 = std::make_unique<TOpenDialog>();
    OpenDialog1->Title = "Select an AVI file";
    OpenDialog1->Filter = "Fichiers AVI|*.avi";

    ImageList1 = new TImageList(16, 16, this);
    AddSupportPictures(*ImageList1);

    PC = Place(NewPageControl(this), 8, 8, 577, 377);

    PageAVI = new QWidget;
    PC->addTab(PageAVI, QStringLiteral("Multimedia Files"));
    Bevel1 = Bevel(PageAVI, 8, 296, 553, 49);
    Label1 = new TLabel(QStringLiteral("Video details"), 16, 304, 13, PageAVI);
    Label2 = new TLabel(QStringLiteral("Audio details "), 16, 328, 13, PageAVI);

    PageVideo = new QWidget;
    PC->addTab(PageVideo, QStringLiteral("VFW video codecs"));

    BitBtn1 = Place(new QPushButton(QIcon(HelpButtonPicture()), QStringLiteral("&About"), PageAVI), 360, 8, 75, 25);
    BitBtn2 = Place(new QPushButton(QIcon(CloseButtonPicture()), QStringLiteral("&Close"), PageAVI), 472, 8, 75, 25);
    ChScanDir = Place(new QCheckBox(QStringLiteral("Scan whole directory"), PageAVI), 96, 8, 201, 17);
    ChScanRec = Place(new QCheckBox(QStringLiteral("Scan directory recursively"), PageAVI), 96, 24, 209, 17);
    Button1 = Place(new QPushButton(QStringLiteral("Select"), PageAVI), 8, 8, 75, 25);

    LV = ListView(PageAVI, 8, 48, 553, 241, TSortType::stBoth, true,
                  {{"Filename", 260}, {"Video codec", 160}, {"Audio codec", 120}});
    LV->setSmallImages(ImageList1);
    LVvc = ListView(PageVideo, 8, 8, 553, 289, TSortType::stText, false,
                    {{"Id", 40}, {"Name", 200}, {"Version", 70}, {"Company (Filename)", 230}});

    PageAudio = new QWidget;
    PC->addTab(PageAudio, QStringLiteral("VFW audio codecs"));
    LVac = ListView(PageAudio, 8, 8, 529, 337, TSortType::stText, true,
                    {{"Id", 50}, {"Name", 200}, {"Version", 70}, {"Company", 200}});

    Bevel2 = Bevel(PageVideo, 8, 304, 529, 41);
    vdInfo = new TLabel(QStringLiteral("Driver info"), 16, 320, 13, PageVideo);

    PC->setCurrentWidget(PageAVI);

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, ChScanDir);
    setTabOrder(ChScanDir, ChScanRec);
    setTabOrder(ChScanRec, Button1);
    setTabOrder(Button1, LV);
    // Enter presses the focused button, as Space does.
    for (QPushButton* button : {Button1, BitBtn1, BitBtn2})
        button->setAutoDefault(true);
    // The keyboard starts on the page control, its focus marker shown.
    PC->setFocus();
    UseClassicFocus(this);

    // Bound last, so that building the pages raises no page change.
    connect(PC, &QTabWidget::currentChanged, this, [this] { RunHandler([this] { PCChange(PC); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunHandler([this] { Button1Click(Button1); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { RunHandler([this] { BitBtn1Click(BitBtn1); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { RunHandler([this] { BitBtn2Click(BitBtn2); }); });
    connect(LV, &TListView::inserted, this,
            [this](TListItem* item) { RunHandler([&] { LVInsert(LV, item); }); });
    connect(LV, &TListView::changed, this,
            [this](TListItem* item, TItemChange change) { RunHandler([&] { LVChange(LV, item, change); }); });
    connect(LVvc, &TListView::inserted, this,
            [this](TListItem* item) { RunHandler([&] { LVvcInsert(LVvc, item); }); });
    connect(LVvc, &TListView::changed, this,
            [this](TListItem* item, TItemChange change) { RunHandler([&] { LVvcChange(LVvc, item, change); }); });
    connect(LVac, &TListView::inserted, this,
            [this](TListItem* item) { RunHandler([&] { LVacInsert(LVac, item); }); });
    // Files and folders dropped onto the file list (its rows or its header);
    // the codec pages take no drop.
    const auto selectDropped = [this](const std::vector<std::string>& paths) { OpenPaths(paths); };
    AcceptFileDrops(LV, selectDropped);
    AcceptFileDrops(LV->viewport(), selectDropped);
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
