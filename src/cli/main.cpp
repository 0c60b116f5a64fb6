/*
 * Decides between the desktop window and the command line before any Qt application exists, then
 * dispatches the command line by its first argument. A first argument that is neither an option
 * nor a command name is taken as documents for the window. With no arguments, the window opens
 * when a display exists; otherwise the bundled welcome page is captured.
 */
#include "cli/CaptureCommand.h"
#include "cli/Command.h"
#include "cli/Interruption.h"
#include "cli/ScreenshotCommand.h"
#include "cli/WindowProgram.h"
#include "engine/Resources.h"
#include "jobs/AllocatorArenas.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const Command* const kCommands[] = {&kCaptureCommand, &kScreenshotCommand};

void printUsage(FILE* out)
{
    std::fputs("Usage: tessary [--version] [--help] <command> [arguments]\n"
               "       tessary [<address or file>...]\n"
               "\n"
               "Turns web pages into layered PSD documents.\n"
               "\n"
               "Without a command, tessary opens its window on the desktop with the\n"
               "given address, file or folder (or the welcome page); without a display\n"
               "and without arguments it captures the welcome page to welcome.psd.\n"
               "\n"
               "  --version   print the program's name and version\n"
               "  --help      print this help\n"
               "\n"
               "Commands:\n",
               out);
    // Names are padded to 11 columns so the summaries line up, and the list follows kCommands'
    // order.
    for (const Command* command : kCommands) std::fprintf(out, "  %-11s %s\n", command->name, command->summary);
    std::fputs("\n'tessary <command> --help' describes a command.\n", out);
}

// Without arguments: the bundled welcome page becomes welcome.psd in the
// current folder, and its layer tree is printed.
int captureWelcomePage()
{
    const QString welcome = Resources::path(QStringLiteral("welcome"), QStringLiteral("html"));
    if (welcome.isEmpty()) {
        std::fprintf(stderr, "tessary: the welcome page is missing from %s\n", qPrintable(Resources::folder()));
        return 1;
    }
    std::fprintf(stderr, "tessary: capturing the welcome page into welcome.psd ('tessary --help' lists the commands)\n");
    // Goes through the capture command's own parsing, as if `tessary capture` had been given these
    // arguments.
    return runCaptureCommand({welcome, QStringLiteral("-o"), QStringLiteral("welcome.psd"), QStringLiteral("--print-tree")});
}

// Arguments that name no command and no option are documents (addresses,
// files, folders) to open in the window.
bool opensWindow(int argc, char** argv)
{
    // With no arguments, only the display decides: with one the window opens, and without one main
    // falls through to the welcome capture.
    if (argc < 2) return WindowProgram::hasDisplay();
    const QString first = QString::fromLocal8Bit(argv[1]);
    // Any option keeps the command line, so an unknown option such as --foo ends at the "unknown
    // argument" message in main.
    if (first.startsWith(QLatin1Char('-'))) return false;
    for (const Command* command : kCommands)
        if (first == QLatin1String(command->name)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    useOneAllocatorArena();
    // Runs before QCoreApplication is built; exec replaces the process, so on success nothing
    // below runs.
    if (opensWindow(argc, argv)) {
        if (!WindowProgram::hasDisplay()) {
            std::fprintf(stderr, "tessary: no display to open a window on ('tessary --help' lists the commands)\n");
            // Arguments named documents but neither DISPLAY nor WAYLAND_DISPLAY is set; the exit
            // status is 2, as for an unknown argument.
            return 2;
        }
        return WindowProgram::exec(argc, argv);
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARY_VERSION));
    Interruption::install();
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--version")) {
        std::printf("Tessary %s\n", TESSARY_VERSION);
        return 0;
    }
    // Reached only without a display, since an empty argument list with a display already went to
    // the window.
    if (args.isEmpty()) return captureWelcomePage();
    if (args.value(0) == QLatin1String("--help") || args.value(0) == QLatin1String("-h")) {
        printUsage(stdout);
        return 0;
    }
    for (const Command* command : kCommands)
        if (args.value(0) == QLatin1String(command->name)) return command->run(args.mid(1));
    std::fprintf(stderr, "tessary: unknown argument '%s'\n\n", qPrintable(args.value(0)));
    printUsage(stderr);
    return 2;
}
