// The name a notice on the session bus carries, from any sender: a known name is that notice,
// anything else is none.

#include "fuzz_support.h"

#include "notices.h"

FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bus carries valid UTF-8 only; what is not arrives replaced.
    const QString name = QString::fromUtf8(Fuzz::bytesOf(data, size));
    if (const std::optional<Notice> notice = noticeFromName(name))
        Fuzz::check(noticeName(*notice) == name,
                    QStringLiteral("“%1” taken for another notice").arg(name));
    return 0;
}
