/*
 * Runs outside PSD readers as child processes and turns what they print into results for tests.
 * psd-tools under python3 and ag-psd under node each print a JSON report that jsonResult parses
 * into a ReaderResult. ImageMagick's identify gives one text line per image, and convert gives the
 * merged image as raw RGBA bytes. Every run goes through run(), which works in the readers
 * directory within a five-minute bound and folds a failed start, a timeout, a crash or a non-zero
 * exit into an error string.
 */
#include "ThirdPartyReaders.h"

#include "ProcessRun.h"

#include <QJsonDocument>

namespace {

constexpr int timeoutMs = 300000;

struct ProcessOutput {
    QByteArray out;
    QString error;
};

ProcessOutput run(const QString& program, const QStringList& arguments)
{
    const ProcessRun run = runProcess(program, arguments, std::chrono::milliseconds(timeoutMs), QStringLiteral(TESSARY_READERS_DIR));
    if (run.failure.isEmpty() && run.exitCode == 0) return {run.out, {}};
    // A non-zero exit keeps its output alongside the error, while a failed start, timeout or crash
    // returns no bytes.
    return {run.failure.isEmpty() ? run.out : QByteArray(), run.describe(program)};
}

ReaderResult jsonResult(const ProcessOutput& output)
{
    if (!output.error.isEmpty()) return {{}, output.error};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(output.out, &parseError);
    // Anything but a top-level object counts as no report, an array as much as unparsable text.
    if (!document.isObject()) return {{}, QStringLiteral("no JSON report: ") + parseError.errorString()};
    return {document.object(), {}};
}

// ImageMagick reads its resource limits from the tests' own policy, which
// lets documents be as tall as the format allows.
ProcessOutput runImageMagick(const QString& program, const QStringList& arguments)
{
    // qputenv changes this process's environment, which the child process inherits, and the
    // variable stays set afterwards.
    qputenv("MAGICK_CONFIGURE_PATH", TESSARY_READERS_DIR "/imagemagick");
    return run(program, arguments);
}

} // namespace

ReaderResult readWithPsdTools(const QString& path, bool composite)
{
    QStringList arguments{QStringLiteral(TESSARY_READERS_DIR "/psd_tools_read.py"), path, QStringLiteral("--pixels")};
    if (composite) arguments << QStringLiteral("--composite");
    return jsonResult(run(QStringLiteral("/usr/bin/python3"), arguments));
}

ReaderResult readWithAgPsd(const QString& path)
{
    return jsonResult(run(QStringLiteral("node"), {QStringLiteral(TESSARY_READERS_DIR "/ag_psd_read.js"), path, QStringLiteral("--pixels")}));
}

IdentifyResult identifyWithImageMagick(const QString& path)
{
    const ProcessOutput output =
        runImageMagick(QStringLiteral("/usr/bin/identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h%X%Y %l\\n"), path});
    if (!output.error.isEmpty()) return {{}, output.error};
    return {QString::fromUtf8(output.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), {}};
}

QByteArray mergedImageWithImageMagick(const QString& path, QString* error)
{
    const ProcessOutput output = runImageMagick(QStringLiteral("/usr/bin/convert"),
                                                {path + QStringLiteral("[0]"), QStringLiteral("-depth"), QStringLiteral("8"),
                                                 QStringLiteral("rgba:-")});
    // The bytes come back even when the error is set, as they do after a non-zero exit.
    if (error) *error = output.error;
    return output.out;
}
