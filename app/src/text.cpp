#include "text.h"

#include <QImageReader>
#include <QPixmap>

QString SerialText(const ZebSerial &id)
{
    return QString::number(id.prefix) + QLatin1Char('-') + QString::number(id.serial);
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
