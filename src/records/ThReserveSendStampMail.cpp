/*
 * Replaces and removes queued notices, handing ownership of each notice taken out back to the
 * caller.
 */
#include "records/ThReserveSendStampMail.h"

#include <utility>

std::unique_ptr<TThReserveSendStampMailInfo>
TThReserveSendStampMailList::SetItem(int index, std::unique_ptr<TThReserveSendStampMailInfo> notice)
{
    std::unique_ptr<TThReserveSendStampMailInfo>& slot = FItems.at(static_cast<size_t>(index));
    std::swap(slot, notice);
    // Counts every slot replacement; Remove leaves this count alone.
    ++FPlaceChanges;
    return notice;
}

int TThReserveSendStampMailList::Remove(const TThReserveSendStampMailInfo* notice,
                                        std::unique_ptr<TThReserveSendStampMailInfo>* taken)
{
    const int index = IndexOf(notice);
    if (index < 0)
        return -1;
    // When no taken is given, item still owns the notice and frees it as the method returns.
    std::unique_ptr<TThReserveSendStampMailInfo> item = Extract(index);
    if (taken)
        *taken = std::move(item);
    return index;
}
