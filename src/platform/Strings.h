#pragma once

#include <QString>

namespace lumora {

// The text table: user-visible texts looked up by key in the current language, with an empty
// default. Tables are the files "<shared data>/strings/<language>/*.strings", lines
// "KEY = text" ("#" starts a comment line; "\n" in a text is a line break). Keys missing in the
// current language fall back to English.
namespace Strings {

QString text(const QString& key);
// Two-letter language code ("en", "ja", ...); reloads the table.
void setLanguage(const QString& language);
QString language();
// Drops the loaded tables so the next lookup reads them again (after the data folder changed).
void reload();

} // namespace Strings

// Shorthand used throughout: the text of `key`.
inline QString localizedString(const QString& key) { return Strings::text(key); }

} // namespace lumora
