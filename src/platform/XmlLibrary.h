#pragma once

namespace lumora {

// One-time, thread-safe set-up of libxml2 shared by XmlParser and XmlDocument.
struct XmlLibrary {
    // Initialises the library once per process and installs an external-entity loader that
    // refuses every load: no DTD, entity or other resource is ever fetched from a file or the
    // network, whatever a document asks for. Documents are always parsed from memory.
    static void ensureInitialised();
    // Largest input either reader accepts.
    static constexpr long long kMaxInputSize = 256LL * 1024 * 1024;
};

} // namespace lumora
