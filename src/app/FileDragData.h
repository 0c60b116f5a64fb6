#pragma once

#include <QList>
#include <QMimeData>
#include <QUrl>

#include <functional>

// What a drag-out button hands to the drop target: a file list that is made
// only when the target asks for it (on the drop), so a drag that is never
// dropped exports nothing.
class FileDragData : public QMimeData {
    Q_OBJECT

public:
    using Provider = std::function<QList<QUrl>()>;
    explicit FileDragData(Provider provider);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    Provider provider_;
    mutable bool provided_ = false;
    mutable QList<QUrl> urls_;
};
