#pragma once

#include <QString>

// A text condition of the search pages: it holds when its text occurs in the field after both
// are upper-cased. Both sides are compared as the data file keeps text: a value read back from
// the file holds "～" where "〜" was typed (and "￥" for "¥"), while a value typed in this
// session may still hold what was typed, so "波〜" finds "波～太郎" whichever side came from the
// file. An empty text finds nothing, and so does a text the code page cannot hold: the file
// would keep "?" in its place, which would find every "?" stored.
class TStoredTextCondition
{
public:
    explicit TStoredTextCondition(const QString& text);

    // Whether the condition can hold for any field at all.
    bool CanMatch() const { return !FText.isEmpty(); }
    // field as a window or the data file holds it; converted on each call, so a caller with
    // many rows asks once per distinct value.
    bool Matches(const QString& field) const;
    // field already in stored form (group names are kept so).
    bool MatchesStored(const QString& storedField) const;

private:
    QString FText; // stored form, upper-cased; empty when nothing matches
};
