/*
 * Starts the separate window program. Its path is looked for beside the running executable, then
 * on PATH; exec then replaces this process with it, passing on the same arguments after the
 * program name.
 */
#include "cli/WindowProgram.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

const char* const kProgram = "tessary-window";

// The window program beside this one (the build folder or the installed
// bin folder), else the first on PATH.
QString windowProgramPath()
{
    // /proc/self/exe resolves to the running binary, so a build folder and an installed bin folder
    // each find their own sibling first.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString beside = QFileInfo(self).absoluteDir().filePath(QLatin1String(kProgram));
    if (QFileInfo(beside).isExecutable()) return beside;
    return QStandardPaths::findExecutable(QLatin1String(kProgram));
}

} // namespace

bool WindowProgram::hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int WindowProgram::exec(int argc, char** argv)
{
    const QString path = windowProgramPath();
    if (path.isEmpty()) {
        std::fprintf(stderr, "tessary: the window program %s is not installed\n", kProgram);
        return 1;
    }
    const QByteArray file = path.toLocal8Bit();
    std::vector<char*> arguments;
    // argv[0] becomes the resolved path, and the list ends with the null execv requires.
    arguments.push_back(const_cast<char*>(file.constData()));
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execv(file.constData(), arguments.data());
    // Reached only when execv fails, with errno still holding its reason.
    std::fprintf(stderr, "tessary: cannot start %s: %s\n", file.constData(), std::strerror(errno));
    return 1;
}
