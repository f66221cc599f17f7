#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace lumora {

// The error of an INI read or write: a domain, a code and a readable description.
struct IniError {
    // The domain of the two codes of the INI operations themselves.
    static constexpr const char* kURLDomain = "URLErrorDomain";
    // The domain of reading errors passed through from the file system.
    static constexpr const char* kFileDomain = "FileErrorDomain";
    // No path given to the reader.
    static constexpr int kReadNoPath = 258;
    // The file cannot be created or written.
    static constexpr int kWriteCannotCreate = 514;
    // Reading errors of the file system.
    static constexpr int kReadUnknown = 256;
    static constexpr int kReadNoPermission = 257;
    static constexpr int kReadNoSuchFile = 260;
    static constexpr int kReadNotUTF8 = 261;
    static constexpr int kReadTooLarge = 263;

    QString domain;
    int code = 0;
    QString description;

    bool isSet() const { return code != 0; }
};

// INI text files: "[section]" headers, "key = value" pairs, ";" comment lines, UTF-8. In memory a
// map of section name -> map of key -> text.
struct KROUtilsIni {
    // Nothing (and an error) when there is no path or the file cannot be read as UTF-8 text;
    // otherwise the sections, the error cleared.
    static std::optional<QVariantMap> readWindowsIniFile(const QString& path, IniError* error = nullptr);
    // Sections and keys in ascending order, "key = value" lines, no blank lines. Written to a
    // temporary file and renamed, so a failed write leaves the old file whole. False with code 514
    // when the file cannot be written, or when a name or value holds a line break (it would read
    // back as other lines).
    static bool writeWindowsIniFile(const QString& path, const QVariantMap& info, IniError* error = nullptr);
};

} // namespace lumora
