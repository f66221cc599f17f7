// Feeds arbitrary bytes to the layout-box template reader and places what it accepted.
#include "FuzzFile.h"
#include "objects/KROBoxTemplate.h"
#include "platform/gfx/Geometry.h"

// Each input becomes a scratch .ini file. Only when the template reader returns sections are boxes
// placed, on two fixed mount areas, and the placements are dropped: an input fails by crashing,
// not by a wrong position.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = lumora::fuzz::scratchFile(data, size, ".ini");
    lumora::IniError error;
    const auto sections = lumora::KROBoxTemplate::readBoxTemplateFile(path, &error);
    if (!sections)
        return 0;
    const QVariantList mountAreas = {
        QVariantMap{{"Offset", "a"},
                    {"BoxMountAreaBox", lumora::gfx::stringFromRect({100, 100, 1000, 800})},
                    {"BoxMountAreaMax", lumora::gfx::stringFromRect({80, 80, 1040, 840})}},
        QVariantMap{{"Offset", "B"},
                    {"BoxMountAreaBox", lumora::gfx::stringFromRect({1300, 100, 600, 800})},
                    {"BoxMountAreaMax", lumora::gfx::stringFromRect({1280, 80, 640, 840})}}};
    // getBoxLocates gets opposite flags (false and true, then true and false),
    // getBoxLocatesAllOffset equal ones.
    for (const bool h : {false, true}) {
        (void)lumora::KROBoxTemplate::getBoxLocates(*sections, mountAreas, h, !h);
        (void)lumora::KROBoxTemplate::getBoxLocatesAllOffset(*sections, mountAreas, h, h);
    }
    return 0;
}
