// The one routine that turns a caught exception into the text the error box and the traces show.
#include "records/TallyportError.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

template <typename Throw> QString textOf(Throw raise)
{
    try {
        raise();
    } catch (...) {
        return ExceptionText();
    }
    return QStringLiteral("(nothing thrown)");
}

} // namespace

TEST(ExceptionText, GivesTheMessageOfAnyCaughtException)
{
    // Ours keep their QString: Japanese text arrives unchanged, also through a derived class.
    EXPECT_EQ(textOf([] { throw ETallyportError(QStringLiteral("保存に失敗しました")); }),
              QStringLiteral("保存に失敗しました"));
    struct EDerived : ETallyportError
    {
        using ETallyportError::ETallyportError;
    };
    EXPECT_EQ(textOf([] { throw EDerived(QStringLiteral("ディスクがいっぱいです")); }),
              QStringLiteral("ディスクがいっぱいです"));
    // what() of ours is the same text, for code that only knows std::exception.
    try {
        throw ETallyportError(QStringLiteral("カード"));
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("カード"));
    }
    EXPECT_EQ(textOf([] { throw std::out_of_range("List index out of bounds (3)"); }),
              QStringLiteral("List index out of bounds (3)"));
    EXPECT_EQ(textOf([] { throw 42; }), QStringLiteral("unknown error"));
    // Outside a handler there is nothing to describe.
    EXPECT_EQ(ExceptionText(), QString());
}
