/*
 * Exercises sliders, checkboxes, radios and buttons in two ways. The tracking tests feed mouse
 * states to a control and check its value, its return and the recorded sounds; their order
 * matters, because a press captures the mouse in state shared between controls and a release gives
 * it up. The drawing tests size the shared mainGUI images, call Draw and compare the recorded
 * draws with rectangles worked out by hand. The last test renders a real title through the text
 * renderer and an image buffer.
 */
#include <algorithm>
#include <vector>

#include "ImageBuff.h"
#include "ScreensTestSupport.h"
#include "TextRender.h"

namespace {

// Sliders and checkboxes: tracking ---------------------------------------------------

class SliderTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    slider.rect = Rect{10, 100, 30, 200};
    slider.trackRect = slider.rect;
    slider.minimum = 0;
    slider.maximum = 8;
  }
  SliderGL slider;
};

TEST_F(SliderTest, DragFollowsTheMousePinnedAtTheEnds) {
  struct Step {
    MouseState state;
    SInt16 value;
    bool returned;
    size_t soundsSoFar;
  };
  // Column 150 is halfway and gives 4; 90 and 250 lie past the ends and pin to 0 and 8. A sound is
  // added when the value changes, so the fourth step, already at 8, leaves the count at 3. The
  // release still returns the slider once; the step after it returns null and takes nothing from
  // column 150.
  const Step steps[] = {
      {Mouse(1, 1, 20, 150), 4, true, 1}, {Mouse(1, 0, 20, 90), 0, true, 2},  {Mouse(1, 0, 60, 250), 8, true, 3},
      {Mouse(1, 0, 20, 260), 8, true, 3}, {Mouse(0, 0, 20, 260), 8, true, 3}, {Mouse(0, 0, 20, 150), 8, false, 3},
  };
  for (const Step& s : steps) {
    MouseState state = s.state;
    SliderGL* result = slider.TrackThumb(&state);
    EXPECT_EQ(slider.value, s.value) << state.where.h;
    EXPECT_EQ(result == &slider, s.returned) << state.where.h;
    EXPECT_EQ(sounds.size(), s.soundsSoFar) << state.where.h;
  }
  for (const auto& sound : sounds) {
    // Sounds play at the slider's centre, (10 + 30) / 2 and (100 + 200) / 2, wherever the mouse
    // is.
    EXPECT_EQ(sound.where.v, 20);
    EXPECT_EQ(sound.where.h, 150);
  }
  EXPECT_EQ(captureControl, nullptr);
  EXPECT_EQ(slider.armed, 0);
}

TEST_F(SliderTest, PressesThatDoNotBeginOnTheSliderTakeNothing) {
  // Begun outside and held outside for a step: dragging in takes nothing.
  for (MouseState s : {Mouse(1, 1, 50, 150), Mouse(1, 0, 50, 150), Mouse(1, 0, 20, 150)}) {
    EXPECT_EQ(slider.TrackThumb(&s), nullptr);
  }
  EXPECT_EQ(slider.value, 0);
  // This ends the outside press, so the refusals that follow are due to the button's capture and
  // not to this one.
  MouseState up = Mouse(0, 0, 20, 150);
  slider.TrackThumb(&up);

  // A button holding the capture keeps the slider out.
  ButtonGL button;
  button.rect = Rect{100, 100, 120, 200};
  MouseState s = Mouse(1, 1, 110, 150);
  button.TrackMouse(&s, 4, 0);
  EXPECT_EQ(slider.TrackThumb(&s), nullptr);
  s = Mouse(1, 0, 20, 150);
  EXPECT_EQ(slider.TrackThumb(&s), nullptr);
  EXPECT_EQ(slider.value, 0);

  slider.enabled = 0;
  s = Mouse(1, 1, 20, 150);
  EXPECT_EQ(slider.TrackThumb(&s), nullptr);
  EXPECT_TRUE(sounds.size() == 1u);  // the button's click only
}

