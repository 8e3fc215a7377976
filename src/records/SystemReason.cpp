#include "records/SystemReason.h"

#include <QFileDevice>
#include <cerrno>

namespace {

struct TReason
{
    int err;
    const char16_t* text;
};

// EPERM comes from the same refusals as EACCES (a file marked unchangeable, a folder the
// system protects) and reads the same to the user.
constexpr TReason kReasons[] = {
    {ENOSPC, u"ディスクの空き容量が不足しています"},
    {EROFS, u"読み取り専用のドライブです"},
    {EACCES, u"アクセスが拒否されました"},
    {EPERM, u"アクセスが拒否されました"},
    {ENOENT, u"ファイルまたはフォルダーが見つかりません"},
    {EFBIG, u"ファイルが大きすぎます"},
};

} // namespace

QString SystemReasonText(int err)
{
    for (const TReason& reason : kReasons) {
        if (reason.err == err)
            return QString::fromUtf16(reason.text);
    }
    return qt_error_string(err);
}

QString FileReasonText(const QFileDevice& file)
{
    // Qt words a failed system call of a file with qt_error_string of its errno, and keeps no
    // errno: the text itself tells which reason it was.
    const QString text = file.errorString();
    for (const TReason& reason : kReasons) {
        if (text == qt_error_string(reason.err))
            return QString::fromUtf16(reason.text);
    }
    return text;
}
