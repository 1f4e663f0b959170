#include "tform1.h"

#include "codec_backend.h"
#include "message_box.h"
#include "package_look_up.h"
#include "select.h"

#include <exception>
#include <utility>
#include <vector>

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

using Columns = std::vector<std::pair<const char*, int>>;

TListView* ListView(TWinControl& page, int left, int top, int width, int height, TSortType sort,
                    bool columnClick, const Columns& columns)
{
    auto* list = new TListView(page, left, top, width, height);
    for (const auto& [caption, columnWidth] : columns)
        list->addColumn(caption, columnWidth);
    list->setSortType(sort);
    list->setColumnClick(columnClick);
    return list;
}

// A system of several codec views (64-bit Windows) lists the codecs of
// each; a narrow column after the id names the programs whose view has the
// row ("32-bit", "both").
Columns WithPrograms(Columns columns)
{
    if (CodecViewNames().size() > 1)
        columns.insert(columns.begin() + 1, {"Programs", 60});
    return columns;
}

// The components that are not controls: the open dialog and the pictures.
void CreateComponents(TForm1& f)
{
    f.OpenDialog1 = std::make_unique<TOpenDialog>();
    f.OpenDialog1->Title = "Select an AVI file";
    f.OpenDialog1->Filter = "Fichiers AVI|*.avi";

    f.ImageList1 = std::make_unique<TImageList>(16, 16);
    AddSupportPictures(*f.ImageList1);
}

// The page control and its three pages with their controls, in the order the
// controls stack.
void CreatePages(TForm1& f)
{
    f.PC = new TPageControl(f, 8, 8, 577, 377);

    f.PageAVI = new TTabSheet(*f.PC, "Multimedia Files");
    f.Bevel1 = new TBevel(*f.PageAVI, 8, 296, 553, 49);
    f.Label1 = new TLabel(*f.PageAVI, "Video details", 16, 304, 13);
    f.Label2 = new TLabel(*f.PageAVI, "Audio details ", 16, 328, 13);

    f.PageVideo = new TTabSheet(*f.PC, "VFW video codecs");

    f.BitBtn1 = new TBitBtn(*f.PageAVI, TBitBtnKind::bkHelp, "&About", 360, 8, 75, 25);
    f.BitBtn2 = new TBitBtn(*f.PageAVI, TBitBtnKind::bkClose, "&Close", 472, 8, 75, 25);
    f.ChScanDir = new TCheckBox(*f.PageAVI, "Scan whole directory", 96, 8, 201, 17);
    f.ChScanRec = new TCheckBox(*f.PageAVI, "Scan directory recursively", 96, 24, 209, 17);
    f.Button1 = new TButton(*f.PageAVI, "Select", 8, 8, 75, 25);

    f.LV = ListView(*f.PageAVI, 8, 48, 553, 241, TSortType::stBoth, true,
                    {{"Filename", 260}, {"Video codec", 160}, {"Audio codec", 120}});
    f.LV->setSmallImages(f.ImageList1.get());
    f.LVvc = ListView(*f.PageVideo, 8, 8, 553, 289, TSortType::stText, false,
                      WithPrograms({{"Id", 40}, {"Name", 200}, {"Version", 70}, {"Company (Filename)", 230}}));

    f.PageAudio = new TTabSheet(*f.PC, "VFW audio codecs");
    f.LVac = ListView(*f.PageAudio, 8, 8, 529, 337, TSortType::stText, true,
                      WithPrograms({{"Id", 50}, {"Name", 200}, {"Version", 70}, {"Company", 200}}));

    f.Bevel2 = new TBevel(*f.PageVideo, 8, 304, 529, 41);
    f.vdInfo = new TLabel(*f.PageVideo, "Driver info", 16, 320, 13);

    f.PC->setActivePage(f.PageAVI);
}

// The order Tab follows, and where the keyboard starts: on the page control.
void SetKeyboardOrder(TForm1& f)
{
    SetTabOrder({f.BitBtn1, f.BitBtn2, f.ChScanDir, f.ChScanRec, f.Button1, f.LV});
    f.PC->setFocus();
}

// Each control's events to its handler, through the error box.
void BindHandlers(TForm1& f)
{
    f.PC->OnChange = [&f] { RunHandler([&f] { f.PCChange(f.PC); }); };
    f.Button1->OnClick = [&f] { RunHandler([&f] { f.Button1Click(f.Button1); }); };
    f.BitBtn1->OnClick = [&f] { RunHandler([&f] { f.BitBtn1Click(f.BitBtn1); }); };
    f.BitBtn2->OnClick = [&f] { RunHandler([&f] { f.BitBtn2Click(f.BitBtn2); }); };
    f.LV->OnInsert = [&f](TListView* list, TListItem* item) { RunHandler([&] { f.LVInsert(list, item); }); };
    f.LV->OnChange = [&f](TListView* list, TListItem* item, TItemChange change) {
        RunHandler([&] { f.LVChange(list, item, change); });
    };
    f.LVvc->OnInsert = [&f](TListView* list, TListItem* item) { RunHandler([&] { f.LVvcInsert(list, item); }); };
    f.LVvc->OnChange = [&f](TListView* list, TListItem* item, TItemChange change) {
        RunHandler([&] { f.LVvcChange(list, item, change); });
    };
    f.LVac->OnInsert = [&f](TListView* list, TListItem* item) { RunHandler([&] { f.LVacInsert(list, item); }); };
    // Files and folders dropped onto the file list; the codec pages take no drop.
    // None while a selection runs: it would be thrown away.
    f.acceptFileDrops(
        *f.LV, [&f](const std::vector<std::string>& paths) { f.OpenPaths(paths); }, [] { return !SelectionRunning(); });
}

} // namespace

TForm1::TForm1() : TForm(applicationTitle, 211, 114, 593, 394), packageLookUp(std::make_unique<PackageLookUp>(*this))
{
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
    PC->OnChange = nullptr;
    for (TListView* list : {LV, LVvc, LVac}) {
        list->OnInsert = nullptr;
        list->OnChange = nullptr;
    }
    LV->setSmallImages(nullptr); // ImageList1 goes before the list
    RunHandler([this] { FormDestroy(this); });
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormDestroy(TObject* /*Sender*/)
{
}

void TForm1::BitBtn1Click(TObject* /*Sender*/)
{
    ShowMessageBox(MessageBoxKind::About,
                   "Kinotell 0.7, by Aurele Kestrin\nJuly 9, 2002\naurele.kestrin@kinotell.example");
}

void TForm1::BitBtn2Click(TObject* /*Sender*/)
{
    close();
}

void TForm1::OpenPaths(const std::vector<std::string>& paths)
{
    RunHandler([&] { SelectPaths(paths); });
}
