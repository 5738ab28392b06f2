#include "SafeSvg.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <iterator>

namespace {

// Drawings nest groups a few dozen deep; far beyond that is an attack on the recursion.
constexpr int kDeepestNesting = 256;

QStringView LocalName(QStringView qualified) {
  const qsizetype colon = qualified.lastIndexOf(u':');
  return colon < 0 ? qualified : qualified.mid(colon + 1);
}

bool LinksInside(QStringView link) {
  link = link.trimmed();
  return link.startsWith(u'#') || link.startsWith(u"data:", Qt::CaseInsensitive);
}

// href and xlink:href (under whatever prefix the document binds to XLink).
bool IsOutsideLink(const QXmlStreamAttribute& attribute) {
  return LocalName(attribute.qualifiedName()) == u"href" && !LinksInside(attribute.value());
}

bool LinksOutside(const QXmlStreamAttributes& attributes) {
  return std::any_of(attributes.begin(), attributes.end(), IsOutsideLink);
}

// The element's attributes without links out; namespace declarations stay as the attributes
// they are, since the reader is told not to process them.
QXmlStreamAttributes KeptAttributes(const QXmlStreamAttributes& attributes) {
  QXmlStreamAttributes kept;
  std::copy_if(attributes.begin(), attributes.end(), std::back_inserter(kept),
               [](const QXmlStreamAttribute& attribute) { return !IsOutsideLink(attribute); });
  return kept;
}

}  // namespace

TSafeSvg WithoutOutsideLinks(const QByteArray& svg) {
  TSafeSvg safe;
  QXmlStreamReader reader(svg);
  // Names as written ("xlink:href"), which is how Qt SVG looks attributes up.
  reader.setNamespaceProcessing(false);
  QXmlStreamWriter writer(&safe.svg);
  writer.writeStartDocument();
  int depth = 0;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        if (++depth > kDeepestNesting) {
          reader.raiseError(QStringLiteral("元素嵌套超过 %1 层").arg(kDeepestNesting));
          break;
        }
        // An image from outside draws nothing, and Qt SVG would warn about an image without a
        // link.
        if (LocalName(reader.qualifiedName()) == u"image" && LinksOutside(reader.attributes())) {
          --depth;
          reader.skipCurrentElement();
          break;
        }
        writer.writeStartElement(reader.qualifiedName().toString());
        writer.writeAttributes(KeptAttributes(reader.attributes()));
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        writer.writeEndElement();
        break;
      case QXmlStreamReader::Characters:
        // CDATA stays CDATA, so that Qt SVG reads the style sheets as their author wrote them.
        if (reader.isCDATA())
          writer.writeCDATA(reader.text().toString());
        else
          writer.writeCharacters(reader.text().toString());
        break;
      default:
        // The DTD (its internal entities are already expanded in the text), comments, processing
        // instructions such as xml-stylesheet, and entities the reader could not resolve.
        break;
    }
  }
  if (reader.hasError()) safe.problem = reader.errorString();
  // Closes what a cut-off document left open, so that what there is of it can still be drawn.
  writer.writeEndDocument();
  return safe;
}
