/*
 * Builds Error values whose factories fix the domain. Engine errors use code 1 in general and code
 * 2 for timeouts, which is the pair that isEngineTimeout checks.
 */
#include "model/Error.h"

Error::Error(QString domain, int code, QString localizedDescription)
    : domain_(std::move(domain)), code_(code), localizedDescription_(std::move(localizedDescription))
{
}

Error Error::tessary(TessaryCode code, QString localizedDescription)
{
    return Error(TessaryDomain, code, std::move(localizedDescription));
}

Error Error::engine(QString localizedDescription)
{
    return Error(EngineDomain, 1, std::move(localizedDescription));
}

Error Error::engineTimeout(QString localizedDescription)
{
    return Error(EngineDomain, 2, std::move(localizedDescription));
}

QString Error::debugDescription() const
{
    return QStringLiteral("%1 %2: %3").arg(domain_).arg(code_).arg(localizedDescription_);
}
