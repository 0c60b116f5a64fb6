/*
 * Turns a browser load-error code into a readable sentence followed by the code itself, by
 * scanning a table of exact codes and code families in order. A code no row matches comes back
 * unchanged. Sentences are only marked for translation in the table and are translated when
 * describe returns one.
 */
#include "app/LoadErrorText.h"

#include <QCoreApplication>

#include <array>

namespace {

// A row of the table; its text stays untranslated until describe looks it up.
struct Sentence {
    const char* code; // a code, or the start of a family of codes ending in "_"
    const char* text;
};

// Searched from the top, and the first match wins: prefix rows catch whole families, so
// "net::ERR_CERT_DATE_INVALID" gets the certificate sentence. Several codes share one sentence.
constexpr std::array kSentences{
    Sentence{"net::ERR_NAME_NOT_RESOLVED", QT_TRANSLATE_NOOP("LoadErrorText", "The server's address could not be found.")},
    Sentence{"net::ERR_NAME_RESOLUTION_FAILED", QT_TRANSLATE_NOOP("LoadErrorText", "The server's address could not be found.")},
    Sentence{"net::ERR_CONNECTION_REFUSED", QT_TRANSLATE_NOOP("LoadErrorText", "The server refused the connection.")},
    Sentence{"net::ERR_CONNECTION_TIMED_OUT", QT_TRANSLATE_NOOP("LoadErrorText", "The server took too long to respond.")},
    Sentence{"net::ERR_TIMED_OUT", QT_TRANSLATE_NOOP("LoadErrorText", "The server took too long to respond.")},
    Sentence{"net::ERR_CONNECTION_RESET", QT_TRANSLATE_NOOP("LoadErrorText", "The connection was reset.")},
    Sentence{"net::ERR_CONNECTION_CLOSED", QT_TRANSLATE_NOOP("LoadErrorText", "The server closed the connection.")},
    Sentence{"net::ERR_EMPTY_RESPONSE", QT_TRANSLATE_NOOP("LoadErrorText", "The server sent no data.")},
    Sentence{"net::ERR_ADDRESS_UNREACHABLE", QT_TRANSLATE_NOOP("LoadErrorText", "The server cannot be reached.")},
    Sentence{"net::ERR_INTERNET_DISCONNECTED", QT_TRANSLATE_NOOP("LoadErrorText", "This computer is not connected to the internet.")},
    Sentence{"net::ERR_NETWORK_CHANGED", QT_TRANSLATE_NOOP("LoadErrorText", "The network changed while the page was loading.")},
    Sentence{"net::ERR_PROXY_CONNECTION_FAILED", QT_TRANSLATE_NOOP("LoadErrorText", "The proxy server cannot be reached.")},
    Sentence{"net::ERR_CERT_", QT_TRANSLATE_NOOP("LoadErrorText", "The server's certificate is not trusted.")},
    Sentence{"net::ERR_SSL_", QT_TRANSLATE_NOOP("LoadErrorText", "A secure connection to the server could not be made.")},
    Sentence{"net::ERR_TOO_MANY_REDIRECTS", QT_TRANSLATE_NOOP("LoadErrorText", "The page redirects in a loop.")},
    Sentence{"net::ERR_INVALID_URL", QT_TRANSLATE_NOOP("LoadErrorText", "The address is not valid.")},
    Sentence{"net::ERR_UNSAFE_PORT", QT_TRANSLATE_NOOP("LoadErrorText", "The browser does not connect to this port.")},
    Sentence{"net::ERR_FILE_NOT_FOUND", QT_TRANSLATE_NOOP("LoadErrorText", "The file could not be found.")},
    Sentence{"net::ERR_ACCESS_DENIED", QT_TRANSLATE_NOOP("LoadErrorText", "The file could not be read.")},
    Sentence{"net::ERR_BLOCKED_BY_", QT_TRANSLATE_NOOP("LoadErrorText", "The page was blocked.")},
    Sentence{"net::ERR_ABORTED", QT_TRANSLATE_NOOP("LoadErrorText", "The page was not shown (it may be a download).")},
    Sentence{"net::ERR_HTTP2_", QT_TRANSLATE_NOOP("LoadErrorText", "The server's answer could not be read.")},
};

// A pattern ending in "_" matches by prefix, any other by equality: "net::ERR_SSL_" matches
// "net::ERR_SSL_PROTOCOL_ERROR", while "net::ERR_ABORTED" matches only itself.
bool matches(const QString& errorText, const char* code)
{
    const QLatin1String pattern(code);
    return pattern.endsWith(QLatin1Char('_')) ? errorText.startsWith(pattern) : errorText == pattern;
}

} // namespace

QString LoadErrorText::describe(const QString& errorText)
{
    // For "net::ERR_NAME_NOT_RESOLVED" the result is the translated sentence about the address, a
    // newline, then the code as given.
    for (const Sentence& sentence : kSentences)
        if (matches(errorText, sentence.code))
            return QCoreApplication::translate("LoadErrorText", sentence.text) + QLatin1Char('\n') + errorText;
    // No row matched: the raw text alone.
    return errorText;
}
