// Feeds arbitrary text to the Base64 decoders: the file codec (into a scratch file) and the
// in-memory one of the AES utility.
#include "FuzzFile.h"
#include "foundation/codec/Base64.h"
#include "foundation/codec/encryptionAES.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const QString out = lumora::fuzz::scratchPath(".bin");
    (void)lumora::DecodeBase64(text, out.toStdString());
    (void)lumora::base64Decode(text.data(), text.size());
    (void)lumora::base64Decode(text.c_str());
    (void)lumora::dataFromBase64String(QString::fromLatin1(text.data(), qsizetype(text.size())));
    return 0;
}
