// An array of images owns their textures: what it drops, it deletes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "GLImage.h"
#include "GLTestSupport.h"
#include "NamedArray.h"

namespace {

class GLImageArrayTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    OpenWindow(64, 64);
  }

  // n images of 2 x 2 pixels, each with a texture of its own; their names.
  std::vector<UInt32> Fill(NamedArray<GLImage>* array, UInt32 n) {
    array->Reinit(n);
    const UInt32 pixels[4] = {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF};
    const Rect r = {0, 0, 2, 2};
    std::vector<UInt32> names;
    for (UInt32 i = 0; i < n; ++i) {
      MakeGLImage(&array->data[i], pixels, 8, 32, &r);
      names.push_back(array->data[i].textureName);
    }
    return names;
  }

  // Which of the names GL still holds as textures.
  static std::vector<bool> Live(const std::vector<UInt32>& names) {
    std::vector<bool> live;
    for (UInt32 name : names) live.push_back(glIsTexture(name) == GL_TRUE);
    return live;
  }
};

TEST_F(GLImageArrayTest, DisposingOrReinitialisingFreesEveryTexture) {
  NamedArray<GLImage> images(0, nullptr);
  std::vector<UInt32> names = Fill(&images, 3);
  ASSERT_EQ(Live(names), (std::vector<bool>{true, true, true}));
  images.Dispose();
  EXPECT_EQ(Live(names), (std::vector<bool>{false, false, false}));

  names = Fill(&images, 2);
  images.Reinit(4);
  EXPECT_EQ(Live(names), (std::vector<bool>{false, false}));
  for (UInt32 i = 0; i < images.count; ++i) EXPECT_EQ(images.data[i].textureName, 0u);

  {
    NamedArray<GLImage> scoped(0, nullptr);
    names = Fill(&scoped, 2);
  }
  EXPECT_EQ(Live(names), (std::vector<bool>{false, false}));
}

// Only the images that leave lose their textures; those that stay, or move
// within the array, keep theirs.
TEST_F(GLImageArrayTest, ShrinkingOrRemovingFreesOnlyWhatLeaves) {
  NamedArray<GLImage> images(0, nullptr);
  std::vector<UInt32> names = Fill(&images, 4);
  images.Resize(2, 0);
  EXPECT_EQ(Live(names), (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(images.data[1].textureName, names[1]);

  names = Fill(&images, 6);
  images.Resize(4, 1);
  EXPECT_EQ(Live(names), (std::vector<bool>{false, false, true, true, true, true}));
  EXPECT_EQ(images.data[0].textureName, names[2]);
  EXPECT_EQ(images.data[3].textureName, names[5]);
  images.Resize(8, 0);  // grows into a new block: the textures move along
  EXPECT_EQ(Live(names), (std::vector<bool>{false, false, true, true, true, true}));
  EXPECT_EQ(images.data[3].textureName, names[5]);
  EXPECT_EQ(images.data[4].textureName, 0u);

  names = Fill(&images, 5);
  images.RemoveEntries(1, 2);
  EXPECT_EQ(Live(names), (std::vector<bool>{true, false, false, true, true}));
  ASSERT_EQ(images.count, 3u);
  EXPECT_EQ(images.data[1].textureName, names[3]);
  EXPECT_EQ(images.data[2].textureName, names[4]);
  images.Dispose();
  EXPECT_EQ(Live(names), (std::vector<bool>(5, false)));
}

}  // namespace
