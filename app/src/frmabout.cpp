/*
 * Fills the about form from the release constants: setupUi must first create the labels, then the
 * version and rights lines, title, platform text and icon are set.
 */
#include "frmabout.h"

#include <QIcon>

#include <vrn>
#include <vrn/version_stamp.h>

#include "text.h"

FrmAbout::FrmAbout(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    ui.setupUi(this);
    const vrn::Release &r = vrn::kRelease;
    vrn::VersionInfo info(r.major, r.minor, r.build, r.level, r.year, r.month, r.day, r.firstYear);
    ui.lbVersion->setText(Utf8(info.versionDateBuild));
    ui.lbRights->setText(Utf8(info.rights));
    setWindowTitle(QCoreApplication::translate("AboutDlg", "About Parvex"));
    ui.label_3->setText(tr("for Linux"));
    setWindowIcon(ProgramIcon());
}
