#include "dialogs_qt.h"

#include "message_box.h"
#include "open_dialog.h"
#include "controls_qt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>

namespace {

void ShowQtMessageBox(const MessageBoxRequest& request)
{
    QMessageBox box(MainFormWidget());
    box.setWindowTitle(QString::fromUtf8(applicationTitle));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(request.text));
    box.setIcon(request.kind == MessageBoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// File names match the filter without regard to case, as the scan does:
// "*.avi" becomes "*.[aA][vV][iI]".
QString CaseBlindPattern(const std::string& pattern)
{
    QString result;
    for (const QChar c : QString::fromStdString(pattern)) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            result += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            result += c;
    }
    return result;
}

// Qt's own dialog rather than the desktop's: it takes the typed name of a
// file that does not exist, as an open dialog here must.
std::optional<std::string> RunQtFileDialog(const OpenDialogRequest& request)
{
    QFileDialog dialog(MainFormWidget(), QString::fromStdString(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails); // the filter shows its label only
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromStdString(request.filterLabel) + QStringLiteral(" (")
                         + CaseBlindPattern(request.filterPattern) + QLatin1Char(')'));
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first().toStdString();
}

} // namespace

void BindQtDialogs()
{
    // Qt's file dialog saves its history and last folder to the user's
    // settings when it closes. The program keeps no settings: user-scope
    // settings go to a place where no file can be made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    SetMessageBoxHandler(ShowQtMessageBox);
    SetOpenDialogHandler(RunQtFileDialog);
}
