#pragma once

#include <QLatin1String>
#include <QString>

// An expected failure handed to whoever must report it: a domain naming the
// subsystem that failed, an integer code within that domain and a text fit to
// show to the user. A value type; copies are cheap and may cross threads.
class Error {
public:
    // The system's own domain and its codes.
    static constexpr QLatin1String TessaryDomain{"Tessary"};
    enum TessaryCode : int {
        OutputFileNotCreated = 4,
        PageRefusedCapture = 5,
    };

    Error(QString domain, int code, QString localizedDescription);
    // An error in the domain "Tessary".
    static Error tessary(TessaryCode code, QString localizedDescription);

    const QString& domain() const { return domain_; }
    int code() const { return code_; }
    const QString& localizedDescription() const { return localizedDescription_; }
    // "Tessary 5: <description>", for logs and test output.
    QString debugDescription() const;

    friend bool operator==(const Error&, const Error&) = default;

private:
    QString domain_;
    int code_;
    QString localizedDescription_;
};
