#pragma once

#include <QFileDialog>
#include <QUrl>

class QCheckBox;

// The save dialog of an export: a file name, the format (the dialog's file
// type choice, one entry per ExportFormat index), whether text becomes
// editable text layers, whether plain boxes become editable shape layers,
// and whether a PSD's channels are compressed (a smaller file).
//
// Like a file type choice should, it keeps the name's extension in step
// with the format: choosing another format swaps a "psd" or "png" extension
// for the format's own, and a name whose extension is neither gets the
// format's extension added when the dialog is accepted, before the dialog
// asks whether to replace an existing file, so the question names the file
// that will be written.
class ExportDialog : public QFileDialog {
    Q_OBJECT

public:
    // `fileName` is the proposed base name, without extension.
    ExportDialog(QWidget* parent, const QString& directory, const QString& fileName);

    // The selected format, an ExportFormat index.
    int formatIndex() const;
    void selectFormat(int index);
    bool textLayers() const;
    QCheckBox* textLayersCheckBox() const { return textLayers_; }
    bool shapeLayers() const;
    QCheckBox* shapeLayersCheckBox() const { return shapeLayers_; }
    bool smallerFile() const;
    QCheckBox* smallerFileCheckBox() const { return smallerFile_; }

    // The name typed in the dialog's name field.
    QString typedName() const;
    void setTypedName(const QString& name);

    // The chosen file, once accepted.
    QUrl fileURL() const;

    // The name with the format's extension, unless it already has "psd" or
    // "png" (in any letter case).
    static QString nameWithExtension(const QString& name, int index);
    // The name with a "psd" or "png" extension swapped for the format's.
    static QString nameForFormat(const QString& name, int index);

public slots:
    void accept() override;

private:
    void formatSelected();

    QCheckBox* textLayers_ = nullptr;
    QCheckBox* shapeLayers_ = nullptr;
    QCheckBox* smallerFile_ = nullptr;
};
