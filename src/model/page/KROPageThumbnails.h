#pragma once

namespace lumora {

// Whether a new page draws its first thumbnail at once; on for the whole run. Only a fuzzing
// harness turns it off: it builds thousands of books a second and shows none of them, and their
// blank pages' thumbnails would be most of each input's time.
void setNewPagesDrawThumbnails(bool on);
bool newPagesDrawThumbnails();

} // namespace lumora
