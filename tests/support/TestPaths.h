#pragma once

// Folders and programs of the tests, from one generated source file (see platform/BuildPaths.h).
namespace lumora::testing {
const char* testDataFolder();     // <source>/tests/data
const char* checksumXmlTool();    // the built checksum-xml program
const char* printServiceProgram(); // the built lumora-print-service program
const char* editorProgram();       // the built lumora-editor program
} // namespace lumora::testing

#define LUMORA_TEST_DATA_DIR (::lumora::testing::testDataFolder())
#define LUMORA_CHECKSUM_XML_TOOL (::lumora::testing::checksumXmlTool())
