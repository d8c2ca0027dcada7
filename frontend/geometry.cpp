/*
 * Fits the 384 by 272 picture into a drawing area, then places a status box and a drive indicator
 * inside it. Both overlays take their spacing from a unit that grows with the picture height, and
 * the indicator moves above the status box when one is passed in.
 */
#include "frontend/frontend.h"

namespace {
constexpr int PIC_W = 384;
constexpr int PIC_H = 272;
}  // namespace

PixelRect frontend_picture_rect(int area_w, int area_h) {
  // For 1920 by 1080, full width would need 1360 rows, so height decides: width 1524, x 198.
  if (area_w <= 0 || area_h <= 0) return {0, 0, 0, 0};
  // Keep the 384:272 shape; black bars fill the rest of the area.
  if (area_h < area_w * PIC_H / PIC_W) {
    const int pw = area_h * PIC_W / PIC_H;
    return {(area_w - pw) / 2, 0, pw, area_h};
  }
  const int ph = area_w * PIC_H / PIC_W;
  return {0, (area_h - ph) / 2, area_w, ph};
}

// The floor meets the scaled value without a jump: 364 / 26 is 14.
int frontend_status_unit(const PixelRect& pic) { return pic.h > 363 ? pic.h / 26 : 14; }

int frontend_status_wrap_width(const PixelRect& pic) {
  // The box adds two units around the text, so one unit stays free.
  return pic.w - 3 * frontend_status_unit(pic);
}

StatusBox frontend_status_box(const PixelRect& pic, int text_w, int text_h) {
  const int u = frontend_status_unit(pic);
  StatusBox s;
  s.box.w = text_w + 2 * u;
  s.box.h = text_h + u;
  s.box.x = pic.x + (pic.w - s.box.w) / 2;
  s.box.y = pic.y + pic.h - u - s.box.h;
  s.text_x = s.box.x + u;
  s.text_y = s.box.y + u / 2;
  return s;
}

int frontend_drive_unit(const PixelRect& pic) { return pic.h > 373 ? pic.h / 34 : 11; }

DriveIndicator frontend_drive_indicator(const PixelRect& pic, int text_w, int text_h,
                                        const StatusBox* status_box) {
  const int c = frontend_drive_unit(pic);
  const int pad = c / 2;
  DriveIndicator d;
  d.dot = 2 * c / 3;
  // Padding goes before the dot, between dot and text, and after the text.
  d.box.w = d.dot + 3 * pad + text_w;
  d.box.h = text_h + pad;
  d.box.x = pic.x + pic.w - pad - d.box.w;
  const int bottom = status_box ? status_box->box.y - c / 3 : pic.y + pic.h - pad;
  d.box.y = bottom - d.box.h;
  d.dot_x = d.box.x + pad + d.dot / 2;
  d.dot_y = d.box.y + d.box.h / 2;
  d.text_x = d.box.x + pad + d.dot + pad;
  d.text_y = d.box.y + (d.box.h - text_h) / 2;
  return d;
}
