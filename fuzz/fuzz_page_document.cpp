// Feeds arbitrary bytes to the page-document reader as a project page and as a page-data page,
// and builds a page from what was read. Decoded pictures go to one scratch folder per process.
#include "model/page/KROPageObject.h"
#include "project/engine/CProject.h"

#include "FuzzFile.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Text objects need the font database, which needs a GUI application.
    static int argc = 1;
    static char name[] = "fuzz_page_document";
    static char* argv[] = {name, nullptr};
    static const bool started = [] {
        lumora::fuzz::startGuiApplication(argc, argv);
        return true;
    }();
    (void)started;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString cache = lumora::fuzz::scratchPath("-page-cache");
    for (const int event : {3, 5}) {
        lumora::CProject engine;
        lumora::CProject::m_nEventType = event;
        engine.m_nSaveMode = size > 0 ? int32_t(data[0] % 3) + 1 : 1;
        engine.m_nFormatVersion = size > 1 ? data[1] : 17;
        engine.m_strBaseFolder = cache;
        engine.m_strCacheFolder = cache;
        engine.PreparePageData();
        engine.m_pageData.ReadXMLData(bytes);
        lumora::KROPageObject page;
        engine.SetPageData(page);
    }
    QDir(cache).removeRecursively();
    return 0;
}
