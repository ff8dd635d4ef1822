#include "serverproperties.h"

#include <QIcon>

#include <le_bytes.h>

#include <vrn>
#include <ze>

#include "model.h"
#include "text.h"

namespace {

// Major, minor and revision of a version record; build and date are not shown.
QString ShortVersion(const unsigned char *record)
{
    vrn::VersionInfo info(
        le::Load16(record), le::Load16(record, 2), 0, le::Load16(record, 6), 0, 0, 0, 0);
    return Utf8(info.versionDate);
}

} // namespace

ServerProperties::ServerProperties(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    ui.setupUi(this);
    setWindowIcon(ProgramIcon());
}

void ServerProperties::Fill(ServerItem *item)
{
    dkn::ExtendedSubSystem *s = item->GetSubSystem();
    // A name or address wider than the column is elided, whole in the tool
    // tip; the layout gives the labels their width first.
    ui.vboxLayout->activate();
    ShowFitted(ui.lbServerName, Utf8(s->GetSystemName()));
    ShowFitted(ui.lbServerAdress, Utf8(s->GetServerAddress()));

    // Zeroed whole, so that a failed or partial answer shows no stale bytes.
    unsigned char records[32] = {};
    QString driver = QStringLiteral("??");
    // The version records as numbers, not as text, of the driver and the server.
    if (ZebQueryInfo2(s->GetHandle(), ZEB_SUBFUNCTION_10 | ZEB_INFO_DRIVER | ZEB_INFO_SERVER,
            records, sizeof records))
        driver = ShortVersion(records);
    ui.lbDriverVersion->setText(driver);
    ui.lbServerVersion->setText(
        le::Load16(records, 16) != 0 ? ShortVersion(records + 16) : QStringLiteral("< 2.5.2"));
}
