// The mail-address check, case by case.
#include "mail/MailAddress.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

// One row of the table: the address, whether IsMailAddress must accept it, and a reason printed on
// failure.
struct AddressCase
{
    QString address;
    bool valid;
    const char* why;
};

// Builds n copies of an ASCII character, used to reach the length limits exactly.
QString repeatChar(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

} // namespace

TEST(MailAddressTest, Table)
{
    // 64 characters is the longest local part the table accepts; the case after it adds one
    // character and must be refused.
    const QString local64 = repeatChar('a', 64);
    // 191 characters: "b" labels then ".com".
    const QString domain191 = repeatChar('b', 187) + QStringLiteral(".com");
    // Cases are grouped by the rule they probe: domain length and ends, the letters-only last
    // label, runs of hyphens and dots, brackets around the whole domain only, refused domain
    // characters, the unquoted local part, quoted local parts and overall length. Each refused
    // case differs from an accepted one by a single change.
    const AddressCase cases[] = {
        {QStringLiteral("user@example.com"), true, "plain address"},
        {QStringLiteral("first.last@example.co.jp"), true, "inner dot in local part, several labels"},
        {QStringLiteral("a+tag-1_x@example.com"), true, "signs allowed in the local part"},
        {QString(), false, "empty"},
        {QStringLiteral("userexample.com"), false, "no at sign"},
        // Domain length.
        {QStringLiteral("u@a.b"), false, "domain of three characters"},
        {QStringLiteral("u@a.bc"), true, "domain of four characters"},
        // Domain ends and starts.
        {QStringLiteral("u@example.com."), false, "domain ends in a dot"},
        {QStringLiteral("u@example.co1"), false, "domain ends in a digit"},
        {QStringLiteral("u@example.com-"), false, "domain ends in a hyphen"},
        {QStringLiteral("u@-example.com"), false, "domain starts with a hyphen"},
        {QStringLiteral("u@.example.com"), false, "domain starts with a dot"},
        {QStringLiteral("u@examplecom"), false, "domain without a dot"},
        // The last label is letters only; earlier labels are freer.
        {QStringLiteral("u@example.c0m"), false, "digit in the last label"},
        {QStringLiteral("u@example.c-m"), false, "hyphen in the last label"},
        {QStringLiteral("u@ex-ample.com"), true, "hyphen in an earlier label"},
        {QStringLiteral("u@ex--ample.com"), true, "two hyphens in a row"},
        {QStringLiteral("u@ex---ample.com"), false, "three hyphens in a row"},
        {QStringLiteral("u@123.example.com"), true, "digits in the first label"},
        {QStringLiteral("u@1example.com"), true, "domain starts with a digit"},
        // Dots and hyphens around dots.
        {QStringLiteral("u@example..com"), false, "two dots in a row"},
        {QStringLiteral("u@example-.com"), false, "hyphen before a dot"},
        {QStringLiteral("u@example.-ab.com"), false, "hyphen after a dot"},
        // Brackets.
        {QStringLiteral("u@[example.com]"), true, "whole domain in brackets"},
        {QStringLiteral("u@[example.com"), false, "opening bracket only"},
        {QStringLiteral("u@example.com]"), false, "closing bracket only"},
        {QStringLiteral("u@[192.168.0.1]"), false, "bracketed IPv4 address"},
        {QStringLiteral("u@exa[mple.com"), false, "bracket inside the domain"},
        // Characters refused in the domain.
        {QStringLiteral("u@exam_ple.com"), false, "underscore in the domain"},
        {QStringLiteral("u@exam ple.com"), false, "space in the domain"},
        {QStringLiteral("u@exämple.com"), false, "non-ASCII in the domain"},
        {QStringLiteral("u@example.com\r\nBcc: x@example.com"), false, "line break after the domain"},
        // Local part.
        {QStringLiteral("a@b@example.com"), false, "two at signs: the local part holds one"},
        {QStringLiteral("@example.com"), false, "empty local part"},
        {local64 + QStringLiteral("@example.com"), true, "local part of 64 characters"},
        {local64 + QStringLiteral("a@example.com"), false, "local part of 65 characters"},
        {QStringLiteral(".user@example.com"), false, "local part starts with a dot"},
        {QStringLiteral("user.@example.com"), false, "local part ends with a dot"},
        {QStringLiteral("us..er@example.com"), false, "two dots in the local part"},
        {QStringLiteral("us er@example.com"), false, "space in the local part"},
        {QStringLiteral("us(er@example.com"), false, "parenthesis in the local part"},
        {QStringLiteral("us\\er@example.com"), false, "backslash in an unquoted local part"},
        {QStringLiteral("usér@example.com"), false, "non-ASCII in an unquoted local part"},
        {QStringLiteral("us\ter@example.com"), false, "control character in an unquoted local part"},
        // Quoted local parts.
        {QStringLiteral("\"us er\"@example.com"), true, "quoted string with a space"},
        {QStringLiteral("\"us\\\"er\"@example.com"), true, "quoted string with an escaped quote"},
        {QStringLiteral("\"us\"er\"@example.com"), false, "quoted string with a bare quote"},
        {QStringLiteral("\"us\\\\\"er\"@example.com"), false, "doubled backslash escapes nothing"},
        {QStringLiteral("\"山田\"@example.com"), true, "quoted string with non-ASCII"},
        {QStringLiteral("\"\"@example.com"), true, "empty quoted string"},
        {QStringLiteral("us\"er\"@example.com"), false, "quote not at the start"},
        {QStringLiteral("\"user@example.com"), false, "opening quote only"},
        {QStringLiteral("\"@example.com"), false, "a lone quote"},
        {QStringLiteral("\"user\\\"@example.com"), true, "backslash before the closing quote is not walked"},
        {QStringLiteral("\"us\r\nRCPT TO:<x@evil.com>\"@example.com"), false,
         "line break in a quoted string"},
        // Overall length.
        {local64 + QStringLiteral("@") + domain191, true, "256 characters"},
        {local64 + QStringLiteral("@b") + domain191, false, "257 characters"},
    };
    // Every case runs, even after a failure. Its reason and address are printed, so one run shows
    // every rule that disagrees with the table.
    for (const AddressCase& c : cases)
        EXPECT_EQ(IsMailAddress(c.address), c.valid) << c.why << ": " << c.address.toStdString();
}
