// The desktop window: every argument is a document (address, file or
// folder) to open.

#include "app/TessaryApplication.h"
#include "jobs/AllocatorArenas.h"

#include <QStringList>

int main(int argc, char** argv)
{
    useOneAllocatorArena();
    QStringList documents;
    for (int i = 1; i < argc; ++i) documents << QString::fromLocal8Bit(argv[i]);
    return TessaryApplication::run(argc, argv, documents);
}
