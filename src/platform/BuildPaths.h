#pragma once

// Paths known when the build is configured. They live in one generated source file, not on
// compile lines, so every other file compiles to the same bytes in any clone and the compiler
// cache can share them.
namespace lumora::buildpaths {
const char* sourceDataFolder();   // <source>/data
} // namespace lumora::buildpaths

#define LUMORA_SOURCE_DATA_DIR (::lumora::buildpaths::sourceDataFolder())
