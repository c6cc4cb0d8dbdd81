/*
 * Draws a slider and turns mouse tracking into its value. Draw derives the thumb's place from
 * value, and TrackThumb does the reverse from the mouse position. A drag is held through
 * captureControl, while the two static press fields, shared by all sliders, remember whether the
 * current press may still grab one.
 */
#include <algorithm>

#include "ControlInternals.h"

ControlGL* SliderGL::pressControl = nullptr;
bool SliderGL::pressInProgress = true;

namespace {

constexpr float kShadowAlpha = 1.0f - 0.85f;

}  // namespace

SliderGL::SliderGL() {
  kind = kControlSlider;
  images = mainGUI.sliderTrackImages;
  thumbImage = &mainGUI.sliderThumbImage;
  sound = &mainGUI.sliderSound;
}

void SliderGL::Draw() {
  const float alpha = enabled ? 1.0f : 0.33f;
  // The images are shared through mainGUI, so each draw sets colour and alpha anew.
  for (int i = 0; i < 3; ++i) SetImageColor(&images[i], 1.0f, alpha);
  // Caps and tiles overlap by 2 pixels.
  DrawCapsAndTiles(images, rect, rect.left + images[0].imageWidth - 2, rect.right - images[2].imageWidth + 2,
                   images[1].imageWidth - 2);
  UseRectWhenTrackRectEmpty(this);

  const SInt32 w = thumbImage->imageWidth;
  const SInt32 h = thumbImage->imageHeight;
  const SInt32 range = static_cast<SInt32>(maximum) - minimum;
  // A range of 0 would divide by zero: the thumb then sits at the start. The
  // product of a 16-bit range and a 16-bit width needs more than 32 bits.
  const SInt64 along =
      range > 0 ? (static_cast<SInt64>(value) - minimum) * (trackRect.right - trackRect.left) / range : 0;
  // The thumb is centred on the value. With a range of 0 to 100, value 25, a track from 10 to 210
  // and a thumb 16 wide, along is 50 and left is 50 + 10 - 8 = 52.
  const auto left = static_cast<SInt16>(along + trackRect.left - w / 2);
  const auto top = static_cast<SInt16>(trackRect.top + (trackRect.bottom - trackRect.top) / 2 - h / 2);
  thumbRect = Rect{top, left, static_cast<SInt16>(top + h), static_cast<SInt16>(left + w)};
  // The shadow is the thumb image itself in black, so it is drawn first and the image's colour is
  // set again afterwards.
  if (enabled) {
    SetImageColor(thumbImage, 0.0f, kShadowAlpha);
    const Rect shadow = {static_cast<SInt16>(top + 2), static_cast<SInt16>(left + 2), static_cast<SInt16>(top + h + 2),
                         static_cast<SInt16>(left + w + 2)};
    DrawGLImage(thumbImage, &shadow);
  }
  SetImageColor(thumbImage, armed ? 0.75f : 1.0f, alpha);
  DrawGLImage(thumbImage, &thumbRect);
}

SliderGL* SliderGL::TrackThumb(MouseState* state) {
  if (!enabled) return nullptr;
  UseRectWhenTrackRectEmpty(this);
  SliderGL* result = nullptr;
  if (state->button == 0) {
    // The thumb stays armed while captured, so a release outside the slider still returns it.
    if (captureControl == this) {
      if (armed) result = this;
      armed = 0;
      captureControl = nullptr;
    }
    SliderGL::pressInProgress = true;
    SliderGL::pressControl = nullptr;
  } else if (state->button == 1) {
    const bool inside = PointInHalfOpen(rect, state->where.v, state->where.h) && SliderGL::pressInProgress;
    if (inside) {
      if (!captureControl) captureControl = this;
    } else {
      armed = 0;
      // The first slider to see a press is kept in pressControl. If it is tracked again and
      // nothing has been captured, the press began elsewhere, and dragging it onto a slider grabs
      // nothing until the button is released.
      if (SliderGL::pressControl == this && !captureControl) SliderGL::pressInProgress = false;
    }
    if (captureControl == this && SliderGL::pressInProgress) {
      // A captured thumb follows the mouse even outside, pinned at the ends.
      const SInt16 old = value;
      const SInt32 width = trackRect.right - trackRect.left;
      // The product needs more than 32 bits, as in Draw.
      SInt64 v = minimum;
      if (width > 0)
        v = minimum +
            (static_cast<SInt64>(state->where.h) - trackRect.left) * (static_cast<SInt32>(maximum) - minimum) / width;
      // With a track from 10 to 210 and a range of 0 to 100, a mouse at 60 gives 25, and one at
      // 300 gives 145, pinned to 100. The inner max keeps the bounds in order, which clamp
      // requires, when maximum lies below minimum.
      value = static_cast<SInt16>(std::clamp<SInt64>(v, minimum, std::max<SInt64>(minimum, maximum)));
      armed = 1;
      result = this;
      if (value != old && sound) PlayControlSound(sound, &rect);
    }
  }
  if (state->button && !SliderGL::pressControl) SliderGL::pressControl = this;
  return result;
}
