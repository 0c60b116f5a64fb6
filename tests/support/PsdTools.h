#pragma once

#include <QJsonObject>
#include <QString>

// psd-tools (Debian's python3-psd-tools) for a test program: one Python
// process, started at the first request and kept until the program ends,
// that reads documents and compares their layers' composite with reference
// pictures (tests/readers/psd_service.py). A request that fails is reported
// as a test failure and answered with an empty object.
namespace PsdTools {

// What tests/readers/psd_compare.py prints for the document and reference
// (DIFF.png written where `diffPng` is not empty; with `merged`, the merged
// image is compared with the same composite).
QJsonObject compare(const QString& psdPath, const QString& referencePng, const QString& diffPng = {}, bool merged = false);

// What tests/readers/psd_tools_read.py prints for the document.
QJsonObject read(const QString& psdPath, bool pixels = false, bool composite = false);

} // namespace PsdTools
