/*
 * Checks how audio preferences travel between the global gAudioPrefs record and the "Audio Prefs"
 * dictionary of a PlistTag tree, and what the rates read from it do to loading, converting and
 * playing effects. Tests build a tree with SetKey or by writing the record out, read it with
 * ReadAudioPrefs and then look at gAudioPrefs. Several count on that record holding the defaults
 * when their body starts. Rates are unsigned 16.16 fixed-point Hz in the record but signed decimal
 * text in the tree.
 */
#include <gtest/gtest.h>

#include <AL/al.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AudioPrefs.h"
#include "AudioPrefsHooks.h"
#include "AudioTestSupport.h"
#include "Memory.h"
#include "PlistTag.h"
#include "SoundData.h"
#include "SoundEffects.h"
#include "SourcePool.h"
#include "TestSupport.h"

namespace {

using audiotest::AudioTest;

// A Str255 keeps its length in byte 0 and its characters from byte 1, with no terminator needed:
// the bytes 3, '1', '9', '2' give "192".
std::string Text(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Passes 0 where SetKey passes 1 to have a missing tag made, so callers that need the dictionary
// check for null first.
PlistTag* PrefsDict(PlistTag* root) { return PlistTag::FindTag(root, "dict", "Audio Prefs", 0); }

// Works on an empty root, since both lookups create what is missing; a second call on the same
// root adds its key to the same dictionary.
void SetKey(PlistTag* root, const char* type, const char* key, const char* value) {
  PlistTag* dict = PlistTag::FindTag(root, "dict", "Audio Prefs", 1);
  PlistTag::FindTag(dict, type, key, 1)->SetString(value);
}

class AudioPrefsTest : public AudioTest {};

TEST_F(AudioPrefsTest, DefaultsWriteFourteenKeysInOrderWithExactTexts) {
  PlistTag root;
  CallWriteAudioPrefs(&root);  // through the core's hook
  PlistTag* dict = PrefsDict(&root);
  ASSERT_NE(dict, nullptr);
  struct Key {
    const char* type;
    const char* name;
    const char* value;
  };
  // The rate is 44100 * 65536 = 2890137600, which is past the signed 32-bit range and so is
  // written as 2890137600 - 4294967296 = -1404829696.
  const std::vector<Key> expected = {
      {"boolean", "Sound On", "true/"},      {"boolean", "Music On", "true/"},
      {"integer", "Sound Volume", "192"},    {"integer", "Music Volume", "192"},
      {"integer", "Sample Size", "16"},      {"integer", "Sample Rate", "-1404829696"},
      {"boolean", "Stereo", "true/"},        {"integer", "Num Channels", "8"},
      {"boolean", "Interpolation", "true/"}, {"boolean", "Smoothing", "false/"},
      {"boolean", "Sound Echos", "true/"},   {"boolean", "Music Echos", "true/"},
      {"boolean", "Fake Stereo", "false/"},  {"integer", "Preset", "4"},
  };
  // Must stop the test on a mismatch, because the loop below indexes the children by the expected
  // count.
  ASSERT_EQ(dict->child.count, expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    PlistTag* tag = dict->child.data[i];
    EXPECT_EQ(Text(tag->type), expected[i].type) << i;
    EXPECT_EQ(Text(tag->name), expected[i].name) << i;
    EXPECT_EQ(Text(tag->value), expected[i].value) << i;
  }

  // Read back over a changed record: everything returns.
  gAudioPrefs.soundOn = 0;
  gAudioPrefs.sampleRate = kRate22050;
  gAudioPrefs.preset = 9;
  CallReadAudioPrefs(&root);
  AudioPrefs defaults;
  SetDefaultAudioPrefs(&defaults);
  EXPECT_EQ(gAudioPrefs.soundOn, 1);
  EXPECT_EQ(gAudioPrefs.sampleRate, 0xAC440000u);
  EXPECT_EQ(gAudioPrefs.preset, 4);
  EXPECT_EQ(gAudioPrefs.soundVolume, 192);
  EXPECT_EQ(gAudioPrefs.outputFormatCode, 3);
  // Reading has to bring the mixer's own copy of the record up to date too, not just gAudioPrefs.
  EXPECT_EQ(gMixerAudioPrefs.sampleRate, 0xAC440000u);
}

TEST_F(AudioPrefsTest, OtherRatesAreWrittenAsSignedDecimal) {
  PlistTag root;
  // Both rates stay below 2^31 in 16.16 form, so their texts are positive. The root is reused, so
  // the second pass must find the new text in place of the first.
  for (auto [rate, text] : {std::pair{kRate22050, "1445068800"}, std::pair{kRate11025, "722534400"}}) {
    gAudioPrefs.sampleRate = rate;
    WriteAudioPrefs(&root);
    Str255 value;
    ASSERT_NE(PlistTag::FindTagValue(PrefsDict(&root), "integer", "Sample Rate", value, 0), nullptr);
    EXPECT_EQ(Text(value), text);
  }
}

TEST_F(AudioPrefsTest, EightBitMonoGivesCodeZeroAndKeepsEight) {
  PlistTag root;
  SetKey(&root, "integer", "Sample Size", "8");
  SetKey(&root, "boolean", "Stereo", "false/");
  ReadAudioPrefs(&root);
  EXPECT_EQ(gAudioPrefs.sampleSize, 8);
  EXPECT_EQ(gAudioPrefs.stereo, 0);
  // The code has no key of its own: reading derives it from size and stereo, 0 for 8-bit mono
  // against 3 for 16-bit stereo.
  EXPECT_EQ(gAudioPrefs.outputFormatCode, 0);
}

TEST_F(AudioPrefsTest, MissingKeysAndOddValuesLeaveFields) {
  PlistTag root;
  SetKey(&root, "integer", "Sound Volume", "300");
  SetKey(&root, "boolean", "Music On", "yes");
  ReadAudioPrefs(&root);
  EXPECT_EQ(gAudioPrefs.soundVolume, 300);  // not clamped
  EXPECT_EQ(gAudioPrefs.musicOn, 1);         // unknown boolean text
  EXPECT_EQ(gAudioPrefs.preset, 4);          // missing
}

TEST_F(AudioPrefsTest, NoDictionaryKeepsDefaults) {
  PlistTag root;
  ReadAudioPrefs(&root);
  EXPECT_EQ(gAudioPrefs.sampleSize, 16);
  EXPECT_EQ(gAudioPrefs.deviceStereo, 1);
  EXPECT_EQ(gAudioPrefs.device16Bit, 1);
  EXPECT_EQ(gAudioPrefs.deviceRate, kRate44100);
}

// Rates of 0.5 Hz and the like are below what the converters take (their
// integer part 0, or under 257 Hz), and sizes other than 8 or 16 stall them.
TEST_F(AudioPrefsTest, BadSampleRateOrSizeIsIgnoredAndEffectsStillLoad) {
  // Read as 16.16, "44100" is about 0.67 Hz, "32768" is 0.5 Hz, and "16842751" is 257 * 65536 - 1,
  // just under 257 Hz.
  for (const char* text : {"0", "abc", "44100", "32768", "16842751"}) {
    SetDefaultAudioPrefs(&gAudioPrefs);
    PlistTag root;
    SetKey(&root, "integer", "Sample Rate", text);
    SetKey(&root, "integer", "Sample Size", "12");
    ReadAudioPrefs(&root);
    EXPECT_EQ(gAudioPrefs.sampleRate, kRate44100) << text;
    EXPECT_EQ(gAudioPrefs.sampleSize, 16) << text;
  }
  // The record still holds what the last rejected read left, so this load shows that the converter
  // gets a usable rate and size.
  testsupport::TempDir dir;
  const std::string path = dir / "blip.ogg";
  audiotest::WriteOgg(path, 1, 44100, 4410);
  SoundSample sample;
  ASSERT_EQ(LoadOggSound(&sample, path.c_str()), 0);
  EXPECT_EQ(GetSoundHeaderFrames(sample.Header()), 4410u - 34u);
}

TEST_F(AudioPrefsTest, AcceptsTheRatesTheConvertersTake) {
  // The highest value becomes the text "-1", so reading must turn negative text back into the same
  // unsigned bits.
  for (UInt32 rate : {kRate11025, kRate22050, kRate44100, kLowestOutputRate, 0xFFFFFFFFu}) {
    PlistTag root;
    SetKey(&root, "integer", "Sample Rate", std::to_string(static_cast<SInt32>(rate)).c_str());
    // Cleared first so that a refused rate shows up as 0 instead of passing on a value left from
    // the pass before.
    gAudioPrefs.sampleRate = 0;
    ReadAudioPrefs(&root);
    EXPECT_EQ(gAudioPrefs.sampleRate, rate);
  }
}

// Rates other than the usual three stay as the file gives them: effects are
// converted and played at them, and they are written back unchanged.
TEST_F(AudioPrefsTest, OtherRatesPlayAndSaveBack) {
  StartOpenAL();
  ASSERT_GT(CreateSourcePool(), 0u);
  const Rect field{0, 0, 480, 640};
  SetSoundFieldRect(&field);
  testsupport::TempDir dir;
  const std::string path = dir / "blip48k.ogg";
  audiotest::WriteOgg(path, 1, 48000, 4800);
  // These cover both signs of the text: 32000 << 16 is 2097152000, while 48000 << 16 is written as
  // -1149239296.
  for (UInt32 hz : {32000u, 48000u}) {
    SetDefaultAudioPrefs(&gAudioPrefs);
    const UInt32 rate = hz << 16;
    const std::string text = std::to_string(static_cast<SInt32>(rate));
    PlistTag root;
    SetKey(&root, "integer", "Sample Rate", text.c_str());
    ReadAudioPrefs(&root);
    EXPECT_EQ(gAudioPrefs.sampleRate, rate) << hz;

    SoundSample sample;
    ASSERT_EQ(LoadOggSound(&sample, path.c_str()), 0) << hz;
    EXPECT_EQ(GetSoundHeaderRate(sample.Header()), rate) << hz;
    ALSound sound;
    ASSERT_EQ(ALSound::LoadSample(&sound, &sample, 0, nullptr), 1) << hz;
    ALint frequency = 0;
    // OpenAL reports whole Hz, so the 16.16 header rate must have been shifted down by 16 bits on
    // its way to the buffer.
    alGetBufferi(ALSound::GetBuffer(&sound, 0), AL_FREQUENCY, &frequency);
    EXPECT_EQ(frequency, static_cast<ALint>(hz));
    const Point centre{240, 320};
    const UInt32 source = PickSoundSource(1);
    PlaySoundAtPoint(ALSound::GetBuffer(&sound, 0), source, &centre, 1.0f, 1.0f, 0);
    // The blip lasts only about a tenth of a second, so the state is read straight after the
    // start.
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING) << hz;
    ALSound::DeleteBuffer(&sound, -1);

    // A fresh tree, so the text found below can only come from this save and not from the key set
    // above.
    PlistTag saved;
    WriteAudioPrefs(&saved);
    Str255 value;
    ASSERT_NE(PlistTag::FindTagValue(PrefsDict(&saved), "integer", "Sample Rate", value, 0), nullptr);
    EXPECT_EQ(Text(value), text);
  }
}

// At the lowest rate kept, the fastest source a header can hold converts
// without its step count running over: a constant stays that constant.
TEST_F(AudioPrefsTest, LowestRateKeptConvertsTheFastestSource) {
  gAudioPrefs.sampleRate = kLowestOutputRate;
  const std::vector<SInt16> source(20000, 1234);
  Handle resource = nullptr;
  // 0xFFFF0000 is 65535 Hz, the highest whole rate in 16.16, and the data size is passed in bytes,
  // two for each sample.
  ASSERT_EQ(NewSoundHandle(&resource, 1, 0xFFFF0000u, 16, 60, source.data(), static_cast<SInt32>(source.size() * 2)),
            0);
  SoundSample sample;
  ConvertSoundResource(&sample, resource, 0);
  // The resource goes before the output is read, so the sample must hold converted data of its
  // own.
  DisposeHandleBlock_Audio(resource);
  ASSERT_NE(sample.Header(), nullptr);
  const UInt32 frames = GetSoundHeaderFrames(sample.Header());
  // Guards against a nearly empty result passing the constant check: at 257 Hz the step is 65535 /
  // 257 = 255, and 20000 frames give about 78.
  ASSERT_GT(frames, 50u);
  std::vector<SInt16> out(frames);
  // Two bytes a frame holds because the output is mono and 16-bit.
  std::memcpy(out.data(), GetSoundHeaderData(sample.Header()), frames * 2);
  EXPECT_EQ(std::count(out.begin(), out.end(), 1234), static_cast<std::ptrdiff_t>(frames));
}

}  // namespace
