// Renders the application's scalable icon into the PNG sizes of the hicolor theme at build time, so
// that desktops and launchers without an SVG loader still find "tolvane".
//
// tolvane-render-icon <svg> <output folder> <size>...
// writes <output folder>/<size>x<size>/apps/tolvane.png for each size.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: tolvane-render-icon <svg> <output folder> <size>...\n");
        return 2;
    }
    // Rendering needs no display; the build may run without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "tolvane-render-icon: %s is not a readable SVG\n", argv[1]);
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "tolvane-render-icon: %s is not a size\n", argv[i]);
            return 1;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        if (!output.mkpath(folder) ||
            !image.save(output.filePath(folder + "/tolvane.png"), "PNG")) {
            std::fprintf(stderr, "tolvane-render-icon: cannot write %s\n",
                         qPrintable(output.filePath(folder + "/tolvane.png")));
            return 1;
        }
    }
    return 0;
}