TEST_F(SliderTest, HitTestUsesRectAndValueUsesTrackRect) {
  slider.trackRect = Rect{10, 120, 30, 200};
  // The press hits through rect but pins to the minimum, being left of the track. Column 160 below
  // is 40 of the track's 80 columns: 40 * 8 / 80 = 4.
  MouseState s = Mouse(1, 1, 20, 105);  // in rect, left of trackRect
  EXPECT_EQ(slider.TrackThumb(&s), &slider);
  EXPECT_EQ(slider.value, 0);
  s = Mouse(1, 0, 20, 160);
  slider.TrackThumb(&s);
  EXPECT_EQ(slider.value, 4);
}

// The value is the pressed point's share of the track; the widest range over
// the widest track still gives it (its product needs more than 32 bits).
TEST_F(SliderTest, PressTakesItsShareOfTheRange) {
  struct Case {
    SInt16 minimum, maximum, trackLeft, trackRight, h, value;
  };
  // The value is range times offset over track width, with the fraction dropped: 20 * 10 / 40 = 5
  // above -10 gives -5. In the third case 65535 * 63999 / 64000 is about 65533.98, so 65533 above
  // -32768 gives 32765.
  const Case cases[] = {
      {0, 8, 100, 200, 150, 4},
      {-10, 10, 0, 40, 10, -5},
      {-32768, 32767, -32000, 32000, 31999, 32765},
      {-32768, 32767, -32000, 32000, -32000, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    ResetControlTrackingForTesting();
    SliderGL s;
    s.rect = s.trackRect = Rect{10, c.trackLeft, 30, c.trackRight};
    s.minimum = c.minimum;
    s.maximum = c.maximum;
    s.value = c.minimum;
    MouseState press = Mouse(1, 1, 20, c.h);
    EXPECT_EQ(s.TrackThumb(&press), &s);
    EXPECT_EQ(s.value, c.value);
    // Releasing here gives up the capture before s goes out of scope, so the shared tracking state
    // isn't left pointing at a destroyed slider.
    MouseState up = Mouse(0, 0, 20, c.h);
    s.TrackThumb(&up);
  }
}

TEST_F(SliderTest, EmptyRectsDoNotDivideByZero) {
  // Left equals right, so even a press exactly on column 100 misses, the right edge being
  // exclusive.
  slider.rect = Rect{10, 100, 30, 100};
  slider.trackRect = Rect{0, 0, 0, 0};
  slider.value = 3;
  MouseState s = Mouse(1, 1, 20, 100);
  slider.TrackThumb(&s);  // outside: an empty rect holds no point
  EXPECT_EQ(slider.value, 3);
}

TEST_F(ControlTest, CheckboxPlaysOnceAPressAndLeavesItsValue) {
  CheckboxGL box;
  box.rect = Rect{10, 10, 26, 80};
  // Press, drag out, drag back in: still one press, so one sound, played at the centre, (10 + 26)
  // / 2 = 18 and (10 + 80) / 2 = 45. TrackMouse reports the click on release and leaves changing
  // the value to its caller.
  for (MouseState s : {Mouse(1, 1, 15, 15), Mouse(1, 0, 50, 15), Mouse(1, 0, 15, 20)}) {
    EXPECT_EQ(box.TrackMouse(&s, 4, 0), nullptr);
  }
  MouseState up = Mouse(0, 0, 15, 20);
  EXPECT_EQ(box.TrackMouse(&up, 4, 0), &box);
  EXPECT_EQ(box.value, 0);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].buffer, ALSound::GetBuffer(&mainGUI.checkClickSound, 0));
  EXPECT_EQ(sounds[0].where.v, 18);
  EXPECT_EQ(sounds[0].where.h, 45);
  RadioGL radio;
  radio.rect = box.rect;
  MouseState down = Mouse(1, 1, 15, 15);
  radio.TrackMouse(&down, 4, 0);
  radio.TrackMouse(&up, 4, 0);
  EXPECT_EQ(sounds.size(), 2u);
  EXPECT_EQ(radio.value, 0);
}

// Drawing ----------------------------------------------------------------------------

