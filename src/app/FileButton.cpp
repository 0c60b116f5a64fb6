/*
 * A label that starts a file drag: a left press makes a fresh temporary folder and a drag whose
 * data is a file list built only when the drop target reads it. At that moment exportForDrop picks
 * a free name in the temporary folder with prepareDrop, has the exporter write the file there with
 * finishDrop, and hands the file's URL to the target, which copies it. dropFileUrl_ carries the
 * chosen file between those two steps.
 */
#include "app/FileButton.h"

#include "app/FileDragData.h"
#include "app/FileExporter.h"

#include <QDrag>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>

FileButton::FileButton(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::OpenHandCursor);
}

FileButton::~FileButton() = default;

void FileButton::setFilename(const QString& filename)
{
    filename_ = filename;
    setToolTip(tr("Drag to a folder to save %1").arg(filename));
}

QUrl FileButton::freeFileURL(const QUrl& folder, const QString& filename)
{
    QString base = folder.toLocalFile();
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    QString candidate = base + filename;
    const QFileInfo name(filename);
    const QString stem = name.completeBaseName(), extension = name.suffix();
    // While the name is taken, numbered names are tried from 01: with "News.psd" taken the result
    // is "News 01.psd", then "News 02.psd"; the number pads to two digits, so 100 and above are
    // written in full.
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = base + QStringLiteral("%1 %2.%3").arg(stem).arg(n, 2, 10, QLatin1Char('0')).arg(extension);
    return QUrl::fromLocalFile(candidate);
}

QStringList FileButton::prepareDrop(const QUrl& folder)
{
    dropFileUrl_ = freeFileURL(folder, filename_);
    return {dropFileUrl_.fileName()};
}

void FileButton::finishDrop()
{
    // With no file chosen, or one already handed on, a second call exports nothing.
    if (dropFileUrl_.isEmpty()) return;
    const QUrl file = dropFileUrl_;
    dropFileUrl_.clear();
    if (exporter_) exporter_->exportToFile(file);
}

QList<QUrl> FileButton::exportForDrop()
{
    if (!dropFolder_ || !dropFolder_->isValid()) return {};
    prepareDrop(QUrl::fromLocalFile(dropFolder_->path()));
    const QUrl file = dropFileUrl_;
    finishDrop();
    return {file};
}

void FileButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton || filename_.isEmpty()) return;
    // The previous drop folder goes now: the file manager has copied from it.
    dropFolder_ = std::make_unique<QTemporaryDir>();
    auto* drag = new QDrag(this);
    drag->setMimeData(new FileDragData([this] { return exportForDrop(); }));
    if (const QPixmap icon = pixmap(); !icon.isNull()) {
        drag->setPixmap(icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        drag->setHotSpot(QPoint(16, 16));
    }
    emit dragStarted();
    drag->exec(Qt::CopyAction);
    // A file chosen by prepareDrop but never finished is not carried into the next drag.
    dropFileUrl_.clear();
}
