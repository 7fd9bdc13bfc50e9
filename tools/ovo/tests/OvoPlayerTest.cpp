// `ovo play`: a movie written to a folder is played frame by frame and its host calls traced.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoPlayer.h"

namespace {

using namespace corvalo::tools::ovo;

void Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::filesystem::path Folder(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(OvoPlayerTest, EachFrameTracesTheHostCallsOfItsUpdateAndRender) {
    const std::filesystem::path dir = Folder("ovo_play_trace");
    OvoFiles files;
    BuildError error;
    ASSERT_TRUE(OvoAssembler::Build("movie m version 7 frametime 33 stage 1280 720\n"
                                    "shape box\n  bounds 0 0 10 10\n  solid 1 0 0 1\n    vertex 0 0\n    vertex 10 0\n"
                                    "    vertex 10 10\n  end\nend\n"
                                    "frame\n  place depth 1 char box matrix 1 0 0 1 5 6\nend\n"
                                    "frame\n  remove 1\nend\n",
                                    files, error))
        << error.message;
    Write(dir / "m.ovo", files.ovo);
    Write(dir / "m.const", files.constants);
    const PlayResult r = PlayMovie(dir.string(), "m", 4);
    EXPECT_EQ(r.error, "");
    auto at = [&](const std::string& line) { return std::find(r.trace.begin(), r.trace.end(), line) - r.trace.begin(); };
    for (const char* line : {"frame 1", "frame 2", "frame 3", "frame 4", "load m"})
        EXPECT_LT(at(line), std::ptrdiff_t(r.trace.size())) << line;
    const long draws = std::count_if(r.trace.begin(), r.trace.end(), [](const std::string& l) {
        return l.rfind("draw-unit 0x7D000001 level 0 mask 0 none at 5 6 0 ", 0) == 0;
    });
    EXPECT_GE(draws, 1) << "the box drawn where it was placed";
}

TEST(OvoPlayerTest, AMissingMovieOrAnUnsafeNameStopsWithAReason) {
    const std::filesystem::path dir = Folder("ovo_play_missing");
    EXPECT_EQ(PlayMovie(dir.string(), "absent", 3).error, "the movie never showed");
    EXPECT_NE(PlayMovie(dir.string(), "../absent", 3).error, "");
}

}  // namespace
