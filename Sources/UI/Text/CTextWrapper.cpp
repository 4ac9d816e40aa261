#include "CTextWrapper.h"
#include "CListTexts.h"

#include <cmath>

#include "CFontObject.h"
#include "private/TextGlyphs.h"

namespace zun {

using text_detail::roundHalfAway;
using text_detail::sameValue;

namespace {
constexpr const char* kPath = "Sources/UI/CTextWrapper";

void appendFixed(CString& line, double v) {
  CString number;
  CString::fromFixed(number, int64_t(roundHalfAway(v * 100.0)), 2);
  line.append(number);
}

CString valueLine(const char* label, double v) {
  CString line(label);
  appendFixed(line, v);
  return line;
}

CString indexedLabel(int32_t p, int32_t l, int32_t c, const char* field) {
  CString line("Paragraph[");
  line.append(CString::fromInt(p));
  line.append("]");
  if (l >= 0) {
    line.append(".Line[");
    line.append(CString::fromInt(l));
    line.append("]");
  }
  if (c >= 0) {
    line.append(".Char[");
    line.append(CString::fromInt(c));
    line.append("]");
  }
  line.append(field);
  return line;
}
}  // namespace


bool CTextWrapper::CTextPos::equals(const CTextPos& other) const {
  return sameValue(lineTop, other.lineTop) && index == other.index && sameValue(x, other.x);
}

CTextWrapper::CTextWrapper(CTextWrapperOwner* o) : owner(o) {}

CTextWrapper::~CTextWrapper() = default;

const CTextWrapper::CParagraph& CTextWrapper::paragraph(int32_t i) const {
  return i >= 0 && i < paragraphs.count() ? *paragraphs[i] : nullParagraph;
}

// --- Paragraphs -----------------------------------------------------------------------

int32_t CTextWrapper::addParagraph(const CString& text) {
  paragraphs.add(poolNew<CParagraph>());
  const int32_t i = paragraphs.count() - 1;
  setParagraphText(i, text);
  return i;
}

void CTextWrapper::insertParagraph(int32_t i, const CString& text) {
  if (i < 0 || i > paragraphs.count()) return;
  paragraphs.add(nullptr);
  CParagraph** slots = paragraphs.data();
  for (int32_t k = paragraphs.count() - 1; k > i; --k) slots[k] = slots[k - 1];
  slots[i] = poolNew<CParagraph>();
  setParagraphText(i, text);
  for (int32_t k = i + 1; k < paragraphs.count(); ++k)
    for (CLine* line : paragraphs[k]->lines) line->paragraph = uint32_t(k);
  positionsDirty = true;
}

void CTextWrapper::removeParagraph(int32_t i) {
  if (i < 0 || i >= paragraphs.count()) return;
  // The chain and the index may point into the removed lines until the next pass.
  lineIndex.clear();
  firstLine = lastLine = nullptr;
  poolDelete(paragraphs[i]);
  paragraphs.removeAt(i);
  for (int32_t k = i; k < paragraphs.count(); ++k)
    for (CLine* line : paragraphs[k]->lines) line->paragraph = uint32_t(k);
  positionsDirty = true;
}

void CTextWrapper::clear() {
  lineIndex.clear();
  firstLine = lastLine = nullptr;
  paragraphs.setCapacity(0);
  relayoutQueue.clear();
  positionsDirty = true;
  metricsDirty = true;
}

void CTextWrapper::setParagraphText(int32_t i, const CString& text) {
  if (i < 0 || i >= paragraphs.count()) return;
  CParagraph& p = *paragraphs[i];
  p.disabled = false;
  p.text = text;
  p.rawText = text;
  if (CListTexts::isMarkedUnavailable(text)) {
    p.disabled = true;
    p.text = text.substring(CListTexts::unavailable().length(), -1);
  }
  if (maxParagraphLength > 0 && uint32_t(p.text.length()) > maxParagraphLength)
    p.text = p.text.substring(0, int32_t(maxParagraphLength));
  relayoutQueue.add(i);
}

bool CTextWrapper::setParagraphTextIfChanged(int32_t i, const CString& text) {
  if (i < 0 || i >= paragraphs.count()) return false;
  if (paragraphs[i]->text == text) return false;
  setParagraphText(i, text);
  return true;
}

void CTextWrapper::queueRelayout(int32_t i) {
  for (int32_t queued : relayoutQueue)
    if (queued == i) return;
  relayoutQueue.add(i);
}

void CTextWrapper::setActiveParagraph(int32_t i) {
  if (i == activeParagraph) return;
  queueRelayout(activeParagraph);
  activeParagraph = i;
  queueRelayout(i);
  if (owner) owner->requestLayoutUpdate();
}

// --- Settings -------------------------------------------------------------------------

CError* CTextWrapper::setFontObject(CFontObject* fontObject) {
  if (!fontObject)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CTextWrapper_setFontObject_NoFontObject Font object "
                                "is empty."));
  CFont* regular = fontObject->getFace(CFontObject::kRegular);
  for (int32_t slot = 0; slot < CFontObject::kFaceCount; ++slot) {
    CFont* face = fontObject->getFace(slot);
    if (!face) face = regular;
    if (faces[slot] != face) {
      faces[slot] = face;
      metricsDirty = true;
    }
  }
  return nullptr;
}

