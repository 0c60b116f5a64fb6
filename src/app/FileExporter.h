#pragma once

#include <QUrl>

// Writes the page to a file and returns once the file is written: a drag-out
// button hands it the file it was dropped as. The export controller is one.
class FileExporter {
public:
    virtual ~FileExporter() = default;
    virtual void exportToFile(const QUrl& fileUrl) = 0;
};
