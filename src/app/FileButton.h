#pragma once

#include <QLabel>
#include <QString>
#include <QUrl>

#include <memory>

class FileExporter;
class QTemporaryDir;

// A drag-out button: dragged to a folder of the file manager, it exports the
// page there as `filename` (or the first free numbered name, "News 01.psd")
// by calling its exporter's exportToFile with the final file URL.
//
// The file manager receives the file as a file list that is made on the drop:
// the button picks the name in a fresh temporary folder, the exporter writes
// the file there, and the file manager copies it into the drop folder.
class FileButton : public QLabel {
    Q_OBJECT

public:
    explicit FileButton(QWidget* parent = nullptr);
    ~FileButton() override;

    QString filename() const { return filename_; }
    void setFilename(const QString& filename);
    FileExporter* exporter() const { return exporter_; }
    void setExporter(FileExporter* exporter) { exporter_ = exporter; }

    // The file for a drop into `folder`: `filename` there, or, when taken,
    // "<name> NN.<extension>" with the first free number from 01 up.
    static QUrl freeFileURL(const QUrl& folder, const QString& filename);
    // Chooses the file for a drop into `folder` and returns the names to
    // report to the file manager.
    QStringList prepareDrop(const QUrl& folder);
    // The drop has happened: hands the chosen file, if any, to the exporter.
    void finishDrop();

signals:
    void dragStarted();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<QUrl> exportForDrop();

    QString filename_;
    FileExporter* exporter_ = nullptr;
    // The file prepareDrop chose, until finishDrop hands it on.
    QUrl dropFileUrl_;
    std::unique_ptr<QTemporaryDir> dropFolder_;
};
