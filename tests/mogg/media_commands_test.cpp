#include "commands/media_commands.hpp"

#include <gtest/gtest.h>

#include "commands/dispatch.hpp"
#include "core/digest.hpp"
#include "library/state_files.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

using namespace brevanta;

namespace {

struct App {
  test::TempDir config;
  EmitEvent emit = [](std::string_view, std::string) {};
  std::unique_ptr<AppState> state = make_app_state(config.path(), load_state(config.path()));

  Answer call(const std::string& name, const std::string& args) {
    CommandContext ctx{*state, emit};
    return run_command(*find_command(name), ctx, args);
  }
};

std::string json_text(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

TEST(MediaCommands, AlbumArtWithAbsentOrNullArtPath) {
  App app;
  test::TempDir song;
  test::write_file(song / "album.jpg", "jpg");
  const std::string folder = json_text(song.path().string());
  const std::string want = json_text("data:image/jpeg;base64," + base64("jpg"));
  EXPECT_EQ(app.call("get_album_art", "{\"path\":" + folder + "}").value(), want);
  EXPECT_EQ(app.call("get_album_art", "{\"path\":" + folder + ",\"artPath\":null}").value(), want);
  EXPECT_EQ(app.call("get_album_art", "{\"path\":" + folder + ",\"artPath\":\"x.png_xbox\"}").value(), "null");
  EXPECT_EQ(app.call("get_album_art", "{\"artPath\":null}").error(), "command get_album_art missing required key path");
  EXPECT_EQ(find_command("get_album_art")->runs, Runs::Sync);
}

TEST(MediaCommands, PreviewAudioArgumentsAndAnswers) {
  App app;
  test::TempDir song;
  test::write_file(song / "guitar.ogg", "ogg");
  const std::string folder = json_text(song.path().string());
  EXPECT_EQ(app.call("get_preview_audio", "{\"path\":" + folder + ",\"previewStartMs\":2500}").value(),
            "{\"urls\":[" + json_text("data:audio/ogg;base64," + base64("ogg")) + "],\"offsetMs\":2500}");
  EXPECT_EQ(app.call("get_preview_audio", "{\"path\":\"/no/such/song\",\"previewStartMs\":1}").value(),
            R"({"urls":[],"offsetMs":0})");
  EXPECT_EQ(app.call("get_preview_audio", "{\"path\":" + folder + "}").error(),
            "command get_preview_audio missing required key previewStartMs");
  EXPECT_TRUE(app.call("get_preview_audio", "{\"path\":" + folder + ",\"previewStartMs\":-1}")
                  .error()
                  .starts_with("invalid args `previewStartMs` for command `get_preview_audio`: "));
  EXPECT_EQ(find_command("get_preview_audio")->runs, Runs::Async);
}
