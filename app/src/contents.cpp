// The contents display of the main window: one row per entry slot of the
// selected key, its serial, its configuration marks and a title.
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <cstring>

#include <le_bytes.h>

#include "expirationdate.h"
#include "frmmain.h"
#include "text.h"

namespace {

constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

QString Decimal(std::uint32_t v)
{
    return QString::number(v);
}

QString Hex(std::uint32_t v)
{
    return QString::number(v, 16).toUpper();
}

// Where the rows lie in the group box: below its title, inside its frame,
// above the serial line. Ten rows fit; more scroll.
const QRect kRowsArea(2, 22, 257, 216);

// A widget of the display at its place in the group box, as the rows area
// shows it when scrolled to the top.
void PlaceInRows(QWidget *widget, const QRect &rect)
{
    widget->setGeometry(rect.translated(-kRowsArea.topLeft()));
}

// The group box title is fitted as the labels are: the style keeps the same
// margin on the right as on the left of the title.
void ShowFittedTitle(QGroupBox *box, const QString &title)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = title;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const FittedText fitted =
        FitText(box->fontMetrics(), title, box->width() - 2 * std::max(label.left(), 0));
    box->setTitle(fitted.text);
    box->setToolTip(fitted.toolTip);
}

} // namespace

// Tests bits 16, 17 and 18 and writes one character for each, so the text is three characters long
// whatever the word holds: 0x50000 gives "S-D" and 0 gives "---".
vrn::StringBase<char> EntryFlagText(std::uint32_t word)
{
    vrn::StringBase<char> text;
    text += (word & 0x10000) ? 'S' : '-';
    text += (word & 0x20000) ? 'P' : '-';
    text += (word & 0x40000) ? 'D' : '-';
    return text;
}

// These labels belong to the form and live as long as it does. ClearBox hides them and ShowBox
// shows them again, whereas the widgets in displayWidgets are deleted and made anew for each key.
std::array<QLabel *, 10> FrmMain::FixedLabels() const
{
    return {ui.lbSerialValue, ui.lbConfigOne, ui.lbConfigTwo, ui.lbConfigThree, ui.lbConfigFour,
        ui.lbSerialTxt, ui.lbConfStaticOne, ui.lbConfStaticTwo, ui.lbConfStaticThree,
        ui.lbConfStaticFour};
}

void FrmMain::BuildRowsArea()
{
    rowsArea = new QScrollArea(ui.groupBoxContents);
    rowsArea->setObjectName(QStringLiteral("rowsArea"));
    rowsArea->setFrameShape(QFrame::NoFrame);
    rowsArea->setGeometry(kRowsArea);
    // The viewport fills the frameless area from now on, not only once the
    // window is first shown.
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(rowsArea, &layout);
    // Reached with Tab to scroll with the keys; a click leaves the focus
    // in the tree.
    rowsArea->setFocusPolicy(Qt::TabFocus);
    rows = new QWidget;
    rows->setObjectName(QStringLiteral("rows"));
    rowsArea->setWidget(rows);
    // The rows are drawn on the group box as before: no background of their own.
    rowsArea->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
}

QLabel *FrmMain::AddLabel(
    const QRect &rect, const QString &text, Qt::Alignment alignment, LabelStyle style)
{
    auto *label = new QLabel(rows);
    PlaceInRows(label, rect);
    if (style == Framed) {
        label->setFrameShape(QFrame::WinPanel);
        label->setFrameShadow(QFrame::Sunken);
    }
    label->setAlignment(alignment);
    if (style == Bold) {
        QFont font = label->font();
        font.setWeight(75);
        label->setFont(font);
    }
    ShowFitted(label, text);
    label->show();
    displayWidgets.append(label);
    return label;
}

QLabel *FrmMain::AddFramedLabel(const QRect &rect, const QString &text, Qt::Alignment alignment)
{
    return AddLabel(rect, text, alignment, Framed);
}

