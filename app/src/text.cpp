#include "text.h"

QString SerialText(const ZebSerial &id)
{
    return QString::number(id.prefix) + QLatin1Char('-') + QString::number(id.serial);
}
