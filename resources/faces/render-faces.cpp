// Draws the face pictures from the Noto Color Emoji font: one 64 x 64 PNG per line of faces.tsv
// (file name, Unicode code point in hexadecimal), written beside this file. Run by
// render-faces.sh; the pictures are kept in the repository, so a build does not need the font.
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: render-faces FONT faces.tsv OUTDIR\n");
    return 2;
  }
  const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
  const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
  if (family.isEmpty()) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  QFile list(QString::fromLocal8Bit(argv[2]));
  if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) return 1;
  QTextStream in(&list);
  in.readLine();  // header
  int written = 0;
  while (!in.atEnd()) {
    const QStringList cols = in.readLine().split(QLatin1Char('\t'));
    if (cols.size() < 2) continue;
    bool ok = false;
    const char32_t cp = char32_t(cols[1].toUInt(&ok, 16));
    if (!ok) return 1;
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font(family);
    font.setPixelSize(54);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QString::fromUcs4(&cp, 1));
    p.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]) + QLatin1Char('/') + cols[0], "PNG")) return 1;
    ++written;
  }
  std::printf("%d faces\n", written);
  return 0;
}
