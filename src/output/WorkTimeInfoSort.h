#pragma once

#include <vector>

class TThTimeRecorder;
class TThWorkTimeInfoManager;

// The sort keys of the stamp-record list, one per column, named after the comparisons they
// stand for. Text keys compare like TTextCollation (locale-aware, blind to case); the user's
// name, group and mail addresses are read from the current user record; the note is the note
// as shown (GetEtcWithAutoInputData). Times compare as numbers, 0 (not set) earliest.
enum TWorkTimeInfoComparer : int
{
    CompareWorkTimeInfoByUserID = 0,
    CompareWorkTimeInfoByUserName = 1,
    CompareWorkTimeInfoByGroupName = 2,
    CompareWorkTimeInfoByWorkStart = 3,
    CompareWorkTimeInfoByWorkFinish = 4,
    CompareWorkTimeInfoByMail_1 = 5,
    CompareWorkTimeInfoByMail_2 = 6,
    CompareWorkTimeInfoByEtc = 7,
};

// Reorders list by the key, ascending or descending. Records with equal keys come out in no
// particular order; a record whose user is missing sorts as if its user's texts were empty.
// Takes the recorder's data lock while it reads the users, groups and settings.
void SortWorkTimeInfoList(TThWorkTimeInfoManager& list, TWorkTimeInfoComparer comparer, bool ascending,
                          TThTimeRecorder& recorder);

// Puts the list's items into the order given by the old indices in order (a permutation).
void ReorderWorkTimeInfoList(TThWorkTimeInfoManager& list, const std::vector<int>& order);
