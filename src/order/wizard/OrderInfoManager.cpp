/*
 * Owns the order's books in tab order; removing one destroys it and moves each later book down one
 * index.
 */
#include "order/wizard/OrderInfoManager.h"

namespace lumora {

OrderInfoManager::OrderInfoManager() { _bookDatas.reserve(3); }

void OrderInfoManager::addBookData(std::unique_ptr<OrderBookData> book)
{
    // A null book is dropped, so the list holds no null entries.
    if (book)
        _bookDatas.push_back(std::move(book));
}

void OrderInfoManager::removeBookData(qint64 index)
{
    if (index >= 0 && index < bookDatasCount())
        _bookDatas.erase(_bookDatas.begin() + index);
}

OrderBookData* OrderInfoManager::bookDataFromIndex(qint64 index) const
{
    return index >= 0 && index < bookDatasCount() ? _bookDatas[size_t(index)].get() : nullptr;
}

} // namespace lumora
