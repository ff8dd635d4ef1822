#include "serverproperties.h"

#include <QIcon>
#include <cstring>

#include <vrn>
#include <ze>

#include "model.h"
#include "text.h"

namespace {

std::uint16_t U16(const unsigned char *p)
{
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Major, minor and revision of a version record; build and date are not shown.
QString ShortVersion(const unsigned char *record)
{
    vrn::VersionInfo info(U16(record), U16(record + 2), 0, U16(record + 6), 0, 0, 0, 0);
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
    ui.lbServerName->setText(Utf8(s->GetSystemName()));
    ui.lbServerAdress->setText(Utf8(s->GetServerAddress()));

    // Zeroed whole, so that a failed or partial answer shows no stale bytes.
    unsigned char records[32] = {};
    QString driver = QStringLiteral("??");
    // Sub-function 0x10 (records, not texts), bit 0 driver, bit 1 server.
    if (ZebQueryInfo2(s->GetHandle(), 19, records, sizeof records))
        driver = ShortVersion(records);
    ui.lbDriverVersion->setText(driver);
    ui.lbServerVersion->setText(
        U16(records + 16) != 0 ? ShortVersion(records + 16) : QStringLiteral("< 2.5.2"));
}