bool FrmMain::ShowEntry(const ZebBoxEntry &entry, int slot, int row)
{
    const std::uint32_t word = le::Load32(&entry, 0);
    const int y = 25 + 20 * row;
    AddLabel(QRect(10, y, 16, 20), QString::number(slot + 1) + QLatin1Char(':'), kLeft, Plain);

    QRect kindRect(30, y, 18, 20);
    QRect firstRect(50, y, 70, 20);
    QRect sepRect(130, y, 10, 20);
    QRect secondRect(140, y, 100, 20);
    Qt::Alignment secondAlign = kLeft;
    QString letter, first, separator = QStringLiteral(":"), second;

    switch ((word >> 8) & 0xF) {
    case 0:
        break;
    case 1:
    case 2:
        letter = ((word >> 8) & 0xF) == 1 ? QStringLiteral("F") : QStringLiteral("M");
        first = Decimal(le::Load32(&entry, 4));
        second = Decimal(le::Load32(&entry, 8));
        break;
    case 3:
        letter = QStringLiteral("D");
        first = Decimal(le::Load32(&entry, 16));
        separator = QStringLiteral("-");
        second = Decimal(le::Load32(&entry, 12));
        firstRect.setWidth(40);
        sepRect.moveLeft(100);
        secondRect.moveLeft(110);
        secondAlign = kRight;
        break;
    case 13:
        letter = QStringLiteral("?");
        first = Hex(le::Load32(&entry, 4));
        second = Hex(le::Load32(&entry, 8));
        break;
    case 14:
        letter = QStringLiteral("B");
        break;
    default:
        letter = QStringLiteral("?");
        break;
    }
    AddFramedLabel(kindRect, letter, kCentre);
    AddFramedLabel(firstRect, first, kRight);
    AddLabel(sepRect, separator, kLeft, Bold);
    AddFramedLabel(secondRect, second, secondAlign);

    const unsigned extension = (word >> 12) & 0x7;
    if (extension == 0)
        return false;

    const int y2 = y + 20;
    kindRect.translate(0, 20);
    firstRect.translate(0, 20);
    sepRect.translate(0, 20);
    secondRect.translate(0, 20);
    QString extLetter = QStringLiteral("?");
    switch (extension) {
    case 1:
        extLetter = QStringLiteral("C");
        AddFramedLabel(firstRect, Decimal(le::Load32(&entry, 12)), kRight);
        break;
    case 2:
        extLetter = QStringLiteral("D");
        firstRect.setWidth(35);
        AddFramedLabel(firstRect, QString::number(le::Load16(&entry, 16) & 0xFF), kRight);
        AddLabel(sepRect.translated(-40, 0), QStringLiteral("-"), kLeft, Bold);
        AddFramedLabel(
            QRect(secondRect.x() - 40, y2, 70, 20), Decimal(le::Load32(&entry, 12)), kRight);
        AddLabel(QRect(168, y2, 30, 20), QStringLiteral("<->"), kCentre, Plain);
        AddFramedLabel(QRect(200, y2, 40, 20), Utf8(EntryFlagText(word)), kCentre);
        break;
    case 4: {
        extLetter = QStringLiteral("E");
        ExpirationDate expiry;
        expiry.SetPacked(le::Load32(&entry, 12));
        firstRect.setWidth(115);
        AddFramedLabel(firstRect, Utf8(expiry.Text()), kCentre);
        AddLabel(QRect(165, y2, 30, 20), QStringLiteral("<->"), kRight, Plain);
        AddFramedLabel(QRect(200, y2, 40, 20), Utf8(EntryFlagText(word)), kCentre);
        break;
    }
    default:
        break;
    }
    AddFramedLabel(kindRect, extLetter, kCentre);

    const QRect lines[] = {QRect(21, 27 + 20 * row, 1, 32), QRect(21, 27 + 20 * row, 5, 1),
        QRect(21, 58 + 20 * row, 5, 1)};
    for (int i = 0; i < 3; ++i) {
        auto *line = new QFrame(rows);
        PlaceInRows(line, lines[i]);
        line->setFrameShape(i == 0 ? QFrame::VLine : QFrame::HLine);
        line->show();
        displayWidgets.append(line);
    }
    return true;
}

void FrmMain::ShowBox(dkn::Box *box)
{
    setUpdatesEnabled(false);
    // Painting comes back on every way out, also when the key cannot be read.
    ScopeExit updates([this] { setUpdatesEnabled(true); });
    ClearBox();

    const int version = box->GetVersion();
    const int count = std::min<int>(
        dkn::Box::GetCapability(dkn::kCapabilityEntrySlots, static_cast<unsigned>(version)), 10);
    const auto &data = box->GetData();
    const auto *entries = reinterpret_cast<const unsigned char *>(&data) + 8;

    bool marked[10] = {};
    int j = 0;
    int row = 0;
    for (int k = 0; k < count; ++k) {
        if (marked[k])
            continue;
        ZebBoxEntry entry;
        std::memcpy(&entry, entries + 20 * j, sizeof entry);
        if (static_cast<int>(le::Load32(&entry, 0) & 0xF) == k) {
            ++j;
            if (ShowEntry(entry, k, row)) {
                if (k + 5 < count)
                    marked[k + 5] = true;
                ++row;
            }
        } else {
            std::memset(&entry, 0, sizeof entry);
            ShowEntry(entry, k, row);
        }
        ++row;
    }

    dkn::Port *port = box->GetPort();
    const std::uint32_t index = box->GetIndex();
    if (const ZebSerial *id = port->GetBoxHeader(static_cast<int>(index)))
        ShowFitted(ui.lbSerialValue, SerialText(*id));

    QLabel *marks[] = {ui.lbConfigOne, ui.lbConfigTwo, ui.lbConfigThree, ui.lbConfigFour};
    if (version > 1) {
        const std::uint32_t bits = le::Load32(&box->GetConfig(), 12);
        for (int i = 0; i < 4; ++i)
            marks[i]->setText((bits & (1u << i)) ? QStringLiteral("X") : QStringLiteral(" "));
    } else {
        // A key without configuration shows the form's marks, not the last key's.
        for (QLabel *mark : marks)
            mark->setText(QCoreApplication::translate("FrmMain", "-"));
    }

    port->RefreshDescription();
    vrn::StringBase<char> title(port->GetName());
    if (!port->GetAddressText().empty()) {
        title += ", ";
        title += port->GetDescription();
        title += ": ";
        title += port->GetAddressText();
    }
    title += " : ";
    title += index + 1;
    title += "/";
    title += port->GetBoxCount();
    title += ", version ";
    title += box->GetVersionText();
    ShowFittedTitle(ui.groupBoxContents, Utf8(title));

    for (QLabel *label : FixedLabels())
        label->show();
    const QRect used = rows->childrenRect();
    rows->resize(used.right() + 1, used.bottom() + 1);
    rowsArea->verticalScrollBar()->setValue(0);
}

void FrmMain::ClearBox()
{
    qDeleteAll(displayWidgets);
    displayWidgets.clear();
    rows->resize(0, 0);
    ui.groupBoxContents->setTitle(QStringLiteral("<no Tokkel selected>"));
    ui.groupBoxContents->setToolTip(QString());
    for (QLabel *label : FixedLabels())
        label->hide();
}