void CTextWrapper::setTextWrapped(bool wrapped) {
  if (isTextWrapped == wrapped) return;
  isTextWrapped = wrapped;
  metricsDirty = true;
}

void CTextWrapper::setTextAlignment(uint32_t alignment) {
  if (textAlignment == alignment) return;
  textAlignment = alignment;
  metricsDirty = true;
}

void CTextWrapper::setTopAligned(uint32_t top) {
  if (topAligned == top) return;
  topAligned = top;
  metricsDirty = true;
}

void CTextWrapper::setWidth(double value) {
  if (sameValue(width, value)) return;
  width = value;
  metricsDirty = true;
}

void CTextWrapper::setAvailableHeight(double value) {
  if (sameValue(availableHeight, value)) return;
  availableHeight = value;
  if (topAligned == 0) metricsDirty = true;
}

void CTextWrapper::setLineHeightModifier(double value) {
  if (sameValue(lineHeightModifier, value)) return;
  lineHeightModifier = value;
  positionsDirty = true;
}

void CTextWrapper::setParagraphSpacing(double value) {
  if (sameValue(paragraphSpacing, value)) return;
  paragraphSpacing = value;
  positionsDirty = true;
}

// --- Layout ---------------------------------------------------------------------------

void CTextWrapper::updateLayout() {
  while (paragraphs.isEmpty() && !allowNoParagraphs) addParagraph(CString::empty());
  if (metricsDirty && regularFace()) {
    const double s = scale();
    ascent = regularFace()->ascent * s * 0.9998;
    descent = regularFace()->descent * s;
    fontHeight = regularFace()->height * s;
    metricsDirty = false;
    for (int32_t i = 0; i < paragraphs.count(); ++i) layoutParagraph(i);
  } else {
    // Indices are read one by one: a layout never queues, but keep the loop honest.
    for (int32_t k = 0; k < relayoutQueue.count(); ++k) layoutParagraph(relayoutQueue[k]);
  }
  relayoutQueue.clear();
  if (positionsDirty) {
    positionsDirty = false;
    runPositionPass();
  }
}

void CTextWrapper::runPositionPass() {
  const double s = scale();
  lineIndex.clear();
  maxLineWidth = 0.0;
  firstLine = lastLine = nullptr;
  double y = 0.0;
  const double r = roundHalfAway(lineHeightModifier * 0.5 * s);
  for (int32_t i = 0; i < paragraphs.count(); ++i) {
    CParagraph& p = *paragraphs[i];
    p.top = y;
    p.height = 0.0;
    if (i > 0) y += paragraphSpacing * s;
    for (CLine* line : p.lines) {
      line->prev = lastLine;
      line->next = nullptr;
      if (lastLine)
        lastLine->next = line;
      else
        firstLine = line;
      lastLine = line;
      const double h = line->contentHeight + 2.0 * r;
      const double H = std::ceil(h);
      line->top = y + (H - h) / 2.0;
      line->height = H;
      y += H;
      p.height += H;
      if (line->width > maxLineWidth) maxLineWidth = line->width;
    }
  }
  totalHeight = firstLine ? y : ascent + descent;
  double d = 0.0;
  if (topAligned == 0 && !paragraphs.isEmpty()) {
    d = (availableHeight - totalHeight) / 2.0;
    for (CParagraph* p : paragraphs) {
      p->top += d;
      for (CLine* line : p->lines) line->top += d;
    }
  }
  // Later lines win a shared top: only lines of no height share one, and they are never hit.
  for (CLine* line = firstLine; line; line = line->next)
    lineIndex.findOrInsert(line->top)->value = line;
}

