// Feeds arbitrary bytes to the readers of the order-form and XML-format definitions, signed first
// so that the checksum lets them through, and the read items to the info-page encoder.
#include "FuzzFile.h"
#include "foundation/codec/KROSha256.h"
#include "output/driver/KROInfoPageText.h"
#include "output/driver/KROOutputDefinitionReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = lumora::fuzz::scratchFile(data, size, ".xml");
    lumora::KROSha256::writeXmlSHA256(path);
    QVariantList fonts, items;
    lumora::KROOutputDefinitionReader::readOrderForm(path, &fonts, &items);
    for (const QVariant& item : items)
        lumora::KROInfoPageText::itemBytes(item.toMap(), 1252);
    QStringList fragments;
    lumora::KROOutputDefinitionReader::readXmlFormat(path, size % 2 == 0, &fragments);
    return 0;
}
