#pragma once
// The main window: a page control with the file list, the installed video
// codecs and the installed audio codecs. The handlers of its controls'
// events are defined beside their subsystems (filelist/, codecs/).

#include "label.h"
#include "list_view.h"
#include "open_dialog.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QPushButton;
class QTabWidget;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    std::unique_ptr<TOpenDialog> OpenDialog1;
    TImageList* ImageList1;
    QTabWidget* PC;
    QWidget* PageAVI;
    QFrame* Bevel1;
    TLabel* Label1;
    TLabel* Label2;
    QWidget* PageVideo;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QCheckBox* ChScanDir;
    QCheckBox* ChScanRec;
    QPushButton* Button1;
    TListView* LV;
    TListView* LVvc;
    QWidget* PageAudio;
    TListView* LVac;
    QFrame* Bevel2;
    TLabel* vdInfo;

    // app/tform1.cpp
    void FormDestroy(QObject* Sender);
    void BitBtn1Click(QObject* Sender);
    void BitBtn2Click(QObject* Sender);
    // Paths handed to the window, from its command line or dropped onto the
    // file list: SelectPaths, with an escaping exception shown as a box.
    void OpenPaths(const std::vector<std::string>& paths);

    // filelist/select.cpp
    void Button1Click(QObject* Sender);
    // A selection of the given paths, as "Select" makes it: the list emptied,
    // then each file added alone and each folder scanned whole, recursively
    // when "Scan directory recursively" is checked. Ignored while a
    // selection runs.
    void SelectPaths(const std::vector<std::string>& paths);
    // filelist/add_avi_file.cpp
    void LVInsert(QObject* Sender, TListItem* Item);
    // filelist/details_panel.cpp
    void LVChange(QObject* Sender, TListItem* Item, TItemChange Change);

    // codecs/
    void PCChange(QObject* Sender);
    void LVvcInsert(QObject* Sender, TListItem* Item);
    void LVvcChange(QObject* Sender, TListItem* Item, TItemChange Change);
    void LVacInsert(QObject* Sender, TListItem* Item);
};

// The one main window; set by start-up when it creates the window.
extern TForm1* Form1;
