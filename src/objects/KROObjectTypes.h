#pragma once

// The object vocabulary shared by the page, the editing view and the objects: type codes, tracker
// numbers and the modifier bits of resizing and rotating.
namespace lumora {

enum KROObjectType : long {
    kObjectTypeBase = -1,
    kObjectTypeIllust = 0,
    kObjectTypeBox = 1,
    kObjectTypeLine = 2,
    kObjectTypeRectangle = 3,
    kObjectTypeEllipse = 4,
    kObjectTypeText = 5,
    kObjectTypeGroup = 7,
};

// -1 none, 0 the body, 1..8 resize handles (top left, top, top right, left, right, bottom left,
// bottom, bottom right), 9..12 rotate handles (top left, top right, bottom left, bottom right).
inline constexpr long kTrackerNone = -1;
inline constexpr long kTrackerBody = 0;
inline constexpr long kTrackerCount = 13;

inline constexpr unsigned long kShiftKeyMask = 0x20000;
inline constexpr unsigned long kCommandKeyMask = 0x100000;

// A rectangle and an ellipse count as the same kind.
inline bool isEqualObjectType(long a, long b)
{
    if (a == b)
        return true;
    const auto shape = [](long t) { return t == kObjectTypeRectangle || t == kObjectTypeEllipse; };
    return shape(a) && shape(b);
}

} // namespace lumora
