// SVG made safe to hand to Qt SVG. Qt SVG 6.4 draws an <image> whose link is a path by reading that
// file (QImage(path)), so decoded bytes could show, or hang on, any file of the user's; and it
// draws nested groups by recursion, so a few hundred thousand nested elements would overflow the
// stack. The SVG is read once with QXmlStreamReader (which never loads external entities) and
// written again without links that point outside it, without the DTD, comments and processing
// instructions, and with a bound on the nesting.
#pragma once

#include <QByteArray>
#include <QString>

struct TSafeSvg {
  // The SVG again, UTF-8; what there is of it when `problem` says it could not be read whole.
  QByteArray svg;
  // Why the SVG could not be read whole (an XML error, too deep); empty when it could.
  QString problem;
};

// Links kept: "#id" within the document and "data:" URIs, which Qt SVG decodes itself; every
// other href is dropped, so the element it belonged to draws nothing.
TSafeSvg WithoutOutsideLinks(const QByteArray& svg);
