#pragma once

// "ui:picture": one image of the view's image set, aligned inside the view (or inside
// "pic-alignment-target"), optionally cropped by a border inset and tiled; its compact
// size is the image's unscaled size. Base of the knob labels.

#include <cstdint>

#include "CImageDrawList.h"
#include "CTarget.h"
#include "CView.h"

namespace zun {

class CPicture : public CView {
public:
  CPicture() = default;
  ~CPicture() override;
  static CObject* create();

  CError* init() override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;
  CError* updateCompactSize() override;

  int32_t positionX() const { return m_x; }
  int32_t positionY() const { return m_y; }
  int32_t pictureRegion() const { return m_region; }

private:
  int32_t m_x = 0;
  int32_t m_y = 0;
  CTarget<CView*> m_alignTarget;
  int32_t m_alignH = -1;
  int32_t m_alignV = -1;
  double m_crop[4] = {0, 0, 0, 0};  // bottom, left, right, top
  CImageDrawList m_list;
  bool m_hasCrop = false;
  bool m_tileX = false;
  bool m_tileY = false;
  int32_t m_region = 1;
};

}  // namespace zun
