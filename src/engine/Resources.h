#pragma once

#include <QString>

// The program's resource folder (page scripts, jQuery): TESSARY_RESOURCES when
// set, else "share/tessary" beside the folder of the executable (the installed
// <prefix>/share/tessary for <prefix>/bin/tessary), else "resources" beside the
// folder of the executable (<build>/resources for <build>/bin/tessary), else
// "resources" beside the executable.
class Resources {
public:
    static QString folder();
    // Path of the resource `name`.`type`; empty when there is no such file.
    static QString path(const QString& name, const QString& type);
    // The resource's text as UTF-8. A missing or unreadable resource means a
    // broken installation: throws std::runtime_error with "<name> not found!"
    // or "File <path> could not be loaded: <reason>".
    static QString text(const QString& name, const QString& type);
};
