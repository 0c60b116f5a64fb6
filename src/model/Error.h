#pragma once

#include <QLatin1String>
#include <QString>

// An expected failure handed to whoever must report it: a domain naming the
// subsystem that failed, an integer code within that domain and a text fit to
// show to the user ("Page.captureScreenshot timed out after 30 s"). A value
// type; copies are cheap and may cross threads. Every library returns its
// failures as this type, inside a Result.
class Error {
public:
    // The system's own domain and its codes.
    static constexpr QLatin1String TessaryDomain{"Tessary"};
    enum TessaryCode : int {
        OutputFileNotCreated = 4,
        PageRefusedCapture = 5,
        NoLayers = 6,        // the page gave no layer to write
        DocumentTooLarge = 7, // the format cannot hold the document
        Cancelled = 8,
    };
    // Failures of the browser and the protocol that drives it.
    static constexpr QLatin1String EngineDomain{"Engine"};

    Error(QString domain, int code, QString localizedDescription);
    // An error in the domain "Tessary".
    static Error tessary(TessaryCode code, QString localizedDescription);
    // An error of the engine (browser, protocol, page scripts, image codecs).
    static Error engine(QString localizedDescription);
    // A command the browser did not answer in time (code 2 of the engine).
    static Error engineTimeout(QString localizedDescription);
    bool isEngineTimeout() const { return domain_ == EngineDomain && code_ == 2; }

    const QString& domain() const { return domain_; }
    int code() const { return code_; }
    const QString& localizedDescription() const { return localizedDescription_; }
    // "Tessary 5: <description>", for logs and test output.
    QString debugDescription() const;
    bool is(TessaryCode code) const { return domain_ == TessaryDomain && code_ == code; }

    friend bool operator==(const Error&, const Error&) = default;

private:
    QString domain_;
    int code_;
    QString localizedDescription_;
};
