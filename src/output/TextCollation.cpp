/*
 * Wraps a QCollator set for Japanese order and blind to case. It either compares two texts
 * directly or ranks a set of distinct texts once through their sort keys, so callers can sort
 * records by an integer rank.
 */
#include "output/TextCollation.h"

#include <QLocale>
#include <algorithm>
#include <numeric>

TTextCollation::TTextCollation() : FCollator(QLocale(QLocale::Japanese, QLocale::Japan))
{
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
    FCollator.setNumericMode(false);
    FCollator.setIgnorePunctuation(false);
}

int TTextCollation::Compare(const QString& a, const QString& b) const
{
    const int c = FCollator.compare(a, b);
    // Only the sign of the collator's result is fixed, so it is clamped to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::vector<int> TTextCollation::Ranks(const std::vector<QString>& distinct, bool exactTieBreak) const
{
    const size_t n = distinct.size();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(n);
    for (const QString& text : distinct)
        keys.push_back(FCollator.sortKey(text));

    auto order3 = [&](size_t a, size_t b) {
        int c = keys[a].compare(keys[b]);
        if (c == 0 && exactTieBreak)
            c = QString::compare(distinct[a], distinct[b], Qt::CaseSensitive);
        return c;
    };
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return order3(a, b) < 0; });

    std::vector<int> ranks(n);
    int rank = 0;
    for (size_t i = 0; i < n; ++i) {
        // A new rank starts only where neighbours differ, so ranks are dense: for "b", "A", "a"
        // the ranks are 1, 0, 0 without the tie break and 2, 0, 1 with it, since "A" sorts before
        // "a" case-sensitively.
        if (i > 0 && order3(order[i - 1], order[i]) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    return ranks;
}
