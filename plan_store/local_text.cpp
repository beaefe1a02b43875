/*
 * Tries UTF-8 first; on any decoding error it decodes again as GB18030, or keeps the UTF-8 text if
 * that codec is unavailable.
 */
#include "local_text.h"

#include <QStringDecoder>

namespace LocalText {

QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb18030("GB18030");
    if (!gb18030.isValid())
        return text;
    return gb18030(bytes);
}

} // namespace LocalText
