#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// What a third-party reader made of a file: its JSON report, or the reason it
// failed (exit status and error output).
struct ReaderResult {
    QJsonObject report;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// psd-tools (Debian's python3-psd-tools), through tests/readers/psd_tools_read.py.
// The report holds each pixel layer's and the merged image's pixel digest;
// with composite, also compositeMaxDiff.
ReaderResult readWithPsdTools(const QString& path, bool composite);
// ag-psd from npm in strict mode, through tests/readers/ag_psd_read.js, with
// the same pixel digests.
ReaderResult readWithAgPsd(const QString& path);

// A line per image that ImageMagick's identify found: "WxH+X+Y label".
struct IdentifyResult {
    QStringList frames;
    QString error;
};
IdentifyResult identifyWithImageMagick(const QString& path);
// The merged image as ImageMagick decodes it: raw RGBA, 8 bits a sample.
QByteArray mergedImageWithImageMagick(const QString& path, QString* error);
