#pragma once

#include <QByteArray>
#include <QString>

namespace LocalText {

// A text file a person wrote: UTF-8, or GB18030 as Chinese editors on Windows save by default.
QString decode(const QByteArray& bytes);

} // namespace LocalText
