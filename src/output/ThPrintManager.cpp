/*
 * Builds a page from its fixed contents and replays it by mapping the page's unit grid onto a
 * target rectangle. The lines then go to the drawing function chosen by the print target.
 */
#include "output/ThPrintManager.h"

#include "output/PrintPages.h"

#include <QPainter>

TThPrintPage::TThPrintPage(thPrintTarget target, QStringList lines, bool printPageNumber, int pageNumber,
                           int pageCount)
    : FPrintTarget(target), FLines(std::move(lines)), FPrintPageNumber(printPageNumber),
      FPageNumber(pageNumber), FPageCount(pageCount)
{
}

void TThPrintPage::Draw(QPainter& painter, const QRectF& target) const
{
    painter.save();
    painter.translate(target.topLeft());
    // The scale maps page units onto the target; a target 1754 wide gives a horizontal factor of
    // 0.5.
    painter.scale(target.width() / kWidth, target.height() / kHeight);
    // Any target other than the work-time list draws as a user-info page.
    if (FPrintTarget == ptWorkTimeInfo)
        DrawWorkTimeInfoPage(painter, FLines, FPrintPageNumber, FPageNumber, FPageCount);
    else
        DrawUserInfoPage(painter, FLines, FPrintPageNumber, FPageNumber, FPageCount);
    painter.restore();
}
