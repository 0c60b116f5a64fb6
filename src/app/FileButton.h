#pragma once

#include <QLabel>
#include <QString>
#include <QUrl>

#include <memory>

class CreateFileHandler;
class QTemporaryDir;

// A drag-out button: dragged to a folder of the file manager, it exports the
// page there as `filename` (or the first free numbered name, "News 01.psd")
// by calling its handler's createFile with the final file URL.
//
// The file manager receives the file as a file list that is made on the drop:
// the button picks the name in a fresh temporary folder, the handler writes
// the file there, and the file manager copies it into the drop folder.
class FileButton : public QLabel {
    Q_OBJECT

public:
    explicit FileButton(QWidget* parent = nullptr);
    ~FileButton() override;

    QString filename() const { return filename_; }
    void setFilename(const QString& filename);
    CreateFileHandler* handler() const { return handler_; }
    void setHandler(CreateFileHandler* handler) { handler_ = handler; }

    // The file for a drop into `folder`: `filename` there, or, when taken,
    // "<name> NN.<extension>" with the first free number from 01 up.
    static QUrl freeFileURL(const QUrl& folder, const QString& filename);
    // Chooses the file for a drop into `folder` and returns the names to
    // report to the file manager.
    QStringList namesOfPromisedFilesDroppedAtDestination(const QUrl& folder);
    // The drag has ended: hands the chosen file, if any, to the handler.
    void draggedImageEnded();

signals:
    void dragStarted();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<QUrl> exportForDrop();

    QString filename_;
    CreateFileHandler* handler_ = nullptr;
    QUrl promisedFileURL_;
    std::unique_ptr<QTemporaryDir> dropFolder_;
};
