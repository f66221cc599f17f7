#pragma once

#include <QString>

namespace lumora::testing {

// Where a test leaves a picture for a look by eye. Under CTest, LUMORA_TEST_SHOTS names
// build/test-shots and each run gets a fresh folder of its own there; run by hand without it,
// pictures go to the run's temporary folder. Two runs never write the same file.
QString shotPath(const QString& name);

} // namespace lumora::testing
