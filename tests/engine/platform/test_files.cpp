// Reading and writing files through the platform layer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/Files.h"
#include "support/TestSupport.h"

using engine::Files;

TEST(Files, ReadsRegularFilesAndRefusesEverythingElseWithAReason) {
    testsupport::TempDir dir;
    std::ofstream(dir.File("a.json"), std::ios::binary) << "{\"x\": 1}";
    // The temporary stream opens and closes at once, which leaves a file of zero bytes.
    std::ofstream(dir.File("empty"), std::ios::binary);
    // One byte over the limit of 1000 used for the refusals and exactly at the limit of 1001 used
    // below, so both sides of the boundary are covered.
    std::ofstream(dir.File("big"), std::ios::binary) << std::string(1001, 'x');
    std::filesystem::create_directories(dir.File("folder"));
    // A page has no FIFOs, and node's file system under the web build's tests cannot tell one.
#if !defined(__EMSCRIPTEN__)
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
#endif
    // Reading /dev/zero never reaches an end, so the refusal has to come from the kind of file
    // behind the link, not from its content.
    std::filesystem::create_symlink("/dev/zero", dir.File("zero.json"));
    std::string error;
    EXPECT_EQ(Files::ReadRegular(dir.File("a.json"), &error), "{\"x\": 1}");
    EXPECT_EQ(Files::ReadRegular(dir.File("empty"), &error), "");
    EXPECT_EQ(Files::ReadRegular(dir.File("big"), &error, 1001)->size(), 1001u);
    const struct {
        std::string path;
        const char* said;
    } refused[] = {
        {dir.File("missing"), "cannot open the file (No such file or directory)"},
        {dir.File("folder"), "a folder, not a file"},
#if !defined(__EMSCRIPTEN__)
        {dir.File("fifo"), "not a regular file"},
#endif
        {dir.File("zero.json"), "not a regular file"},  // a content reference through a link to a device
        {dir.File("big"), "larger than 1000 bytes"},
    };
    for (const auto& c : refused) {
        // Cleared for each case, so a message left by the previous refusal cannot pass for this
        // one.
        error.clear();
        EXPECT_FALSE(Files::ReadRegular(c.path, &error, 1000)) << c.path;
        EXPECT_EQ(error, c.said) << c.path;
    }
}

TEST(Files, AppendingRefusesALinkAndWritingReportsAFullDisk) {
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(Files::AppendNoFollow(dir.File("log"), "a\n", &error)) << error;
    // The second call finds the file already there and must extend it, giving "a\nb\n" below.
    ASSERT_TRUE(Files::AppendNoFollow(dir.File("log"), "b\n", &error)) << error;
    std::ofstream(dir.File("outside"), std::ios::binary) << "mine\n";
    std::filesystem::create_symlink(dir.File("outside"), dir.File("link"));
    EXPECT_FALSE(Files::AppendNoFollow(dir.File("link"), "c\n", &error));
    EXPECT_EQ(error, "a symbolic link; not followed");
    // A false result alone would not show that the link's target was left alone, so its content is
    // read back too.
    EXPECT_EQ(Files::ReadRegular(dir.File("outside"), &error), "mine\n");
    EXPECT_EQ(Files::ReadRegular(dir.File("log"), &error), "a\nb\n");

    engine::OutputFile out;
    ASSERT_TRUE(out.Open(dir.File("out"), &error)) << error;
    // The same OutputFile is opened again further down, after Close here and after an Open that
    // fails.
    EXPECT_TRUE(out.Write("line\n"));
    out.Close();
    EXPECT_FALSE(out.Failed());
    EXPECT_EQ(Files::ReadRegular(dir.File("out"), &error), "line\n");
    EXPECT_FALSE(out.Open(dir.File("no/such/folder/out"), &error));
    // /dev/full takes the open and fails every write, as a full disk does.
    if (out.Open("/dev/full", &error)) {
        // Even a single byte must be reported by Write itself; a writer that only buffered it
        // would return true and hide the failure until later.
        EXPECT_FALSE(out.Write("x"));
        EXPECT_TRUE(out.Failed());
    }
}
