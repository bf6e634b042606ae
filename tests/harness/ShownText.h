#pragma once
// What a person would see of a text that a peer or a server chose: a label or a tooltip that Qt
// takes for rich text draws "<b>x</b>" bold and fetches "<img src=...>". markupShown() lists every
// live widget whose label text or tooltip holds marker and would be drawn as markup.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

inline QStringList markupShown(const QString& marker) {
  QStringList found;
  auto name = [](const QWidget* w) {
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
  };
  for (QWidget* w : QApplication::allWidgets()) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QString text = label->text();
      const bool rich = label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
      if (text.contains(marker) && rich) found << name(w) + QStringLiteral(" label");
    }
    // A tooltip is drawn as rich text whenever it looks like it; an escaped one shows as typed.
    const QString tip = w->toolTip();
    if (tip.contains(marker) && Qt::mightBeRichText(tip)) found << name(w) + QStringLiteral(" tooltip");
  }
  return found;
}
