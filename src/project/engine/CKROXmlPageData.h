#pragma once

#include "project/bookindex/KROBookRecords.h"
#include "project/engine/CKRODecoration.h"
#include "project/engine/CheckedDocumentReader.h"
#include "project/engine/PageDataRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lumora {

// One page document read into plain records, every embedded or referenced picture resolved into
// a file the page can use (embedded pictures are decoded into fresh files of the picture cache as
// their pieces arrive, so no Base64 text is held whole). The caller verifies the checksum, calls
// Clear before each page and sets the context: how the pictures were stored, the template flag,
// the file's format version and folder, and the engine operation under way.
//
// Paths taken from a document are outside input: a relative picture path is resolved only
// inside the base folder, a linked one is used only when it is absolute and names a regular
// file (or nothing yet), and an extension taken from a name is kept only as a short
// alphanumeric suffix.
class CKROXmlPageData {
public:
    CKROXmlPageData() = default;
    ~CKROXmlPageData() = default;
    CKROXmlPageData(const CKROXmlPageData&) = delete;
    CKROXmlPageData& operator=(const CKROXmlPageData&) = delete;

    // Parses the document; a malformed document ends the parse and leaves what was read.
    // Always 1.
    int ReadXMLFile(const QString& path);
    int ReadXMLData(const QByteArray& bytes);
    // The checksummed document at [offset, offset + size) of an open file, checked and parsed in
    // one pass (CheckedDocumentReader). On anything but Read the pictures it made are removed.
    CheckedDocumentReader::Result ReadCheckedDocument(int fd, qint64 offset, qint64 size,
                                                      const std::function<bool()>& keepGoing = {},
                                                      std::string_view marker = {}, qint64* markerAt = nullptr);
    // Empties the objects, guide lines, decorations, groups and fill colours of the last parse.
    void Clear();
    // Removes the files the parses made (decoded or copied pictures) and forgets them: for a
    // document that is not used after all.
    void DiscardMadeFiles();

    // --- read from the document ---
    QString bookFileId;
    QString pageId;
    QString pageFileId;
    std::vector<std::unique_ptr<CKRODecoration>> decorations;
    std::vector<CKROGroup> groups;
    CKROBoard board;
    CBookInfo bookInfo;
    std::vector<uint64_t> fillColors;
    std::vector<TKROObjectData> objects;
    std::vector<TKROGuideLine> guideLines;
    gfx::Point origin;
    double scale = 0;
    bool fit = false;
    // The picture files decoded or copied into the picture cache by the parses.
    QStringList madeFiles;

    // --- context set by the caller ---
    int32_t saveMode = 1;          // 1, 2 or 3: how the pictures were stored
    QString baseFolder;            // the folder of the file being read
    uint8_t formatVersion = 17;
    bool isTemplate = false;
    int eventType = 3;             // 3 project open, 5 page content replaced, 6 page pasted
    int64_t albumSaveMode = 1;     // the open book's save mode (events 5 and 6)
    // Where decoded and copied pictures go; the picture cache when empty.
    QString cacheFolder;
    // Decoded pictures are put in place without waiting for the disk: the caller syncs madeFiles
    // (many pages are read at once, and one wait at the end costs what a copy's does).
    bool deferSync = false;

    // The folder decoded pictures go to.
    QString pictureCacheFolder() const;
};

} // namespace lumora
