#pragma once

#include "platform/gfx/Geometry.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>

namespace lumora {

// What the display reports about itself: its size in pixels and its physical size in whole
// millimetres (0 when unknown).
struct DisplayDescription {
    double pixelWidth = 0;
    double pixelHeight = 0;
    int widthMillimetres = 0;
    int heightMillimetres = 0;
};

// Units, resolution and typed values. Lengths are kept in micrometres; the unit codes are
// 0 page units (micrometres, left unchanged), 1 millimetre, 2 inch, 3 pixel, 4 percent; -1 means
// no unit was recognised. For pixels the dpi is the resolution; for percent the caller passes the
// factor that plays the part of the resolution.
struct KROUtilsUnits {
    enum UnitType { kUnitNone = -1, kUnitPage = 0, kUnitMM = 1, kUnitInch = 2, kUnitPixel = 3, kUnitPercent = 4 };
    // Result of getDisplayDpi when the display cannot be measured.
    static constexpr int32_t kDisplayDpiFailure = 1000;

    // Into micrometres and back. The single-precision steps are deliberate: stored and displayed
    // values depend on their rounding (25400 um at 72 dpi is 71.9999989186685 px).
    static double convertMicroMUnitFrom(int unit, double value, double dpi);
    static double convertMicroMUnitTo(int unit, double microM, double dpi);
    static gfx::Point convertMicroMUnitFromFromPoint(int unit, gfx::Point p, double dpi);
    static gfx::Size convertMicroMUnitFromFromSize(int unit, gfx::Size s, double dpi);
    static gfx::Rect convertMicroMUnitFromFromRect(int unit, gfx::Rect r, double dpi);
    static gfx::Point convertMicroMUnitToFromPoint(int unit, gfx::Point p, double dpi);
    static gfx::Size convertMicroMUnitToFromSize(int unit, gfx::Size s, double dpi);
    static gfx::Rect convertMicroMUnitToFromRect(int unit, gfx::Rect r, double dpi);
    // From one unit to another through micrometres at the same dpi.
    static double convertUnitFrom(int unitFrom, int unitTo, double value, double dpi);
    static void convertUnitPointFrom(int unitFrom, int unitTo, gfx::Point* p, double dpi);
    static void convertUnitRectFrom(int unitFrom, int unitTo, gfx::Rect* r, double dpi);

    // value / sourceDpi * destDpi.
    static double convertValueByDpi(double value, double sourceDpi, double destDpi);
    static gfx::Point convertPointByDpi(gfx::Point p, double sourceDpi, double destDpi);
    static gfx::Size convertSizeByDpi(gfx::Size s, double sourceDpi, double destDpi);
    static gfx::Rect convertRectByDpi(gfx::Rect r, double sourceDpi, double destDpi);

    // Measures the main display: 0 on success, 1000 when it has no usable physical size. The pixel
    // counts are written before the size check; the dpi outputs only on success. Null outputs are
    // skipped.
    static int32_t getDisplayDpi(int* horzPixel, int* vertPixel, double* horzDpi, double* vertDpi);
    // Replaces the display query (tests); an empty function restores the real screen. The
    // provider answers nothing when there is no display information.
    using DisplayProvider = std::function<std::optional<DisplayDescription>()>;
    static void setDisplayProvider(DisplayProvider provider);
    // The integer of a number entry; 0 when missing or not a number.
    static qint64 getIntFromDictionary(const QVariantMap& dictionary, const QString& key);

    // Typed values ("12.5mm", " -3 px", full-width digits): the number and the rest as unit text.
    // The decimal separator is the current locale's. Outputs are untouched when the input is
    // empty; on any other failure they hold 0 and an empty text. Null outputs are allowed.
    static bool getValueAndUnit(double* value, QString* unit, const QString& input, bool allowNegative,
                                bool allowDecimal, bool allowPreZero);
    // As getValueAndUnit, then the unit text as a code; fails when the code is -1.
    static bool getValueAndUnitType(double* value, int* unitType, const QString& input, bool allowNegative,
                                    bool allowDecimal, bool allowPreZero);
    static bool getValueAndUnitAndUnitType(double* value, QString* unit, int* unitType, const QString& input,
                                           bool allowNegative, bool allowDecimal, bool allowPreZero);
    // The code of a unit name (ignoring case, half-width); an empty text is the current ruler
    // unit; a null text or an unknown word gives -1.
    static int getUnitType(const QString& unit);
    // The user's current ruler unit.
    static int getSettingUnitType();
    static bool checkValue(const QString& text);
    static bool checkValueAndUnitType(const QString& text);
    // Display texts with the unit's format; a null text for an unknown unit.
    static QString stringWithValue(double value, int unit);
    static QString stringWithValueX(double x, double y, int unit);

    static QString convertToNormalSize(const QString& text);
    static QString convertToEMSize(const QString& text);
    // Whether the text may serve as a file or item name.
    static bool checkInputString(const QString& name);
    static bool checkKatakanaString(const QString& text);
    // "1,234,567" with the price label appended when asked.
    static QString priceString(qint64 price, bool isAddYenMark);
    // The price with 10 % tax, rounded through single precision.
    static QString priceStringAtTaxIncluded(qint64 price, bool isAddYenMark);
    static int hexCharToValue(char c);
    static qint64 intFrom16Str(const QString& text);
};

} // namespace lumora
