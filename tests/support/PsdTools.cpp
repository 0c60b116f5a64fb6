/*
 * Keeps one long-running psd-tools Python process per test program and exchanges JSON requests
 * with it, one compact line each way. compare and read build a request object and pass it to the
 * static Service, which starts the process at the first request. ask writes the line and reads
 * until a full answer line arrives; if the process dies or stays silent, it is killed and
 * restarted once before the request is reported as a failure. At program end the destructor closes
 * the process's input so the service can finish.
 */
#include "PsdTools.h"

#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kAnswerBound = 10 * 60 * 1000; // the largest composites take minutes under load

class Service {
public:
    Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    // The service ends when its input does.
    ~Service()
    {
        if (!started()) return;
        // Closing standard input is how the service learns to stop; it gets 10 s before being
        // killed.
        process_->closeWriteChannel();
        if (!process_->waitForFinished(10000)) process_->kill();
        process_->waitForFinished();
    }

    QJsonObject ask(const QJsonObject& request)
    {
        // Compact JSON has no newlines of its own, so the trailing newline marks the end of each
        // request.
        const QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
        QByteArray lastWords;
        // A service that died (or hangs) is started afresh once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!started() && !start()) return {};
            process_->write(line);
            QByteArray answer;
            // Reading stops at the newline or when the process leaves the Running state, and a
            // wait with no new data for kAnswerBound gives up.
            while (!answer.endsWith('\n') && process_->state() == QProcess::Running) {
                if (!process_->canReadLine() && !process_->waitForReadyRead(kAnswerBound)) break;
                answer += process_->readLine();
            }
            if (answer.endsWith('\n')) {
                const QJsonObject result = QJsonDocument::fromJson(answer).object();
                // An answer carrying "error" is still returned to the caller, but it also fails
                // the current test.
                if (result.contains(QStringLiteral("error")))
                    ADD_FAILURE() << "psd-tools: " << result.value(QStringLiteral("error")).toString().toStdString();
                return result;
            }
            // Standard error is saved before the process is dropped, so the final failure can show
            // why it died.
            lastWords = process_->readAllStandardError();
            process_->kill();
            process_->waitForFinished();
            process_.reset();
        }
        ADD_FAILURE() << "psd-tools did not answer: " << lastWords.right(4000).toStdString();
        return {};
    }

private:
    // A process that has exited counts as not started, which triggers a fresh start on the next
    // attempt.
    bool started() const { return process_ && process_->state() == QProcess::Running; }

    bool start()
    {
        process_ = std::make_unique<QProcess>();
        process_->setProgram(QStringLiteral("/usr/bin/python3"));
        process_->setArguments({QStringLiteral(TESSARY_READERS_DIR "/psd_service.py")});
        process_->start();
        if (process_->waitForStarted()) return true;
        ADD_FAILURE() << "psd-tools did not start: " << process_->errorString().toStdString();
        process_.reset();
        return false;
    }

    std::unique_ptr<QProcess> process_;
};

Service& service()
{
    // A function-local static is created at the first request and destroyed when the program ends,
    // which runs the shutdown in the destructor.
    static Service instance;
    return instance;
}

} // namespace

namespace PsdTools {

QJsonObject compare(const QString& psdPath, const QString& referencePng, const QString& diffPng, bool merged)
{
    QJsonObject request{{QStringLiteral("compare"), psdPath}, {QStringLiteral("reference"), referencePng},
                        {QStringLiteral("merged"), merged}};
    if (!diffPng.isEmpty()) request.insert(QStringLiteral("diff"), diffPng);
    return service().ask(request);
}

QJsonObject read(const QString& psdPath, bool pixels, bool composite)
{
    return service().ask(
        {{QStringLiteral("read"), psdPath}, {QStringLiteral("pixels"), pixels}, {QStringLiteral("composite"), composite}});
}

} // namespace PsdTools
