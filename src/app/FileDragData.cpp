/*
 * Drag data that offers only a URI list and calls its provider the first time that list is read,
 * keeping the result so that later reads export nothing more.
 */
#include "app/FileDragData.h"

namespace {
const QString kUriList = QStringLiteral("text/uri-list");
}

FileDragData::FileDragData(Provider provider) : provider_(std::move(provider))
{
}

QStringList FileDragData::formats() const
{
    return {kUriList};
}

bool FileDragData::hasFormat(const QString& mimeType) const
{
    return mimeType == kUriList;
}

QVariant FileDragData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType != kUriList) return QMimeData::retrieveData(mimeType, type);
    if (!provided_) {
        provided_ = true;
        urls_ = provider_();
    }
    QVariantList list;
    for (const QUrl& url : urls_) list.append(url);
    return list;
}
