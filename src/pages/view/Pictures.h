#pragma once

#include <QImage>
#include <QString>

// The picture of a definition's shared picture store as an image: kind 1 is a bitmap,
// decoded once under an allocation limit; other kinds, broken or oversized pictures and
// unknown names give a null image.
QImage GetSharedPicture(const QString& Name);

// The colour of a definition (0x00BBGGRR); invalid for "no colour".
QColor DefinitionColor(qint32 Colour);
