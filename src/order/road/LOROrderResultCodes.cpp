/*
 * Turns an order server's result code into the key of its message text. Two tables give each code
 * a small number, and keyOf() appends that number to the table's prefix; textsOf() does this for a
 * whole table and looks up the localized texts.
 */
#include "order/road/LOROrderResultCodes.h"

#include "platform/Strings.h"

namespace lumora {

namespace {

struct CodeKey {
    qint64 code;
    int key;
};

// Code 9540 is listed with two texts; it shows the first of them ("..._17"), and "..._20" stays
// unused.
constexpr CodeKey kNewCodes[] = {
    {9999, 1},  {9990, 2},  {9840, 3},  {9730, 4},  {8760, 5},  {9960, 6},  {9480, 7},  {9470, 8},
    {9870, 9},  {9220, 10}, {9210, 11}, {9200, 12}, {9190, 13}, {9180, 14}, {9230, 15}, {9770, 16},
    {9540, 17}, {9530, 18}, {9510, 19}, {9951, 21}, {9060, 22}, {9490, 23}, {9410, 24},
};

// Codes may share a text: 9910 and 9930 both lead to number 1.
constexpr CodeKey kOldCodes[] = {
    {9910, 1},  {9930, 1},  {9810, 2},  {9800, 3},  {9670, 4},  {9660, 5},  {9650, 6},  {9640, 7},
    {9610, 8},  {9600, 9},  {9590, 10}, {9580, 11}, {9570, 12}, {9560, 13}, {9450, 14}, {9440, 15},
    {9390, 16}, {9380, 17}, {9370, 18}, {9360, 19}, {9350, 20}, {9340, 21}, {9790, 22}, {8900, 23},
    {8890, 24}, {8880, 25}, {8860, 26}, {8850, 27},
};

// The number is padded to two digits to match the key names: 9870 in the newer table has number 9
// and gives a key ending in "_09". The first matching entry wins, and an unknown code gives an
// empty string.
template <size_t N>
QString keyOf(const CodeKey (&table)[N], const char* prefix, qint64 code)
{
    for (const CodeKey& entry : table)
        if (entry.code == code)
            return QLatin1String(prefix) + QStringLiteral("%1").arg(entry.key, 2, 10, QLatin1Char('0'));
    return {};
}

// Keys come from keyOf(), so the map and the single-code lookups cannot disagree.
template <size_t N>
QMap<qint64, QString> textsOf(const CodeKey (&table)[N], const char* prefix)
{
    QMap<qint64, QString> texts;
    for (const CodeKey& entry : table)
        texts.insert(entry.code, localizedString(keyOf(table, prefix, entry.code)));
    return texts;
}

constexpr const char* kNewPrefix = "STR_ERROR_NEW_ORDER_API_RET_CODE_";
constexpr const char* kOldPrefix = "STR_ERROR_ORDER_API_RET_CODE_";

} // namespace

QMap<qint64, QString> GetNewErrMsgDict() { return textsOf(kNewCodes, kNewPrefix); }

QMap<qint64, QString> GetErrMsgDict() { return textsOf(kOldCodes, kOldPrefix); }

QString newOrderResultKey(qint64 code) { return keyOf(kNewCodes, kNewPrefix, code); }

QString orderResultKey(qint64 code) { return keyOf(kOldCodes, kOldPrefix, code); }

} // namespace lumora
