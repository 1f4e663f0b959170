#pragma once
// The main window: a page control with the file list, the installed video
// codecs and the installed audio codecs. The handlers of its controls'
// events are defined beside their subsystems (filelist/page/, codecs/pages/);
// they see the controls through the toolkit-free classes of
// platform/controls, so the same handlers serve every system.

#include "bevel.h"
#include "button.h"
#include "check_box.h"
#include "form.h"
#include "image_list.h"
#include "label.h"
#include "list_view.h"
#include "open_dialog.h"
#include "page_control.h"

#include <memory>
#include <string>
#include <vector>

class PackageLookUp;

class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    std::unique_ptr<TOpenDialog> OpenDialog1;
    std::unique_ptr<TImageList> ImageList1;
    TPageControl* PC;
    TTabSheet* PageAVI;
    TBevel* Bevel1;
    TLabel* Label1;
    TLabel* Label2;
    TTabSheet* PageVideo;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;
    TCheckBox* ChScanDir;
    TCheckBox* ChScanRec;
    TButton* Button1;
    TListView* LV;
    TListView* LVvc;
    TTabSheet* PageAudio;
    TListView* LVac;
    TBevel* Bevel2;
    TLabel* vdInfo;

    // app/tform1.cpp
    void FormDestroy(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    // Paths handed to the window, from its command line or dropped onto the
    // file list: SelectPaths, with an escaping exception shown as a box.
    void OpenPaths(const std::vector<std::string>& paths);

    // filelist/page/select.cpp
    void Button1Click(TObject* Sender);
    // A selection of the given paths, as "Select" makes it: the list emptied,
    // then each file added alone and each folder scanned whole, recursively
    // when "Scan directory recursively" is checked. Ignored while a
    // selection runs.
    void SelectPaths(const std::vector<std::string>& paths);
    // filelist/page/add_avi_file.cpp
    void LVInsert(TObject* Sender, TListItem* Item);
    // filelist/page/details_panel.cpp
    void LVChange(TObject* Sender, TListItem* Item, TItemChange Change);
    // The packages that would add the selected row's missing codecs, named
    // in its details lines once known.
    std::unique_ptr<PackageLookUp> packageLookUp;

    // codecs/pages/
    void PCChange(TObject* Sender);
    void LVvcInsert(TObject* Sender, TListItem* Item);
    void LVvcChange(TObject* Sender, TListItem* Item, TItemChange Change);
    void LVacInsert(TObject* Sender, TListItem* Item);
};

// The one main window; set by start-up when it creates the window.
extern TForm1* Form1;
