#pragma once

#include "records/Enums.h"
#include "records/OwningList.h"

#include <QRectF>
#include <QStringList>

class QPainter;

// One printed page: an A4 landscape page of 3508 × 2480 units (297 × 210 mm at 300 units per
// inch) that replays stretched over any rectangle of any device, printer or preview bitmap.
//
// A page keeps what it shows (its lines, its number, the page count and whether the number is
// printed) and draws itself when it is replayed. Keeping all pages recorded at once would cost
// tens of kilobytes a page, about a gigabyte for a list of a million stamp records; a page of
// lines costs under a kilobyte, and its lines share their text with the dialog's line list.
// Everything a page shows is fixed when the page is built, so each replay draws the same page.
class TThPrintPage
{
public:
    TThPrintPage(thPrintTarget target, QStringList lines, bool printPageNumber, int pageNumber,
                 int pageCount);

    static constexpr int kWidth = 3508;
    static constexpr int kHeight = 2480;
    int Width() const { return kWidth; }
    int Height() const { return kHeight; }

    thPrintTarget PrintTarget() const { return FPrintTarget; }
    const QStringList& Lines() const { return FLines; }
    bool PrintPageNumber() const { return FPrintPageNumber; }
    int PageNumber() const { return FPageNumber; }
    int PageCount() const { return FPageCount; }

    // Draws the page stretched over target (in the painter's current coordinates). The
    // painter's state is left as it was found.
    void Draw(QPainter& painter, const QRectF& target) const;

private:
    thPrintTarget FPrintTarget;
    QStringList FLines;
    bool FPrintPageNumber;
    int FPageNumber;
    int FPageCount;
};

// The pages of the last build, in page order. The list owns its pages: Clear and destruction
// free them, the last one first.
class TThPrintManager : public TOwningList<TThPrintPage>
{
};
