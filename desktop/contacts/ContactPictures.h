#pragma once

#include <QString>

#include <optional>

// Contact pictures live in <program folder>/Pics/ under the bare name that
// the contact record's PictureFile (64 bytes) holds.
namespace ContactPictures {

// <program folder>/Pics/ as a native path with its trailing separator.
QString folder();

// The name the chosen picture file would be stored under in Pics/, nothing
// copied. A file already in Pics/ keeps its name. Any other gets its own
// name, unless a contact record (the edited contact's own included: its old
// picture must survive until the edit is saved) names a file of that name
// or the name does not fit the record: then a new name that no record names
// and no file in Pics/ bears. nullopt when no name is free.
std::optional<QString> nameFor(const QString& chosenPath);

// Copies the chosen picture file into Pics/ (made 0700 when missing; a new
// picture file is 0600) under nameFor's name and gives that name. nullopt
// when the copy failed; SharedFile::lastWriteFailure() says why.
std::optional<QString> store(const QString& chosenPath);

// The name cut at a character boundary to fit maxBytes of UTF-8.
QString fitBytes(const QString& name, int maxBytes);

} // namespace ContactPictures
