#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {
const char* const kUsage =
    "Usage: tessary [--version] [--help]\n"
    "\n"
    "Turns web pages into layered PSD documents.\n"
    "\n"
    "  --version   print the program's name and version\n"
    "  --help      print this help\n";
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARY_VERSION));
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--version")) {
        std::printf("Tessary %s\n", TESSARY_VERSION);
        return 0;
    }
    if (args.isEmpty() || args.value(0) == QLatin1String("--help") || args.value(0) == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::fprintf(stderr, "tessary: unknown argument '%s'\n\n%s", qPrintable(args.value(0)), kUsage);
    return 2;
}
