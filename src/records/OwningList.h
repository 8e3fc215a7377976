#pragma once

#include <algorithm>
#include <memory>
#include <vector>

// The owning list every record list is built on: it owns its items, hands out the stored
// objects by index and frees them, the last one first, when cleared or destroyed.
template <typename T>
class TOwningList
{
public:
    TOwningList() = default;
    virtual ~TOwningList() { ClearItems(); }
    TOwningList(const TOwningList&) = delete;
    TOwningList& operator=(const TOwningList&) = delete;

    int Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return static_cast<int>(m_items.size()) - 1;
    }
    int Count() const { return static_cast<int>(m_items.size()); }
    T* GetItem(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    T* Items(int index) const { return GetItem(index); }
    int IndexOf(const T* item) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].get() == item)
                return static_cast<int>(i);
        return -1;
    }
    virtual void Clear() { ClearItems(); }

    // Removes the item at index and frees it.
    void Delete(int index) { m_items.erase(m_items.begin() + index); }
    // Takes the item at index out of the list without freeing it.
    std::unique_ptr<T> Extract(int index)
    {
        std::unique_ptr<T> item = std::move(m_items.at(static_cast<size_t>(index)));
        m_items.erase(m_items.begin() + index);
        return item;
    }
    void Insert(int index, std::unique_ptr<T> item) { m_items.insert(m_items.begin() + index, std::move(item)); }
    // Frees and removes every item the predicate holds for, keeping the others in order.
    template <typename Pred>
    int RemoveIf(Pred pred)
    {
        const auto first = std::remove_if(m_items.begin(), m_items.end(),
                                          [&](const std::unique_ptr<T>& item) { return pred(*item); });
        const int removed = static_cast<int>(m_items.end() - first);
        m_items.erase(first, m_items.end());
        return removed;
    }
    void Reserve(size_t n) { m_items.reserve(n); }
    // Exchanges the items of two lists without copying or freeing any (a restore hands over a
    // data set loaded on the side in one step).
    void SwapItems(TOwningList& other) noexcept { m_items.swap(other.m_items); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    void ClearItems()
    {
        while (!m_items.empty())
            m_items.pop_back();
    }

    std::vector<std::unique_ptr<T>> m_items;
};
