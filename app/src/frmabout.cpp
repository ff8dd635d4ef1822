#include "frmabout.h"

#include <QIcon>

#include <vrn>

#include "text.h"
#include "version.h"

FrmAbout::FrmAbout(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    ui.setupUi(this);
    vrn::VersionInfo info(parvex::kMajor, parvex::kMinor, parvex::kBuild, parvex::kLevel,
        parvex::kYear, parvex::kMonth, parvex::kDay, parvex::kFirstYear);
    ui.lbVersion->setText(Utf8(info.versionDateBuild));
    ui.lbRights->setText(Utf8(info.rights));
    setWindowTitle(QCoreApplication::translate("AboutDlg", "About Parvex"));
    ui.label_3->setText(tr("for Linux"));
    setWindowIcon(ProgramIcon());
}
