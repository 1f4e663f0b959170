/*
 * Refills the list from a file dialog, with either the picked file alone or what a scan of its
 * folder reports.
 */
#include "select.h"

#include "add_avi_file.h"
#include "directory_scan.h"
#include "tform1.h"

#include <QCheckBox>

#include <string>

void ScanDirectory(const char* dir, int recurse)
{
    ScanDirectoryWith(dir, recurse != 0, [](const std::string& path) { AddAviFile(path.c_str()); });
}

void TForm1::Button1Click(QObject* /*Sender*/)
{
    // Last row first; each record goes with its row.
    for (int i = LV->count() - 1; i >= 0; --i)
        LV->deleteItem(i);

    // The rows are already gone here, so cancelling leaves the list empty.
    if (!OpenDialog1->Execute())
        return;

    if (!ChScanDir->isChecked()) {
        AddAviFile(OpenDialog1->FileName.c_str());
        return;
    }
    // The picked file only tells which folder to scan.
    const std::string directory = DirectoryOfPath(OpenDialog1->FileName);
    ScanDirectory(directory.c_str(), ChScanRec->isChecked() ? 1 : 0);
}
