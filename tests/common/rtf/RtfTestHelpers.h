#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

// A small picture file of the given kind ("PNG" or "JPEG").
inline QByteArray pictureFile(const char *kind, int w = 40, int h = 30, QColor colour = QColor(200, 30, 30)) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, kind);
    return bytes;
}

// The top frame's items as a short text: "P:<text>" for a paragraph, "T:<rows>x<columns>" for a table.
inline QStringList outline(const QTextDocument &doc) {
    QStringList out;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto *t = qobject_cast<QTextTable *>(it.currentFrame()))
            out << QStringLiteral("T:%1x%2").arg(t->rows()).arg(t->columns());
        else if (!it.currentFrame())
            out << QStringLiteral("P:") + it.currentBlock().text();
    }
    return out;
}
