#pragma once

#include <QUrl>

// Receives the file a drag-out button was dropped as, and starts an export to
// it. The main controller implements it.
class CreateFileHandler {
public:
    virtual ~CreateFileHandler() = default;
    virtual void createFile(const QUrl& fileUrl) = 0;
};
