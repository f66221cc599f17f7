#pragma once

namespace lumora::testing {

// A user folder as the first run leaves it: the shipped book definitions copied over whatever a
// test left there, and the sample office chosen.
void installBookDefinitions();

// Only the copy of the shipped definitions, for tests that choose their own office.
void copyShippedDefinitions();

} // namespace lumora::testing
