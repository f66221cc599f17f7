/*
 * Holds the controls of one optional-item row through guarded pointers, so a control deleted with
 * its view reads as null, and takes the ordered number from the pop-up.
 */
#include "order/wizard/OrderOptionalItem.h"

#include <QComboBox>
#include <QLabel>

namespace lumora {

OrderOptionalItem::OrderOptionalItem() = default;
OrderOptionalItem::~OrderOptionalItem() = default;

QLabel* OrderOptionalItem::nameLbl() const { return _nameLbl; }
void OrderOptionalItem::setNameLbl(QLabel* label) { _nameLbl = label; }
QComboBox* OrderOptionalItem::numPop() const { return _numPop; }
void OrderOptionalItem::setNumPop(QComboBox* pop) { _numPop = pop; }
QLabel* OrderOptionalItem::unitPriceLbl() const { return _unitPriceLbl; }
void OrderOptionalItem::setUnitPriceLbl(QLabel* label) { _unitPriceLbl = label; }

qint64 OrderOptionalItem::numberOfOrderItem() const
{
    // The pop-up may already be gone, or may have no chosen entry.
    if (!_numPop || _numPop->currentIndex() < 0)
        return 0;
    return _numPop->currentData().toLongLong();
}

} // namespace lumora
