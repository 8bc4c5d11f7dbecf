#include "AppIcon.h"

QIcon QuilletIcon()
{
    QIcon own;
    for (const char* size : {"16x16", "32x32", "48x48", "256x256"})
        own.addFile(QStringLiteral(":/icons/%1/org.quillet.Quillet.png").arg(QLatin1String(size)));
    return QIcon::fromTheme(QStringLiteral("org.quillet.Quillet"), own);
}
