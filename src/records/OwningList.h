#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// The owning list every record list is built on: it owns its items, hands out the stored
// objects by index and frees them, the last one first, when cleared or destroyed.
template <typename T> class TOwningList
{
public:
    TOwningList() = default;
    virtual ~TOwningList() { ClearItems(); }
    TOwningList(const TOwningList&) = delete;
    TOwningList& operator=(const TOwningList&) = delete;

    int Add(std::unique_ptr<T> item)
    {
        FItems.push_back(std::move(item));
        return static_cast<int>(FItems.size()) - 1;
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    T* GetItem(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
    T* Items(int index) const { return GetItem(index); }
    int IndexOf(const T* item) const
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item)
                return static_cast<int>(i);
        return -1;
    }
    virtual void Clear() { ClearItems(); }

    // Goes up whenever an item is inserted before the end, removed, replaced or the items are
    // exchanged, never on an append: while it stays the same, every item is the one that stood
    // at its index before, though more may have been appended. A reader that gives the lock
    // back between steps (the retry walk) can go on by index while it stays the same.
    std::uint64_t PlaceChanges() const { return FPlaceChanges; }

    // Removes the item at index and frees it.
    void Delete(int index)
    {
        FItems.erase(FItems.begin() + index);
        ++FPlaceChanges;
    }
    // Takes the item at index out of the list without freeing it.
    std::unique_ptr<T> Extract(int index)
    {
        std::unique_ptr<T> item = std::move(FItems.at(static_cast<size_t>(index)));
        FItems.erase(FItems.begin() + index);
        ++FPlaceChanges;
        return item;
    }
    void Insert(int index, std::unique_ptr<T> item)
    {
        const bool append = index == Count();
        FItems.insert(FItems.begin() + index, std::move(item));
        if (!append)
            ++FPlaceChanges;
    }
    // Frees and removes every item the predicate holds for, keeping the others in order.
    template <typename Pred> int RemoveIf(Pred pred)
    {
        const auto first = std::remove_if(FItems.begin(), FItems.end(),
                                          [&](const std::unique_ptr<T>& item) { return pred(*item); });
        const int removed = static_cast<int>(FItems.end() - first);
        FItems.erase(first, FItems.end());
        if (removed > 0)
            ++FPlaceChanges;
        return removed;
    }
    void Reserve(size_t n) { FItems.reserve(n); }
    // Exchanges the items of two lists without copying or freeing any (a restore hands over a
    // data set loaded on the side in one step).
    void SwapItems(TOwningList& other) noexcept
    {
        FItems.swap(other.FItems);
        ++FPlaceChanges;
        ++other.FPlaceChanges;
    }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    void ClearItems()
    {
        if (FItems.empty())
            return;
        while (!FItems.empty())
            FItems.pop_back();
        ++FPlaceChanges;
    }

    std::vector<std::unique_ptr<T>> FItems;
    std::uint64_t FPlaceChanges = 0;
};