class ButtonDrawTest : public ControlDrawTest {
 protected:
  void SetUp() override {
    ControlDrawTest::SetUp();
    MakeImage(&mainGUI.buttonImages[0], 10, 20);
    MakeImage(&mainGUI.buttonImages[1], 30, 20);
    MakeImage(&mainGUI.buttonImages[2], 10, 20);
    MakeImage(&label, 20, 8);
    button.rect = Rect{0, 0, 20, 100};
    button.labelImage = &label;
  }
  // The face images' draws of one pass, left to right.
  static std::vector<GLImageDrawRecord> ByLeft(std::vector<GLImageDrawRecord> pass) {
    // Sorting by left edge lets the tests name pieces by position, whatever order Draw emits caps
    // and tiles in. The parameter is a copy, so the recorded draws keep their order.
    std::stable_sort(pass.begin(), pass.end(),
                     [](const GLImageDrawRecord& x, const GLImageDrawRecord& y) { return x.dest.left < y.dest.left; });
    return pass;
  }
  ButtonGL button;
  GLImage label;
};

TEST_F(ButtonDrawTest, ShadowThenFaceWithCapsAndTiles) {
  button.Draw();
  ASSERT_EQ(draws.size(), 11u);  // 5 shadow quads, 5 face quads, the label
  const std::vector<GLImageDrawRecord> shadow = ByLeft({draws.begin(), draws.begin() + 5});
  const std::vector<GLImageDrawRecord> face = ByLeft({draws.begin() + 5, draws.begin() + 10});
  // Boundaries of the five pieces: cap 0..10, tiles 10..40 and 40..70, a last tile cut to 70..90,
  // cap 90..100. The shadow is the same pieces 3 pixels down and right, in black.
  const SInt16 edges[] = {0, 10, 40, 70, 90, 100};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(RectIs(face[i].dest, 0, edges[i], 20, edges[i + 1])) << i;
    EXPECT_TRUE(RectIs(shadow[i].dest, 3, edges[i] + 3, 23, edges[i + 1] + 3)) << i;
    EXPECT_EQ(shadow[i].alpha, 1.0f - 0.85f);
    EXPECT_EQ(shadow[i].red, 0.0f);
    EXPECT_EQ(face[i].alpha, 1.0f);
    EXPECT_EQ(face[i].red, 1.0f);
  }
  EXPECT_EQ(face[0].image, &mainGUI.buttonImages[0]);
  EXPECT_EQ(face[4].image, &mainGUI.buttonImages[2]);
  EXPECT_EQ(draws[10].image, &label);
  // Centred, one pixel high: 50 - 10, 10 - 4 - 1.
  EXPECT_TRUE(RectIs(draws[10].dest, 5, 40, 13, 60));
}

TEST_F(ButtonDrawTest, ArmedFaceAndLabelShiftOnePixelInGrey) {
  button.armed = 1;
  button.Draw();
  ASSERT_EQ(draws.size(), 11u);
  const std::vector<GLImageDrawRecord> face = ByLeft({draws.begin() + 5, draws.begin() + 10});
  EXPECT_TRUE(RectIs(face[0].dest, 1, 1, 21, 11));
  EXPECT_EQ(face[2].red, 0.75f);
  EXPECT_EQ(face[2].green, 0.75f);
  EXPECT_TRUE(RectIs(draws[10].dest, 6, 41, 14, 61));
}

TEST_F(ButtonDrawTest, DisabledDrawsOneFadedPassWithoutShadow) {
  button.enabled = 0;
  button.Draw();
  // Five face pieces and the label; a shadow pass would add five more. Fading is by alpha alone,
  // so the colour stays full.
  ASSERT_EQ(draws.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(draws[i].alpha, 0.25f);
    EXPECT_EQ(draws[i].red, 1.0f);
    EXPECT_GE(draws[i].dest.top, 0);
    EXPECT_EQ(draws[i].dest.top, 0);
  }
  EXPECT_EQ(draws[5].alpha, 0.25f);
}

TEST_F(ButtonDrawTest, WithoutTexturesOnlyTheLabelUnmoved) {
  // Losing just the middle texture drops the whole face and its shadow. The armed shift goes too,
  // so the label stays at 5, 40.
  DeleteGLImageTexture(&mainGUI.buttonImages[1]);
  button.armed = 1;
  button.Draw();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].image, &label);
  EXPECT_TRUE(RectIs(draws[0].dest, 5, 40, 13, 60));
  button.visible = 0;
  draws.clear();
  button.Draw();
  EXPECT_TRUE(draws.empty());
}

