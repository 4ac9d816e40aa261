#include "CPicture.h"

#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CPicture";

int32_t pictureAlignment(const CString& text, const char* end) {
  if (text == CString("center")) return 0;
  if (text == CString(end)) return 1;
  return -1;
}

}  // namespace

CPicture::~CPicture() = default;

CObject* CPicture::create() {
  return poolNew<CPicture>();
}

CError* CPicture::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_alignH = pictureAlignment(getAttrString("pic-alignment-h"), "right");
  m_alignV = pictureAlignment(getAttrString("pic-alignment-v"), "bottom");
  m_alignTarget.init(this, CString(), CString(), nullptr, CString("pic-alignment-target"));
  const CString& crop = getAttrString("crop");
  m_hasCrop = crop != CString("0");
  m_tileX = getAttrBool("is-tiling-x");
  m_tileY = getAttrBool("is-tiling-y");
  if (m_hasCrop) {
    double left = 0, top = 0, right = 0, bottom = 0;
    if (!crop.isEmpty()) parseBorder(crop, left, top, right, bottom, false, false);
    m_crop[0] = bottom;
    m_crop[1] = left;
    m_crop[2] = right;
    m_crop[3] = top;
    m_region = addRegion();
  } else {
    m_region = 1;
  }
  return nullptr;
}

CError* CPicture::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CView::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_hasCrop)
    setRegionRect(m_region, m_crop[1], m_crop[3], total.width - m_crop[1] - m_crop[2],
                  total.height - m_crop[3] - m_crop[0]);
  CView* target = m_alignTarget.resolve();
  CView* view = target ? target : this;
  int32_t point[2] = {m_x, m_y};
  view->getAlignedImageCoords(0, true, m_alignH, m_alignV, m_region, point);
  m_x = point[0];
  m_y = point[1];
  return nullptr;
}

bool CPicture::prepare() {
  prepareImage(m_list, 0, true, 0, nullptr, 1.0);
  return true;
}

void CPicture::draw(CRenderSector& sector) {
  // An image under one pixel is drawn once: tiling it would never reach the far edge.
  drawImage(sector, m_list, m_x, m_y, m_region, m_tileX && m_list.tileWidth >= 1,
            m_tileY && m_list.tileHeight >= 1);
}

CError* CPicture::updateCompactSize() {
  double w = 0.0, h = 0.0;
  getImageSize(0, true, w, h, false);
  if (CError* e = setAttrDouble(CString("compact-width"), w, true)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setAttrDouble(CString("compact-height"), h, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