void CTextWrapper::getTextSize(double& outWidth, double& outHeight) {
  updateLayout();
  outWidth = maxLineWidth;
  outHeight = totalHeight;
}

CTextWrapper::CLine* CTextWrapper::lineAt(double y, bool includeRules) {
  updateLayout();
  if (lineIndex.isEmpty() || std::isnan(y)) return nullptr;
  if (lineIndex.count() == 1) {
    CLine* only = lineIndex.first()->value;
    return y < only->top + only->height ? only : nullptr;
  }
  if (y < 0.0) return nullptr;
  // The node with the greatest top <= y; the first line when y lies above every top.
  CMap<double, CLine*>::CNode* best = nullptr;
  for (auto* node = lineIndex.root(); node;) {
    if (node->key <= y) {
      best = node;
      node = node->rightNode();
    } else {
      node = node->leftNode();
    }
  }
  CLine* line = best ? best->value : lineIndex.first()->value;
  if (!(line->top <= y && y < line->top + line->height)) return nullptr;
  if (!includeRules && paragraph(int32_t(line->paragraph)).text == CListTexts::ruleLine())
    return nullptr;
  return line;
}

void CTextWrapper::dumpLayout(CStringList& lines) {
  if (!regularFace()) return;
  const double s = scale();
  lines.add(valueLine("FontAscent ", regularFace()->ascent * s * 0.9998));
  lines.add(valueLine("FontDescent ", regularFace()->descent * s));
  lines.add(valueLine("FontHeight ", regularFace()->height * s));
  CString modifier = valueLine("LineHeightModifier ",
                               2.0 * roundHalfAway(lineHeightModifier * 0.5 * s));
  modifier.append(" (original ");
  appendFixed(modifier, lineHeightModifier);
  modifier.append(", winscale ");
  appendFixed(modifier, s);
  modifier.append(")");
  lines.add(modifier);
  updateLayout();
  CString size = valueLine("TextSize ", maxLineWidth);
  size.append(" x ");
  appendFixed(size, totalHeight);
  lines.add(size);
  lines.add(valueLine("AvailableHeight ", availableHeight));
  lines.add(valueLine("AlignOffsetY ",
                      topAligned == 0 ? (availableHeight - totalHeight) / 2.0 : 0.0));
  for (int32_t i = 0; i < paragraphs.count(); ++i) {
    const CParagraph& p = *paragraphs[i];
    CString line = indexedLabel(i, -1, -1, ".StartY ");
    appendFixed(line, p.top);
    lines.add(line);
    for (int32_t j = 0; j < p.lines.count(); ++j) {
      const CLine& l = *p.lines[j];
      line = indexedLabel(i, j, -1, ".StartY ");
      appendFixed(line, l.top);
      lines.add(line);
      line = indexedLabel(i, j, -1, ".Height ");
      appendFixed(line, l.height);
      lines.add(line);
      for (int32_t k = 0; k < l.items.count(); ++k) {
        line = indexedLabel(i, j, k, ".ShiftY ");
        appendFixed(line, l.items[k].shiftY);
        lines.add(line);
      }
    }
  }
}

bool CTextWrapper::drawsChar(uint32_t c) const {
  const CFont* face = regularFace();
  return face && c < uint32_t(face->imageCount()) && face->getImage(int32_t(c)) != nullptr;
}

}  // namespace zun
