#pragma once

#include <QCollator>
#include <QString>
#include <vector>

// The comparison the lists sort their text columns by: locale-aware (Japanese) and blind to
// letter case. Sorting many records compares each distinct text through its collation key once
// instead of running the collator for every comparison: the order is the same, the cost an
// order of magnitude lower.
class TTextCollation
{
public:
    TTextCollation();

    // -1, 0 or 1.
    int Compare(const QString& a, const QString& b) const;

    // The rank of every text of distinct: ranks follow the comparison, texts the comparison
    // finds equal share a rank. With exactTieBreak, such texts are told apart by their exact
    // (case-sensitive) order and each gets a rank of its own.
    std::vector<int> Ranks(const std::vector<QString>& distinct, bool exactTieBreak = false) const;

private:
    QCollator FCollator;
};