TEST_F(ButtonDrawTest, TitleImageStandsInForAMissingLabel) {
  button.labelImage = nullptr;
  button.Draw();
  EXPECT_EQ(draws.back().image, &button.titleImage);
}

TEST_F(ControlDrawTest, CheckboxFitsItsWidthAndDrawsBoxAndLabel) {
  MakeImage(&mainGUI.checkboxImages[0], 16, 16);
  MakeImage(&mainGUI.checkboxImages[1], 16, 16);
  CheckboxGL box;
  // The right edge starts equal to the left. FitWidth moves it to 10 + 16 for the box + 8 for the
  // gap + 50 for the title = 84, and returns that edge, not the width of 74.
  box.rect = Rect{20, 10, 36, 10};
  MakeImage(&box.titleImage, 50, 10);
  EXPECT_EQ(box.FitWidth(), 84);
  EXPECT_EQ(box.rect.right, 84);

  box.value = 1;
  box.Draw();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].image, &mainGUI.checkboxImages[1]);
  EXPECT_TRUE(RectIs(draws[0].dest, 20, 10, 36, 26));
  // y0 = 20 + 8 - 5, x0 = 10 + 16.
  EXPECT_TRUE(RectIs(draws[1].dest, 25, 32, 35, 82));
  EXPECT_EQ(draws[1].alpha, 1.0f - 0.85f);
  EXPECT_EQ(draws[1].red, 0.0f);
  // The label starts 4 pixels past x0, at 30. Its shadow, 2 pixels further down and right, is
  // drawn before it so that the label lies on top.
  EXPECT_TRUE(RectIs(draws[2].dest, 23, 30, 33, 80));
  EXPECT_EQ(draws[2].red, 1.0f);
  EXPECT_EQ(draws[2].alpha, 1.0f);

  draws.clear();
  box.value = 0;
  box.armed = 1;
  box.Draw();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].image, &mainGUI.checkboxImages[0]);
  EXPECT_EQ(draws[0].red, 0.75f);
  EXPECT_TRUE(RectIs(draws[2].dest, 24, 31, 34, 81));
  EXPECT_EQ(draws[2].red, 0.75f);
}

TEST_F(ControlDrawTest, SliderTrackOverlapsAndThumbSitsOnTheValue) {
  // Pieces are laid out 2 pixels narrower than their images, 8 for a cap of 10 and 30 for a middle
  // of 32.
  MakeImage(&mainGUI.sliderTrackImages[0], 10, 20);
  MakeImage(&mainGUI.sliderTrackImages[1], 32, 20);
  MakeImage(&mainGUI.sliderTrackImages[2], 10, 20);
  MakeImage(&mainGUI.sliderThumbImage, 12, 16);
  SliderGL slider;
  slider.rect = Rect{10, 100, 30, 200};
  slider.maximum = 8;
  slider.value = 4;
  slider.Draw();
  // Caps 100..108 and 192..200; tiles 108..138, 138..168, 168..192; shadow; thumb.
  ASSERT_EQ(draws.size(), 7u);
  EXPECT_TRUE(RectIs(draws[0].dest, 10, 100, 30, 108));
  EXPECT_TRUE(RectIs(draws[1].dest, 10, 192, 30, 200));
  EXPECT_TRUE(RectIs(draws[2].dest, 10, 108, 30, 138));
  EXPECT_TRUE(RectIs(draws[4].dest, 10, 168, 30, 192));
  // The centre is 100 + 100 * 4 / 8 = 150, less half the 12-pixel thumb is 144. Vertically, the
  // middle row 20 less half of 16 gives 12.
  EXPECT_TRUE(RectIs(slider.thumbRect, 12, 144, 28, 156));
  EXPECT_TRUE(RectIs(draws[5].dest, 14, 146, 30, 158));
  EXPECT_EQ(draws[5].alpha, 1.0f - 0.85f);
  EXPECT_TRUE(RectIs(draws[6].dest, 12, 144, 28, 156));
  EXPECT_EQ(draws[6].red, 1.0f);

  draws.clear();
  slider.enabled = 0;
  slider.Draw();
  ASSERT_EQ(draws.size(), 6u);  // no shadow
  EXPECT_EQ(draws[0].alpha, 0.33f);
  EXPECT_EQ(draws[5].alpha, 0.33f);
}

