// Feeds arbitrary bytes to the INI reader through a file, and writes back what it accepted.
#include "FuzzFile.h"
#include "foundation/utils/KROUtilsIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = lumora::fuzz::scratchFile(data, size, ".ini");
    lumora::IniError error;
    if (const auto sections = lumora::KROUtilsIni::readWindowsIniFile(path, &error)) {
        for (auto s = sections->constBegin(); s != sections->constEnd(); ++s)
            (void)s.value().toMap().keys();
        (void)lumora::KROUtilsIni::writeWindowsIniFile(path + QStringLiteral(".out"), *sections, &error);
    }
    return 0;
}
