// Draws every picture and sound that the station, the administrator window and every dialog load at run time:
//   tallyport_skin <runtime folder>
// writes <runtime folder>/img/*.png and <runtime folder>/sound/*.wav. The output depends only on
// the installed fonts, so a build always ships the same artwork.
#include "Skin.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tallyport_skin <runtime folder>\n");
        return 2;
    }
    try {
        skin::RequireFonts();
        const QDir root(QString::fromLocal8Bit(argv[1]));
        for (const char* sub : {"img", "sound"}) {
            if (!root.mkpath(QString::fromLatin1(sub)))
                throw skin::SkinError(
                    QStringLiteral("cannot create %1").arg(root.filePath(QString::fromLatin1(sub))));
        }
        skin::DrawGlyphs(QDir(root.filePath(QStringLiteral("img"))));
        skin::DrawStation(QDir(root.filePath(QStringLiteral("img"))));
        skin::DrawAdmin(QDir(root.filePath(QStringLiteral("img"))));
        skin::DrawOutput(QDir(root.filePath(QStringLiteral("img"))));
        skin::WriteSounds(QDir(root.filePath(QStringLiteral("sound"))));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tallyport_skin: %s\n", e.what());
        return 1;
    }
    return 0;
}
