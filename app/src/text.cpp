#include "text.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <cstdint>

// Written into one buffer: a refresh makes this text for every key.
QString SerialText(const ZebSerial &id)
{
    QChar text[16];
    QChar *const end = text + 16;
    QChar *p = end;
    auto prepend = [&p](std::uint32_t v) {
        do {
            *--p = QLatin1Char(static_cast<char>('0' + v % 10));
            v /= 10;
        } while (v);
    };
    prepend(id.serial);
    *--p = QLatin1Char('-');
    prepend(id.prefix);
    return QString(p, static_cast<int>(end - p));
}

QIcon ProgramIcon()
{
    // Read as PNG, the format named and not detected: detection loads every
    // image-format plugin of the toolkit (and their libraries) to ask each.
    QImageReader reader(QStringLiteral(":/res/Parvex.png"), "png");
    reader.setAutoDetectImageFormat(false);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(reader.read()), QIcon::Normal, QIcon::Off);
    return icon;
}

namespace {

// The width that a label leaves its text: inside the frame and the margin,
// less the indent that a framed label keeps on its aligned sides.
int TextRoom(const QLabel *label)
{
    const int margin = label->margin();
    int room = label->contentsRect().width() - 2 * margin;
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
    if (indent > 0) {
        if (label->alignment() & Qt::AlignLeft)
            room -= indent;
        if (label->alignment() & Qt::AlignRight)
            room -= indent;
    }
    return room;
}

} // namespace

FittedText FitText(const QFontMetrics &metrics, const QString &text, int room)
{
    if (metrics.horizontalAdvance(text) <= room)
        return {text, QString()};
    return {metrics.elidedText(text, Qt::ElideRight, room), text};
}

void ShowFitted(QLabel *label, const QString &text)
{
    const FittedText fitted = FitText(label->fontMetrics(), text, TextRoom(label));
    label->setText(fitted.text);
    label->setToolTip(fitted.toolTip);
}
