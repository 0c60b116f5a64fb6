/*
 * Builds the export save dialog on Qt's widget file dialog, adds three check boxes under its grid,
 * and keeps the typed name's extension matched to the chosen filter. Both a filter the user picks
 * and selectFormat go through formatSelected, which swaps a psd or png extension for the format's
 * own. accept adds the extension to a name without one before the base class checks the file,
 * unless the name is a folder. The name field is found by its object name, with selectFile used
 * when the field is absent.
 */
#include "app/ExportDialog.h"

#include "app/ExportFormat.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>

namespace {

QString extensionOf(const QString& name)
{
    // Lower-cased, so "Page.PSD" counts as a psd name.
    return QFileInfo(name).suffix().toLower();
}

bool hasExportExtension(const QString& name)
{
    const QString extension = extensionOf(name);
    return extension == QLatin1String("psd") || extension == QLatin1String("png");
}

} // namespace

ExportDialog::ExportDialog(QWidget* parent, const QString& directory, const QString& fileName)
    : QFileDialog(parent, tr("Export"), directory)
{
    // Qt's own dialog: the platform's cannot hold the text-layer choice.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilters({tr("Photoshop document (*.psd)"),
                    tr("Photoshop document, maximum compatibility (*.psd)"),
                    tr("PNG image (*.png)")});
    textLayers_ = new QCheckBox(tr("Make text editable (text layers)"), this);
    textLayers_->setToolTip(tr("Text also becomes text layers that an image editor can edit; "
                               "the rendered text stays as it is."));
    shapeLayers_ = new QCheckBox(tr("Make boxes editable (shape layers)"), this);
    shapeLayers_->setToolTip(tr("Plain boxes also become shape layers whose fill, outline and border an image "
                                "editor can edit; their rendered pixels stay as they are."));
    smallerFile_ = new QCheckBox(tr("Smaller file"), this);
    smallerFile_->setToolTip(tr("The layers' pixels are written with run-length compression: "
                                "a smaller file that takes a little longer to write."));
    // Each box goes on a new row spanning every column (-1). If the layout is not a grid, the
    // boxes are added to no layout.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addWidget(textLayers_, grid->rowCount(), 0, 1, -1);
        grid->addWidget(shapeLayers_, grid->rowCount(), 0, 1, -1);
        grid->addWidget(smallerFile_, grid->rowCount(), 0, 1, -1);
    }
    connect(this, &QFileDialog::filterSelected, this, &ExportDialog::formatSelected);
    selectFormat(ExportFormat::Psd);
    setTypedName(nameWithExtension(fileName, ExportFormat::Psd));
}

int ExportDialog::formatIndex() const
{
    // Filter order matches the ExportFormat indices, so "PNG image (*.png)" gives 2; a filter not
    // found falls back to Psd.
    const int index = int(nameFilters().indexOf(selectedNameFilter()));
    return index < 0 ? ExportFormat::Psd : index;
}

void ExportDialog::selectFormat(int index)
{
    // Called directly as well, so choosing a format in code renames the typed name just as a
    // user's choice does.
    selectNameFilter(nameFilters().value(index));
    formatSelected();
}

bool ExportDialog::textLayers() const
{
    return textLayers_->isChecked();
}

bool ExportDialog::shapeLayers() const
{
    return shapeLayers_->isChecked();
}

bool ExportDialog::smallerFile() const
{
    return smallerFile_->isChecked();
}

QString ExportDialog::typedName() const
{
    // "fileNameEdit" is the object name of the name field in Qt's widget dialog; when it is
    // absent, the result is empty.
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return field ? field->text() : QString();
}

void ExportDialog::setTypedName(const QString& name)
{
    if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        field->setText(name);
    else
        selectFile(name);
}

QUrl ExportDialog::fileURL() const
{
    return selectedUrls().value(0);
}

QString ExportDialog::nameWithExtension(const QString& name, int index)
{
    // An empty name stays empty; "page" with the Png index becomes "page.png", and "page.PSD" is
    // left as it is.
    if (name.isEmpty() || hasExportExtension(name)) return name;
    return name + QLatin1Char('.') + ExportFormat::allowedFileTypes(index).first();
}

QString ExportDialog::nameForFormat(const QString& name, int index)
{
    if (!hasExportExtension(name)) return name;
    const QString extension = QFileInfo(name).suffix();
    // The dot is kept and only the suffix is replaced: "shot.psd" with the Png index becomes
    // "shot.png"; "notes.txt" is unchanged.
    return name.left(name.size() - extension.size()) + ExportFormat::allowedFileTypes(index).first();
}

void ExportDialog::formatSelected()
{
    const QString name = typedName();
    const QString renamed = nameForFormat(name, formatIndex());
    // Set only when the name changes, so the field is not rewritten for nothing.
    if (renamed != name) setTypedName(renamed);
}

void ExportDialog::accept()
{
    const QString name = typedName();
    // A folder's name opens the folder, as in any save dialog.
    const bool isFolder = !name.isEmpty() && QFileInfo(directory().absoluteFilePath(name)).isDir();
    // Done before QFileDialog::accept, so its overwrite question names the file that will actually
    // be written.
    if (!isFolder) setTypedName(nameWithExtension(name, formatIndex()));
    QFileDialog::accept();
}
