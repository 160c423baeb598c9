/*
 * Tests the album art and preview audio commands as the dispatcher sees them: JSON text in, and
 * JSON text or an error message out. App gives each test fresh state over a temporary config
 * folder and runs commands synchronously through find_command and run_command, with an event sink
 * that ignores everything. The checks cover absent and null arguments, required-key and range
 * errors, and whether each command is marked to run synchronously or asynchronously. They also
 * check that named pipes get an empty answer instead of blocking.
 */
#include "commands/media_commands.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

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
  // Declared after config, so the config folder already exists when state is built from it;
  // members initialise in declaration order.
  std::unique_ptr<AppState> state = make_app_state(config.path(), load_state(config.path()));

  // find_command is dereferenced directly, so name must be a registered command.
  Answer call(const std::string& name, const std::string& args) {
    CommandContext ctx{*state, emit};
    return run_command(*find_command(name), ctx, args);
  }
};

// Quotes without escaping, so it only suits strings free of quotes and backslashes.
std::string json_text(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// An absent or a null artPath both mean a folder lookup, and the jpg's data URL comes back as a
// JSON string. An artPath naming a texture in a plain folder answers null. A missing path is an
// error that names the key.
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

// The answer lists found audio as data URLs together with the requested start. An unknown folder
// answers no URLs and an offset of 0. A negative previewStartMs fails argument parsing, so only
// the message prefix is checked.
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

TEST(MediaCommands, FifosAreRefusedWithoutWaitingForAWriter) {
  App app;
  test::TempDir song;
  // Named pipes take the names the package and sng readers open. Opening one for reading would
  // block until a writer appears.
  for (const char* name : {"pack_con", "song.sng"}) ASSERT_EQ(::mkfifo((song / name).c_str(), 0600), 0);
  const std::string pack = json_text((song / "pack_con").string());
  const std::string sng = json_text((song / "song.sng").string());
  const std::pair<const char*, std::string> calls[] = {
      {"get_album_art", "{\"path\":" + pack + ",\"artPath\":\"songs/x/gen/x_keep.png_xbox\"}"},
      {"get_album_art", "{\"path\":" + sng + ",\"artPath\":\"album.png\"}"},
      {"get_preview_audio", "{\"path\":" + pack + ",\"previewStartMs\":0}"},
      {"get_preview_audio", "{\"path\":" + sng + ",\"previewStartMs\":0}"},
  };
  for (const auto& [command, args] : calls) {
    // Each call runs on its own thread, so a blocked call is caught by the timeout rather than
    // hanging the test.
    auto answer =
        std::async(std::launch::async, [&, command = command, args = args] { return app.call(command, args); });
    // Only a safety net so a regression fails instead of hanging: a writer
    // appearing releases a reader stuck in open().
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << command << " waited on the FIFO";
      for (const char* name : {"pack_con", "song.sng"}) ::close(::open((song / name).c_str(), O_WRONLY | O_NONBLOCK));
    }
    const Answer got = answer.get();
    ASSERT_TRUE(got.ok()) << command;
    // Art for a pipe answers null, and preview audio answers the same empty shape as an unknown
    // folder.
    EXPECT_EQ(got.value(), std::string(command) == "get_album_art" ? "null" : R"({"urls":[],"offsetMs":0})");
  }
}