// The thumb's centre sits at the value's share of the track, for the widest
// range over the widest track too.
TEST_F(ControlDrawTest, SliderThumbSitsAtTheValuesShareOfTheTrack) {
  MakeImage(&mainGUI.sliderThumbImage, 12, 16);
  struct Case {
    SInt16 minimum, maximum, value, trackLeft, trackRight, thumbLeft;
  };
  // In the second case 40 * 5 / 20 = 10 from the track's left, less half the thumb, gives 4. The
  // last two put the centre exactly on the track's ends, so half the thumb hangs over.
  const Case cases[] = {
      {0, 8, 4, 100, 200, 144},
      {-10, 10, -5, 0, 40, 4},
      {-32768, 32767, 32767, -32000, 32000, 31994},
      {-32768, 32767, -32768, -32000, 32000, -32006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SliderGL slider;
    slider.rect = slider.trackRect = Rect{10, c.trackLeft, 30, c.trackRight};
    slider.minimum = c.minimum;
    slider.maximum = c.maximum;
    slider.value = c.value;
    slider.Draw();
    EXPECT_TRUE(RectIs(slider.thumbRect, 12, c.thumbLeft, 28, static_cast<SInt16>(c.thumbLeft + 12)));
  }
}

TEST_F(ControlDrawTest, SliderWithNoRangeOrNarrowMiddleStillDraws) {
  MakeImage(&mainGUI.sliderTrackImages[1], 2, 20);  // a step of 0 must not loop
  SliderGL slider;
  slider.rect = Rect{10, 100, 30, 200};
  // The minimum is 0 as well, so the range by which the thumb's share would be divided is zero.
  slider.maximum = 0;
  slider.Draw();
  EXPECT_EQ(draws.size(), 5u);
}

TEST_F(ControlDrawTest, CheckboxRenderMakesTheTitleImageAndFits) {
  ASSERT_EQ(InitTextRenderer(), 0);
  FT_Face face = OpenFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_NE(face, nullptr);
  mainGUI.titleFont = face;
  CheckboxGL box;
  box.rect = Rect{20, 10, 40, 10};
  const char title[] = "Sound";
  // The title is length-prefixed: 5 in the first byte, then the letters without a terminator.
  box.title[0] = sizeof title - 1;
  std::copy(title, title + sizeof title - 1, box.title + 1);
  box.Render();  // no image buffer: nothing rendered
  EXPECT_EQ(box.titleImage.textureName, 0u);

  ImageBuff buffer{};
  AllocImageBuff(&buffer, 256, 64);
  mainGUI.imageBuff = &buffer;
  box.Render();
  const SInt32 width = MeasureText(title, face, 12.0f);
  EXPECT_NE(box.titleImage.textureName, 0u);
  EXPECT_EQ(box.titleImage.imageWidth, width + 3);  // pad 1 for size 12
  EXPECT_EQ(box.titleImage.imageHeight, 20);
  EXPECT_EQ(box.titleImage.forceBlend, 1);
  EXPECT_EQ(box.rect.right, 10 + 0 + 8 + width + 3);  // no box image
  // Black text: some pixel of the buffer is opaque and dark.
  bool inked = false;
  // The title takes the first 20 rows of the 256-wide buffer, and a pixel's top byte is its alpha.
  for (int i = 0; i < 256 * 20; ++i) inked = inked || (buffer.pixels[i] >> 24) > 128;
  EXPECT_TRUE(inked);
  // A block given back between renders is made again for the next one.
  const std::vector<UInt32> first(buffer.pixels, buffer.pixels + 256 * 64);
  FreeImageBuff(&buffer);
  box.Render();
  ASSERT_NE(buffer.pixels, nullptr);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), buffer.pixels));
  // The buffer is a local, so the shared pointer to it is cleared before it goes away.
  mainGUI.imageBuff = nullptr;
  FreeImageBuff(&buffer);
  FT_Done_Face(face);
}

}  // namespace
