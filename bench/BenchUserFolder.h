#pragma once

#include <QString>

namespace lumora::bench {

// The user folder every bench runs on, laid as a start of the program leaves it: the XDG folders
// point at a folder of the run's own, the program's own check of the user folder completes it
// from the shared data folder (the definitions with the shipped sRGB profile among them), the
// first office of the shipped list is the chosen one and the sample product (hard cover A4, 8
// pages, matte, sRGB) is the current book, as a new book makes it, so pictures decode into the
// book's profile read from the user folder. Once per process, before anything reads the user
// defaults; false (with the reason on stderr) when the folder could not be laid.
bool prepareUserFolder();

// The current book's colour profile file in the user folder; empty before prepareUserFolder().
QString bookProfilePath();

} // namespace lumora::bench
