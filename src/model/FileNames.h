#pragma once

#include <QString>

#include <functional>
#include <optional>

// Names of the documents made from pages, shared by the window and the
// tessary command.
namespace FileNames {

// The name (without extension) proposed for a page's document: its title
// when that is longer than two characters (or there is no address), else
// the address's host, else "page"; characters unsafe in file names are
// removed and the name is cut at fifty UTF-16 units.
QString proposedFileName(const std::optional<QString>& title, const QString& mainFrameURL);
// Removes / \ ? % * | " ' < > : and full stops.
QString sanitizeFilename(const QString& name);
// The first `length` UTF-16 units, widened so no composed character is
// split; a negative length keeps the whole string.
QString truncateString(const QString& string, int length);
// `base` + `extension` when `taken` says no to it, else the first free of
// "base 2" + extension, "base 3" + extension, ...
QString freeName(const QString& base, const QString& extension, const std::function<bool(const QString&)>& taken);

} // namespace FileNames
